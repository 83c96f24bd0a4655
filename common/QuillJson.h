#pragma once

// JSON reading that is safe on text from outside: theme and layout files,
// update manifests. JUCE's parser recurses once per nesting level, so a
// hostile depth would exhaust the stack instead of failing.

#include <juce_core/juce_core.h>

namespace quillmoor
{

/** The deepest nesting of arrays and objects outside strings, counted no further than limit + 1. */
int jsonNestingDepth (const juce::String& text, int limit);

/** Parses like juce::JSON::parse, but fails on nesting deeper than maxDepth. */
juce::Result parseJsonWithDepthLimit (const juce::String& text, juce::var& result, int maxDepth);

} // namespace quillmoor
