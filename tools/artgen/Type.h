#pragma once

// Lettering for the screen print and the brand: DM Sans when setup has cached
// it, the default sans otherwise, set with glyph outlines so that text can be
// centred on its ink rather than on the font's line box.

#include <juce_graphics/juce_graphics.h>

namespace artgen
{

/** DM Sans at a height in pixels, with extra letter spacing (a fraction of the height). */
juce::Font typeface (float height, bool bold, float tracking = 0.0f);

/** The outline of a line of text with its baseline starting at the origin. */
juce::Path textOutline (const juce::String& text, const juce::Font& font);

/** Fills text so that the middle of its ink box lies on `centre`. */
void drawInkCentred (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre);

/** Fills text with its ink box vertically centred on `y`, starting (or ending, when `alignRight`) at `x`. */
void drawInkBeside (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float y, bool alignRight);

/** Width of the ink of a text. */
float inkWidth (const juce::String& text, const juce::Font& font);

} // namespace artgen
