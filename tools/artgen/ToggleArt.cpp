#include "ToggleArt.h"

#include "Geometry.h"
#include "Sprite.h"

#include <cmath>

namespace artgen
{

namespace
{
constexpr float nutRadius = 18.0f;       // across the corners
constexpr float bushingRadius = 10.5f;
constexpr float throwDegrees = 50.0f;    // lever tilt from the panel's normal
constexpr float leverReach = 51.0f;      // lever length as the camera sees it
constexpr float shaftBase = 6.2f;        // half widths along the lever
constexpr float shaftNeck = 4.3f;
constexpr float batRadius = 9.0f;

const Material smokedChrome { linearFromDisplay (10, 10, 12), { 0.085f, 0.087f, 0.092f }, 0.12f };
const Material nickelNut { linearFromDisplay (60, 60, 62), { 0.62f, 0.63f, 0.64f }, 0.16f };
const Material chrome { linearFromDisplay (20, 20, 22), { 0.80f, 0.81f, 0.83f }, 0.05f };

juce::Point<float> pivot() { return { static_cast<float> (toggleStrip::centreX), static_cast<float> (toggleStrip::centreY) }; }

// Signed distance from a point to the hexagon of the nut (negative inside).
float hexDistance (float dx, float dy)
{
    const float flat = nutRadius * 0.866f;
    const float ax = std::abs (dx), ay = std::abs (dy);
    return std::max (ax * 0.866f + ay * 0.5f, ay) - flat;
}

// The bushing's end face with its chamfer and the dark slot the lever rises from.
Linear shadeBushing (const Polar& p)
{
    const float chamfer = smooth (bushingRadius - 2.6f, bushingRadius, p.r);
    return nickelNut.shade (tilted (p, chamfer * 1.6f)) * (0.35f + 0.65f * smooth (3.5f, 6.0f, p.r));
}

// Hex nut: a flat turned face inside the chamfer circle, the corners
// chamfered away, and a dark line where its sides drop to the washer.
Linear shadeNut (const Polar& p, float hex)
{
    const float chamferCircle = nutRadius * 0.86f;
    const float chamfer = smooth (chamferCircle - 0.8f, chamferCircle + 0.8f, p.r);
    const Linear c = nickelNut.shade (tilted (p, chamfer * 0.45f)) * (0.88f + 0.12f * hash01 (static_cast<int> (p.r * 9.0f)));
    return c * (0.2f + 0.8f * smooth (-0.4f, -2.2f, hex));
}

// The bezel washer: smoked chrome, domed towards its rim, lathe-turned.
Linear shadeWasher (const Polar& p)
{
    const float t = (p.r - nutRadius * 0.866f) / (toggleStrip::radius - nutRadius * 0.866f);
    const float rim = smooth (0.55f, 1.0f, t);
    const float rings = 0.9f + 0.2f * hash01 (static_cast<int> (p.r * 6.0f));
    return smokedChrome.shade (tilted (p, rim * 1.3f)) * rings;
}

Rgba shadeMount (float x, float y, float nutTurn)
{
    const auto c0 = pivot();
    const auto p = Polar::of (x, y, c0.x, c0.y);
    if (p.r < bushingRadius)
    {
        const Linear c = shadeBushing (p);
        return fromLinear (c.r, c.g, c.b, 1.0f);
    }

    const float cs = std::cos (nutTurn), sn = std::sin (nutTurn);
    const float hex = hexDistance ((x - c0.x) * cs + (y - c0.y) * sn, (y - c0.y) * cs - (x - c0.x) * sn);
    if (hex < 0.0f)
    {
        const Linear c = shadeNut (p, hex);
        return fromLinear (c.r, c.g, c.b, 1.0f);
    }

    if (p.r >= toggleStrip::radius + 0.4f)
        return {};
    const Linear c = shadeWasher (p);
    const float cover = 1.0f - smooth (toggleStrip::radius - 0.6f, toggleStrip::radius + 0.4f, p.r);
    return fromLinear (c.r, c.g, c.b, cover);
}

// The lever: a tapered shaft with a ball end, tilted towards the camera.
struct Lever
{
    bool up = false;

    float sign() const { return up ? -1.0f : 1.0f; }
    juce::Point<float> tip() const { return pivot().translated (0.0f, sign() * leverReach); }

    // Half width of the shaft at a distance along it.
    static float halfWidth (float along)
    {
        const float t = along / leverReach;
        return shaftBase + (shaftNeck - shaftBase) * smooth (0.0f, 0.7f, t);
    }

