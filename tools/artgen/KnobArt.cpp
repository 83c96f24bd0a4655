#include "KnobArt.h"

#include "Geometry.h"
#include "Sprite.h"

#include <cmath>

namespace artgen
{

namespace
{
// Radii as fractions of the skirt radius.
constexpr float skirtEdge = 0.955f;
constexpr float gripBottom = 0.80f;
constexpr float gripTop = 0.665f;
constexpr float capEdge = 0.615f;
constexpr int flutes = 36;

// Neutral finishes: they look right under the white light, and grey pixels keep the strip small.
const Material blackAnodised { linearFromDisplay (9, 9, 9), { 0.052f, 0.052f, 0.052f }, 0.30f };
const Material diamondCut { linearFromDisplay (31, 31, 31), { 0.81f, 0.81f, 0.81f }, 0.06f };
const Material spunAluminium { linearFromDisplay (41, 41, 41), { 0.225f, 0.225f, 0.225f }, 0.22f };
const Linear whitePaint = linearFromDisplay (236, 236, 236);

// Distance from the pointer's centre line, in skirt radii, for a point at polar angle `rel` from it.
float offPointer (float rho, float rel)
{
    return std::abs (rho * std::sin (rel)) + (std::cos (rel) < 0.0f ? 10.0f : 0.0f);
}

// The spun cap: a soft cross of light along the line towards the softbox, the
// way concentric lathe marks catch a large light, over faint rings.
Linear shadeCap (const Polar& p, float rho, float rel)
{
    const Vec3 n = tilted (p, 0.10f * rho);
    Linear c = spunAluminium.shade (n);

    const Vec3 k = studio::key();
    const float lightAngle = std::atan2 (k.x, -k.y);
    const float across = std::sin (p.angle - lightAngle);
    const float sheen = std::exp (-across * across / 0.035f) * (0.25f + 0.75f * rho);
    const float rings = 0.975f + 0.05f * hash01 (static_cast<int> (rho * 36.0f));
    c = (c + Linear { 0.31f, 0.31f, 0.31f } * sheen) * rings;

    // An engraved line continues the index across the cap.
    if (rho > 0.16f && rho < capEdge - 0.04f && offPointer (rho, rel) < 0.022f)
        c = c * 0.18f;
    return c;
}

Linear shadeGrip (const Polar& p, float rho, float rel)
{
    const float phase = rel * static_cast<float> (flutes);
    const float twist = 0.55f * std::tanh (2.5f * std::sin (phase));
    const Linear c = blackAnodised.shade (tilted (p, 0.42f, twist));
    // The root of each flute sits in its neighbours' shade.
    const float occlusion = 0.55f + 0.45f * std::abs (std::cos (phase * 0.5f));
    return c * (occlusion * (0.75f + 0.25f * smooth (gripBottom, gripTop, rho)));
}

Linear shadeSkirt (const Polar& p, float rho, float rel)
{
    const float edge = smooth (skirtEdge - 0.01f, 1.0f, rho);
    Linear c = blackAnodised.shade (tilted (p, edge * 2.5f));
    // The satin top catches the softbox more on the side that faces it.
    const Vec3 k = studio::key();
    const float facing = p.radial.dot (Vec3 { k.x, k.y, 0.0f }.normalised());
    c = c * (0.55f + 0.45f * std::max (0.0f, facing));
    // Where the grip meets the skirt the corner is shaded.
    c = c * (0.55f + 0.45f * smooth (gripBottom, gripBottom + 0.05f, rho));

    const float line = offPointer (rho, rel);
    if (rho > 0.825f && rho < 0.975f && line < 0.03f)
    {
        const float cover = 1.0f - smooth (0.022f, 0.03f, line);
        const Linear paint = whitePaint * studio::diffuse (tilted (p, edge * 2.5f));
        c = c * (1.0f - cover) + paint * cover;
    }
    return c;
}

Rgba shadeKnob (float x, float y, float pointer)
{
    const float radius = knobStrip::radius / knobStrip::scale;
    const auto p = Polar::of (x, y, knobStrip::centreX, knobStrip::centreY);
    const float rho = p.r / radius;
    if (rho > 1.0f)
        return {};

    const float rel = p.angle - pointer;
    Linear c;
    if (rho < capEdge)
        c = shadeCap (p, rho, rel);
    else if (rho < gripTop)
        c = diamondCut.shade (tilted (p, 0.30f));
    else if (rho < gripBottom)
        c = shadeGrip (p, rho, rel);
    else
        c = shadeSkirt (p, rho, rel);
    return fromLinear (c.r, c.g, c.b, 1.0f);
}
} // namespace

Raster renderKnobFrame (float degrees)
{
    Raster body (knobStrip::frameWidth, knobStrip::frameHeight);
    const float pointer = juce::degreesToRadians (degrees);
    body.shade (4, [pointer] (float x, float y) { return shadeKnob (x, y, pointer); });
    return body;
}

Raster renderKnobShadow()
{
    const float c0 = static_cast<float> (knobShadowSize) * 0.5f;
    Raster disc (knobShadowSize, knobShadowSize);
    disc.shade (2, [c0] (float x, float y)
    {
        const float r = Polar::of (x, y, c0, c0).r;
        return Rgba { 0.0f, 0.0f, 0.0f, 1.0f - smooth (knobStrip::radius - 0.5f, knobStrip::radius + 0.5f, r) };
    });
    // A broad soft shadow from the softbox and a tight contact shadow at the skirt.
    return shadowsOf (disc, { { 5.0f, 11.0f, 8.0f, 0.62f }, { 1.0f, 3.0f, 2.1f, 0.55f } });
}

Raster renderKnobStrip()
{
    Raster strip (knobStrip::frameWidth, knobStrip::frameHeight * knobStrip::frames);
    for (int f = 0; f < knobStrip::frames; ++f)
        strip.composite (renderKnobFrame (knobStrip::angleOf (f)), 0, f * knobStrip::frameHeight);
    // 128 levels a channel are more than the resampled frames can show, and
    // halve the strip's size.
    strip.quantise (128);
    return strip;
}

} // namespace artgen
