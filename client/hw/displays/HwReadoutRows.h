#pragma once

// The rows that both readout displays draw: a label over a value and its unit,
// and the mode line along the bottom.

#include "HwDisplay.h"

namespace quillmoor::hw::readoutRows
{

/** Where the rows go within a display's local bounds. */
juce::Rectangle<float> area (const Display& display);

/** Draws one row at the top of r and moves r below it. */
void draw (const Display& display, juce::Graphics& g, juce::Rectangle<float>& r, const juce::String& label,
           const juce::String& value, const juce::String& unit, bool big);

/** Draws the mode line's text along the bottom of the display. */
void drawModeLine (const Display& display, juce::Graphics& g, const juce::String& text);

} // namespace quillmoor::hw::readoutRows
