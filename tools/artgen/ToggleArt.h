#pragma once

// Bat-handle toggle switches: a polished bezel washer, a hex nut and a
// threaded bushing on the panel, and a chrome lever thrown up (on) or down
// (off). The panel art carries the mounting hardware; the state strips carry
// the hardware again with the lever, so a frame lands exactly over the art.

#include "Raster.h"

namespace artgen
{

/** How far a switch's nut happens to be turned on its thread (each one differs, as when fitted by hand). */
float nutTurnOf (const juce::String& id);

/** The mounting hardware alone, frame-sized (toggleStrip), with its shadow. */
Raster renderToggleMount (float nutTurn);

/** One state frame: the hardware and the lever thrown up when `on`. */
Raster renderToggleFrame (bool on, float nutTurn);

/** The two-frame strip: off above, on below. */
Raster renderToggleStrip (float nutTurn);

} // namespace artgen
