#pragma once

// Helpers shared by every piece of hardware drawn on the panel: soft shadows
// cast by the softbox, and the polar coordinates the round parts are shaded in.

#include "Lighting.h"
#include "Raster.h"

namespace artgen
{

/** A soft shadow for a body: its coverage, moved and blurred. */
struct ShadowSpec
{
    float dx = 0.0f;        ///< offset, pixels (whole pixels are used)
    float dy = 0.0f;
    float sigma = 1.0f;     ///< blur
    float opacity = 0.5f;
};

/** The shadows a body casts, alone (several shadows darken together). */
Raster shadowsOf (const Raster& body, std::initializer_list<ShadowSpec> shadows);

/** `body` with the given shadows composited underneath it. */
Raster withShadows (const Raster& body, std::initializer_list<ShadowSpec> shadows);

/** Polar view of a point about a centre: distance and angle clockwise from twelve o'clock. */
struct Polar
{
    float r = 0.0f;
    float angle = 0.0f;     ///< radians
    Vec3 radial;            ///< unit outward direction in the panel plane
    Vec3 tangent;           ///< unit clockwise direction in the panel plane

    /** The polar view of (x, y) about (cx, cy). */
    static Polar of (float x, float y, float cx, float cy);
};

/** A normal tilted outwards by `slope` (rise over run towards the centre) and sideways by `twist`. */
Vec3 tilted (const Polar& p, float slope, float twist = 0.0f);

/** Small deterministic hash of an integer, 0 to 1; seeds machining marks. */
float hash01 (int n);

} // namespace artgen