    // The surface seen at (x, y), or transparent.
    Rgba shade (float x, float y) const
    {
        const auto tipPoint = tip();
        const float bx = x - tipPoint.x, by = y - tipPoint.y;
        const float ball = std::sqrt (bx * bx + by * by);
        if (ball < batRadius)
        {
            const float u = bx / batRadius, v = by / batRadius;
            const Vec3 n { u, v, std::sqrt (std::max (0.0f, 1.0f - u * u - v * v)) };
            const Linear c = chrome.shade (n);
            const float cover = 1.0f - smooth (batRadius - 0.7f, batRadius, ball);
            return fromLinear (c.r, c.g, c.b, cover);
        }

        const float along = (y - pivot().y) * sign();
        if (along < 0.0f || along > leverReach)
            return {};
        const float half = halfWidth (along);
        const float u = (x - pivot().x) / half;
        if (std::abs (u) >= 1.0f)
            return {};

        // Across the round shaft; the side facing the camera leans with the throw.
        const float a = juce::degreesToRadians (throwDegrees);
        const Vec3 facing { 0.0f, -sign() * std::cos (a), std::sin (a) };
        const Vec3 n = (Vec3 { u, 0.0f, 0.0f } + facing * std::sqrt (1.0f - u * u)).normalised();
        const Linear c = chrome.shade (n);
        const float cover = 1.0f - smooth (0.82f, 1.0f, std::abs (u));
        return fromLinear (c.r, c.g, c.b, cover);
    }

    // Coverage of the lever's shadow on the panel: the lever seen from the light.
    float shadow (float x, float y) const
    {
        // Heights above the panel, kept short: the softbox is large and high.
        const float height0 = 5.0f;
        const float rise = 0.55f * leverReach / std::tan (juce::degreesToRadians (throwDegrees));
        const auto start = pivot().translated (studio::shadowRunX() * height0, studio::shadowRunY() * height0);
        const float endHeight = height0 + rise;
        const auto end = tip().translated (studio::shadowRunX() * endHeight, studio::shadowRunY() * endHeight);
        const juce::Line<float> line (start, end);
        juce::Point<float> nearest;
        const float d = line.getDistanceFromPoint ({ x, y }, nearest);
        const float t = line.getLength() > 0.0f ? start.getDistanceFrom (nearest) / line.getLength() : 0.0f;
        const float width = t > 0.9f ? batRadius : halfWidth (t * leverReach) + 0.8f;
        return 1.0f - smooth (width - 1.0f, width + 1.0f, d);
    }
};

Raster shadowOf (const Lever& lever)
{
    Raster shade (toggleStrip::frameWidth, toggleStrip::frameHeight);
    shade.shade (2, [&lever] (float x, float y) { return Rgba { 0.0f, 0.0f, 0.0f, lever.shadow (x, y) }; });
    auto mask = shade.alphaMask();
    blurMask (mask, shade.width(), shade.height(), 2.4f);
    Raster out (shade.width(), shade.height());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.at (x, y) = { 0.0f, 0.0f, 0.0f, 0.58f * mask[static_cast<size_t> (y * out.width() + x)] };
    return out;
}
} // namespace

float nutTurnOf (const juce::String& id)
{
    return hash01 (id.hashCode()) * juce::MathConstants<float>::pi / 3.0f;
}

Raster renderToggleMount (float nutTurn)
{
    Raster body (toggleStrip::frameWidth, toggleStrip::frameHeight);
    body.shade (4, [nutTurn] (float x, float y) { return shadeMount (x, y, nutTurn); });
    return withShadows (body, { { 2.0f, 4.0f, 3.0f, 0.55f }, { 1.0f, 1.0f, 1.0f, 0.45f } });
}

Raster renderToggleFrame (bool on, float nutTurn)
{
    const Lever lever { on };
    // The lever's shadow falls across the mount as well as the panel.
    Raster frame = renderToggleMount (nutTurn);
    frame.composite (shadowOf (lever), 0, 0);

    Raster arm (toggleStrip::frameWidth, toggleStrip::frameHeight);
    arm.shade (4, [&lever] (float x, float y) { return lever.shade (x, y); });
    frame.composite (arm, 0, 0);
    return frame;
}

Raster renderToggleStrip (float nutTurn)
{
    Raster strip (toggleStrip::frameWidth, toggleStrip::frameHeight * 2);
    strip.composite (renderToggleFrame (false, nutTurn), 0, 0);
    strip.composite (renderToggleFrame (true, nutTurn), 0, toggleStrip::frameHeight);
    return strip;
}

} // namespace artgen
