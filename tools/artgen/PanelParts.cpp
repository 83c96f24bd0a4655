/*
 * Draws the panel's machined parts as supersampled sprites. Each shader decides which part a
 * sample point lies on and shades it with a Material under the studio light. The ear slot has two
 * layers: the dark hole, then the screw and washer on a separate raster that gets shadows before
 * being composited over it. The ring is a single shaded layer with its shadows. Alpha edges are
 * Hermite steps about a pixel wide, which the supersampling then averages.
 */
#include "PanelParts.h"

#include "Sprite.h"

#include <cmath>

namespace artgen
{

namespace
{
constexpr float slotHalfLength = 33.0f;
constexpr float slotHalfHeight = 21.5f;
constexpr float washerRadius = 25.0f;
constexpr float headRadius = 18.5f;

const Material screwNickel { linearFromDisplay (40, 40, 42), { 0.52f, 0.53f, 0.54f }, 0.20f };
const Material nylonWasher { linearFromDisplay (12, 12, 13), { 0.04f, 0.04f, 0.04f }, 0.35f };
const Material ringSteel { linearFromDisplay (26, 28, 32), { 0.30f, 0.32f, 0.35f }, 0.20f };

// Signed distance to the slot's rounded outline (negative inside).
float slotDistance (float dx, float dy)
{
    // The outline is a stadium: a straight segment of half-length 11.5 between the end centres,
    // widened by the half-height. For dx = 20, dy = 0 the result is (20 − 11.5) − 21.5 = −13, so
    // the point is inside.
    const float inner = slotHalfLength - slotHalfHeight;
    const float qx = std::max (0.0f, std::abs (dx) - inner);
    return std::sqrt (qx * qx + dy * dy) - slotHalfHeight;
}

// The Phillips recess: depth 0 to 1 where the cross is cut.
float recess (float dx, float dy)
{
    // Each arm is a box about 23 long and 4.4 wide. The larger clipped offset gives the box
    // distance, and the smaller over both arms joins them into a cross. Depth is 1 from 0.8 inside
    // the outline and 0 from 0.6 outside.
    const float armHalf = 2.2f, armLength = 0.62f * headRadius;
    const auto arm = [&] (float a, float b) { return std::max (std::abs (a) - armLength, std::abs (b) - armHalf); };
    const float d = std::min (arm (dx, dy), arm (dy, dx));
    return 1.0f - smooth (-0.8f, 0.6f, d);
}

Linear shadeScrewHead (const Polar& p, float dx, float dy)
{
    const float rho = p.r / headRadius;
    // The head is shaded as a dome whose slope grows as rho / sqrt(1 − rho²). The root is held at
    // 0.2 or more so the rim stays finite: rho 0.5 gives a slope of 0.26, the rim 2.25.
    const float slope = rho / std::sqrt (std::max (0.04f, 1.0f - rho * rho)) * 0.45f;
    Linear c = screwNickel.shade (tilted (p, slope));
    const float cut = recess (dx, dy);
    if (cut > 0.0f)
    {
        // The cross's walls: the lower ones face the light.
        const Linear wall = screwNickel.shade (Vec3 { -dx, -dy, 4.0f }.normalised()) * 0.25f;
        c = c * (1.0f - cut) + wall * cut;
    }
    return c;
}

Rgba shadeScrew (float x, float y, float screwOffset)
{
    const float c0 = static_cast<float> (slotSpriteSize) * 0.5f;
    const float dy = y - c0;
    // Only x is shifted, by screwOffset, so the screw moves along the slot while sharing its
    // centre line.
    const auto screw = Polar::of (x, y, c0 + screwOffset, c0);

    if (screw.r < headRadius)
    {
        const Linear c = shadeScrewHead (screw, x - c0 - screwOffset, dy);
        // The head fades out over 0.9 px with the washer showing through, so its rim has no hard
        // edge.
        const float cover = 1.0f - smooth (headRadius - 0.7f, headRadius + 0.2f, screw.r);
        const Linear under = nylonWasher.shade (tilted (screw, 0.2f));
        const Linear mix = c * cover + under * (1.0f - cover);
        return fromLinear (mix.r, mix.g, mix.b, 1.0f);
    }
    if (screw.r < washerRadius)
    {
        const float t = (screw.r - headRadius) / (washerRadius - headRadius);
        // Across the outer 60 % of the washer the tilt rises from 0.2 to 1.8, turning the face up
        // into a cup rim.
        const Linear c = nylonWasher.shade (tilted (screw, 0.2f + 1.6f * smooth (0.4f, 1.0f, t)));
        const float cover = 1.0f - smooth (washerRadius - 0.7f, washerRadius + 0.2f, screw.r);
        return fromLinear (c.r, c.g, c.b, cover);
    }
    return {};
}

Rgba shadeHole (float x, float y)
{
    const float c0 = static_cast<float> (slotSpriteSize) * 0.5f;
    const float dy = y - c0;
    const float d = slotDistance (x - c0, dy);
    // The wall term is non-zero only within 3 px of the outline and only below the centre line,
    // growing towards the bottom.
    if (d < 0.0f)
    {
        // Through the slot: the dark rack rail, with the slot's lower wall catching light.
        const float wall = smooth (-3.0f, -0.5f, d) * smooth (0.0f, slotHalfHeight, dy);
        const Linear rail { 0.006f, 0.006f, 0.007f };
        const Linear c = rail + Linear { 0.05f, 0.052f, 0.058f } * wall;
        const float cover = 1.0f - smooth (-0.6f, 0.4f, d);
        return fromLinear (c.r, c.g, c.b, cover);
    }
    return {};
}

Rgba shadeRing (float x, float y, float c0, float inner, float outer)
{
    const auto p = Polar::of (x, y, c0, c0);
    if (p.r < inner - 0.5f || p.r > outer + 0.5f)
        return {};
    // u runs from −1 at the inner radius to +1 at the outer. It is clamped to ±0.97 so the square
    // root in the slope never reaches zero; u = 0.5 tilts by 0.40.
    const float u = (2.0f * p.r - inner - outer) / (outer - inner);
    const float profile = juce::jlimit (-0.97f, 0.97f, u);
    // A half-round section, turned on a lathe.
    const float slope = profile / std::sqrt (1.0f - profile * profile) * 0.7f;
    const float rings = 0.93f + 0.14f * hash01 (static_cast<int> (p.r * 7.0f));
    const Linear c = ringSteel.shade (tilted (p, slope)) * rings;
    const float cover = smooth (inner - 0.5f, inner + 0.5f, p.r) * (1.0f - smooth (outer - 0.5f, outer + 0.5f, p.r));
    return fromLinear (c.r, c.g, c.b, cover);
}
} // namespace

Raster renderEarSlot (float screwOffset)
{
    // The hole casts no shadow of its own; the screw and washer standing in it do.
    Raster hole (slotSpriteSize, slotSpriteSize);
    hole.shade (4, shadeHole);
    Raster screw (slotSpriteSize, slotSpriteSize);
    screw.shade (4, [screwOffset] (float x, float y) { return shadeScrew (x, y, screwOffset); });
    // Only the screw layer goes through withShadows, so shadows fall into the hole while the hole
    // casts none.
    hole.composite (withShadows (screw, { { 3.0f, 5.0f, 3.5f, 0.5f }, { 1.0f, 1.0f, 1.2f, 0.4f } }), 0, 0);
    return hole;
}

Raster renderRing (float inner, float outer)
{
    // A 16 px margin beyond the outer radius leaves room for shadows. An outer radius of 40.3
    // gives a 114 px sprite centred at 57.
    const int size = 2 * (static_cast<int> (std::ceil (outer)) + 16);
    const float c0 = static_cast<float> (size) * 0.5f;
    Raster body (size, size);
    body.shade (3, [c0, inner, outer] (float x, float y) { return shadeRing (x, y, c0, inner, outer); });
    return withShadows (body, { { 2.0f, 4.0f, 3.0f, 0.5f }, { 0.0f, 1.0f, 1.0f, 0.35f } });
}

} // namespace artgen
