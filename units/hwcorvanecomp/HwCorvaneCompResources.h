#pragma once

// The files the product carries inside its binary: the face layout, the theme
// text and the panel art, looked up by file name.

#include <juce_graphics/juce_graphics.h>

namespace hwcorvanecomp
{

/** The text of an embedded file, or an empty string when there is none of that name. */
juce::String resource (const char* fileName);

/** An embedded image, or an invalid image when there is none of that name. */
juce::Image image (const juce::String& fileName);

} // namespace hwcorvanecomp
