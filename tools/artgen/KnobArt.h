#pragma once

// The knob: a black anodised body with a fluted grip, a diamond-cut edge, a
// spun aluminium cap and a white index line on the skirt, shot from the front
// under the studio light. Only the knob turns between frames; the light stays
// put, so the knob's shadow never changes and lives on the panel art, which
// keeps the strip small.

#include "Raster.h"

namespace artgen
{

/** One frame of the knob with its pointer at `degrees`, frame-sized (knobStrip). */
Raster renderKnobFrame (float degrees);

/** The whole strip: knobStrip::frames frames stacked top to bottom. */
Raster renderKnobStrip();

/** The shadow a knob casts on the panel, at art scale, centred in a square of side knobShadowSize. */
Raster renderKnobShadow();

/** Side of the knob shadow sprite. */
constexpr int knobShadowSize = 200;

} // namespace artgen
