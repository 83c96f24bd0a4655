#pragma once

// Text that came from outside (preset files, host state, update lists),
// checked before JUCE's string and XML code walks it.

#include <juce_core/juce_core.h>

namespace quillmoor
{

/** True when the text is UTF-8 with every character in its shortest form; safe on any string.
    JUCE steps through a string by its lead bytes and sizes a copy by its characters, so a broken
    sequence walks past the end and an overlong one overruns the copy. */
bool isWellFormedText (const juce::String& text);

/** True when JUCE's XML reader can take the text safely: well-formed, nested no deeper than
    maxDepth elements, and with no processing instruction after the first element starts. */
bool isReadableXml (const juce::String& text, int maxDepth);

} // namespace quillmoor
