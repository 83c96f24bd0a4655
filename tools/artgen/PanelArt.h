#pragma once

// The front panel picture ("art_bg.png"): anodised, brushed aluminium under
// the studio light, with its rack ears, machined ring, screen print and the
// mounting hardware of every switch and lamp. Knobs, levers and lamp lenses
// in their current state come from the film strips drawn over it.

#include "Geometry.h"
#include "Raster.h"

namespace artgen
{

/** The bare anodised sheet: colour, brushing and light, without any parts. */
Raster renderSheet();

/** The complete panel picture. */
Raster renderPanel (const Panel& p);

} // namespace artgen
