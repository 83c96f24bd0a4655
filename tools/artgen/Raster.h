#pragma once

// A small floating-point RGBA canvas for the art generator. Colours are
// display-encoded (sRGB-like, 0 to 1) and premultiplied by alpha, which is what
// compositing and the PNG writer need; the shading code works in linear light
// and converts on the way in.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace artgen
{

/** One premultiplied pixel. */
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    /** This pixel scaled by a factor (alpha included). */
    Rgba operator* (float k) const { return { r * k, g * k, b * k, a * k }; }

    /** Channel-wise sum. */
    Rgba operator+ (const Rgba& o) const { return { r + o.r, g + o.g, b + o.b, a + o.a }; }
};

/** Source-over: `top` composited over `under`. */
Rgba over (const Rgba& top, const Rgba& under);

/** Linear light to display encoding (gamma 2.2 with a soft shoulder for highlights). */
float toDisplay (float linear);

/** A premultiplied pixel from linear colour and coverage. */
Rgba fromLinear (float r, float g, float b, float alpha);

/** A width × height canvas of premultiplied pixels, transparent at start. */
class Raster
{
public:
    /** An empty canvas. */
    Raster() = default;

    /** A transparent canvas of this size. */
    Raster (int w, int h);

    /** Width in pixels. */
    int width() const { return w; }

    /** Height in pixels. */
    int height() const { return h; }

    /** The pixel at (x, y); no bounds check. */
    Rgba& at (int x, int y) { return px[index (x, y)]; }

    /** The pixel at (x, y); no bounds check. */
    const Rgba& at (int x, int y) const { return px[index (x, y)]; }

    /** Fills every pixel from a shader evaluated at ss × ss sample points per pixel (pixel centres at +0.5). */
    void shade (int ss, const std::function<Rgba (float, float)>& shader);

    /** Composites `top` over this canvas with its top-left at (dx, dy). */
    void composite (const Raster& top, int dx, int dy);

    /** Composites a coverage mask in a solid display colour at an opacity. */
    void compositeMask (const std::vector<float>& mask, juce::Colour colour, float opacity);

    /** The alpha channel as a coverage mask. */
    std::vector<float> alphaMask() const;

    /** Rounds every channel to one of `levels` steps, so the PNG coder finds more repeats. */
    void quantise (int levels);

    /** A JUCE image (ARGB, or RGB when `keepAlpha` is false and the canvas is opaque). */
    juce::Image toImage (bool keepAlpha) const;

private:
    size_t index (int x, int y) const { return static_cast<size_t> (y) * static_cast<size_t> (w) + static_cast<size_t> (x); }

    int w = 0, h = 0;
    std::vector<Rgba> px;
};

/** Blurs a single-channel w × h buffer with three box passes (close to a Gaussian of the given sigma). */
void blurMask (std::vector<float>& mask, int w, int h, float sigma);

/** Blurs only along rows, with three box passes of the given radius; used for brushed streaks. */
void blurRows (std::vector<float>& values, int w, int h, int radius);

/** Moves a mask by whole pixels, filling with zero. */
std::vector<float> shiftMask (const std::vector<float>& mask, int w, int h, int dx, int dy);

} // namespace artgen
