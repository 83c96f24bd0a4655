#pragma once

// Writes the face layout ("controls.json", dialect qm.hw.controls/1) and the
// theme text ("theme.json") from the same panel description the art is drawn
// from.

#include "Geometry.h"

namespace artgen
{

/** The face layout as JSON text. */
juce::String layoutJson (const Panel& p);

/** The product's theme overrides as JSON text. */
juce::String themeJson();

/** File name of a switch's or lamp's state strip inside the resources. */
juce::String stateStripName (const juce::String& controlId);

} // namespace artgen
