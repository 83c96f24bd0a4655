#pragma once

// Machined parts of the bare panel: the rack-ear slots with their screws and
// the polished ring round the link switch.

#include "Geometry.h"
#include "Raster.h"

namespace artgen
{

/** A rack slot with a screw and cup washer, centred in a square sprite of this size. */
constexpr int slotSpriteSize = 96;

/** The slot sprite (with the screw sitting `screwOffset` along the slot). */
Raster renderEarSlot (float screwOffset);

/** The link ring, centred in a square sprite of side 2 × (outer radius + 16). */
Raster renderRing (float inner, float outer);

} // namespace artgen
