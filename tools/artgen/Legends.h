#pragma once

// The screen print: dial scales, captions and lamp figures, drawn as a
// coverage mask that the panel composites in its ink.

#include "Geometry.h"

#include <vector>

namespace artgen
{

/** Ink colour of the print. */
juce::Colour printInk();

/** The print's coverage over the whole panel (panelSize::width × height values, 0 to 1). */
std::vector<float> printMask (const Panel& p);

} // namespace artgen
