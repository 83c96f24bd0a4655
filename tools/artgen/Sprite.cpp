/*
 * Builds soft drop shadows from a body's alpha coverage, and supplies the polar geometry and
 * integer hash that round parts are shaded with. withShadows makes the shadow canvas with
 * shadowsOf first, then composites the body over it, so the body always sits on top of its own
 * shadows.
 */
#include "Sprite.h"

#include <cmath>

namespace artgen
{

Raster shadowsOf (const Raster& body, std::initializer_list<ShadowSpec> shadows)
{
    const int w = body.width(), h = body.height();
    const auto coverage = body.alphaMask();
    std::vector<float> light (coverage.size(), 1.0f);

    for (const auto& s : shadows)
    {
        auto mask = shiftMask (coverage, w, h, juce::roundToInt (s.dx), juce::roundToInt (s.dy));
        blurMask (mask, w, h, s.sigma);
        // Light multiplies across shadows: two at opacity 0.5 under full coverage leave 0.25
        // light, so the shadow alpha there is 0.75.
        for (size_t i = 0; i < mask.size(); ++i)
            light[i] *= 1.0f - s.opacity * mask[i];
    }

    Raster out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at (x, y) = Rgba { 0.0f, 0.0f, 0.0f, 1.0f - light[static_cast<size_t> (y * w + x)] };
    return out;
}

Raster withShadows (const Raster& body, std::initializer_list<ShadowSpec> shadows)
{
    Raster out = shadowsOf (body, shadows);
    out.composite (body, 0, 0);
    return out;
}

Polar Polar::of (float x, float y, float cx, float cy)
{
    Polar p;
    const float dx = x - cx, dy = y - cy;
    p.r = std::sqrt (dx * dx + dy * dy);
    // Passing dx first and negated dy measures the angle clockwise from twelve o'clock, so a point
    // directly right of centre gives pi/2.
    p.angle = std::atan2 (dx, -dy);
    const float inv = p.r > 1.0e-6f ? 1.0f / p.r : 0.0f;
    p.radial = { dx * inv, dy * inv, 0.0f };
    p.tangent = { -dy * inv, dx * inv, 0.0f };
    return p;
}

Vec3 tilted (const Polar& p, float slope, float twist)
{
    return (p.radial * slope + p.tangent * twist + Vec3 { 0.0f, 0.0f, 1.0f }).normalised();
}

float hash01 (int n)
{
    auto v = static_cast<juce::uint32> (n) * 2654435761u;
    v ^= v >> 15;
    v *= 2246822519u;
    v ^= v >> 13;
    return static_cast<float> (v & 0xffffu) / 65535.0f;
}

} // namespace artgen
