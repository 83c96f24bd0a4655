/*
 * Renders the gain-reduction lamp sprites pixel by pixel. shadeLamp chooses lens or bezel by
 * distance from the frame centre, and shadeLens and shadeBezel light each part through the shared
 * Material model. renderLampFrame then adds two drop shadows and, for the lit state only, lays the
 * spill halo over them. renderLampStrip stacks a dark frame above a lit one in the lamp's colour.
 */
#include "LampArt.h"

#include "Geometry.h"
#include "Sprite.h"

#include <cmath>

namespace artgen
{

namespace
{
const Material bezelChrome { linearFromDisplay (26, 26, 28), { 0.66f, 0.67f, 0.69f }, 0.12f };
const Material lensGlass { { 0.0f, 0.0f, 0.0f }, { 0.045f, 0.045f, 0.045f }, 0.03f };

// Frame centre, 28 for the 56-pixel frame; lens, bezel and halo are all centred on it.
float centre() { return static_cast<float> (lampStrip::frameSize) * 0.5f; }

Linear linearOf (juce::Colour c)
{
    return linearFromDisplay (c.getRed(), c.getGreen(), c.getBlue());
}

Linear shadeLens (const Polar& p, Linear tint, bool lit)
{
    const float rho = p.r / lampStrip::radius;
    const float dome = rho * 0.9f;
    // The tilt grows like a dome's slope: at rho 0.5, dome is 0.45 and the tilt is 0.45 / 0.893 ×
    // 0.55 ≈ 0.28, steepening towards the rim.
    const Vec3 n = tilted (p, dome / std::sqrt (std::max (0.05f, 1.0f - dome * dome)) * 0.55f);
    const Linear reflections = lensGlass.shade (n) * 1.6f;

    if (! lit)
    {
        // Deep tinted glass: a little light gets in from the softbox side and
        // lights the far wall of the lens.
        const float inner = 0.35f + 0.65f * smooth (0.9f, 0.2f, rho);
        const float wall = 0.5f + 0.5f * std::max (0.0f, p.radial.dot (Vec3 { 0.3f, 0.6f, 0.0f }.normalised())) * rho;
        // Dark glass shows only 4.5% of the tint under the reflections. inner falls from 1 at the
        // centre to 0.35 at the rim, because smooth is given its edges reversed. wall goes from
        // 0.5 up to 1 with radius on the side facing (0.3, 0.6).
        return tint * (0.045f * inner * wall) + reflections;
    }

    // Lit: a hot, paler core falling off to the saturated colour at the rim.
    const float core = std::exp (-rho * rho / 0.18f);
    const Linear white { 1.0f, 0.92f, 0.85f };
    // At the centre the tint is boosted to 1.35 and the warm white core adds in full; at rho 0.5
    // the core is exp(-0.25 / 0.18) ≈ 0.25 and the tint 1.225.
    const Linear glow = tint * (0.85f + 0.5f * (1.0f - rho * rho)) + white * (0.9f * core);
    return glow + reflections * 0.6f;
}

Linear shadeBezel (const Polar& p)
{
    const float t = (p.r - lampStrip::radius) / (lampStrip::bezelRadius - lampStrip::radius);
    // t runs from 0 at the lens edge to 1 at the bezel edge, so u runs from -1 to 1 and the tilt
    // changes sign across the rim.
    const float u = 2.0f * t - 1.0f;
    // A rolled rim: rising from the lens, falling away to the panel.
    return bezelChrome.shade (tilted (p, u * 1.8f));
}

Rgba shadeLamp (float x, float y, Linear tint, bool lit)
{
    const auto p = Polar::of (x, y, centre(), centre());
    if (p.r > lampStrip::bezelRadius)
        return {};

    Linear c;
    if (p.r < lampStrip::radius)
    {
        // Darkens the outer 1.2 pixels of the lens by up to 70% to mark where glass meets chrome.
        const float seam = smooth (lampStrip::radius - 1.2f, lampStrip::radius, p.r);
        c = shadeLens (p, tint, lit) * (1.0f - 0.7f * seam);
    }
    else
    {
        c = shadeBezel (p);
        if (lit)
            c = c + tint * (0.45f * std::exp (-(p.r - lampStrip::radius) / 2.0f));
    }
    // Alpha fades over the bezel's outer edge so the disc is anti-aliased.
    const float cover = 1.0f - smooth (lampStrip::bezelRadius - 0.7f, lampStrip::bezelRadius + 0.3f, p.r);
    return fromLinear (c.r, c.g, c.b, cover);
}

// The light a lit lamp throws on the panel round its bezel: a tinted veil
// that also lifts the shadow there.
Raster spill (Linear tint)
{
    Raster halo (lampStrip::frameSize, lampStrip::frameSize);
    halo.shade (1, [tint] (float x, float y)
    {
        const auto p = Polar::of (x, y, centre(), centre());
        // The halo is zero inside the bezel and falls off exponentially over 4.5 pixels outside
        // it. It is also faded to zero between 23.52 and 28 pixels, so it never reaches the
        // frame's edges.
        const float fall = std::exp (-std::max (0.0f, p.r - lampStrip::bezelRadius) / 4.5f)
                         * smooth (lampStrip::bezelRadius - 0.6f, lampStrip::bezelRadius + 0.6f, p.r)
                         * (1.0f - smooth (static_cast<float> (lampStrip::frameSize) * 0.42f, centre(), p.r));
        const float a = 0.42f * fall;
        return fromLinear (tint.r * 1.4f, tint.g * 1.4f, tint.b * 1.4f, a);
    });
    return halo;
}
} // namespace

Raster renderLampFrame (juce::Colour colour, bool lit)
{
    const Linear tint = linearOf (colour);
    Raster body (lampStrip::frameSize, lampStrip::frameSize);
    body.shade (4, [tint, lit] (float x, float y) { return shadeLamp (x, y, tint, lit); });
    Raster frame = withShadows (body, { { 1.0f, 3.0f, 2.2f, 0.5f }, { 0.0f, 1.0f, 0.8f, 0.4f } });
    if (! lit)
        return frame;

    // The halo is composited after the shadows so it lightens them; dark frames get no halo.
    frame.composite (spill (tint), 0, 0);
    return frame;
}

Raster renderLampStrip (juce::Colour colour)
{
    Raster strip (lampStrip::frameSize, lampStrip::frameSize * 2);
    // Frame 0 is the dark lamp and frame 1, one frame height below it, is the lit lamp.
    strip.composite (renderLampFrame (colour, false), 0, 0);
    strip.composite (renderLampFrame (colour, true), 0, lampStrip::frameSize);
    return strip;
}

} // namespace artgen
