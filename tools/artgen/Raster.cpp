/*
 * Pixels are stored as premultiplied display-space colours. Shaders produce them through
 * fromLinear, which tone-maps and premultiplies, and layers are combined with the over operator.
 * Raster::shade fills a grid by averaging shader samples, composite and compositeMask lay sprites
 * or masks over it, and toImage unpremultiplies for JUCE. The blur helpers run a running-sum box
 * filter three times along the rows or columns of a flat row-major float array.
 */
#include "Raster.h"

#include <cmath>

namespace artgen
{

Rgba over (const Rgba& top, const Rgba& under)
{
    const float k = 1.0f - top.a;
    // Porter-Duff over for premultiplied colours: the lower layer shows through in proportion to 1
    // − top alpha.
    return { top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k };
}

float toDisplay (float linear)
{
    // A gentle shoulder keeps specular peaks from clipping into flat white,
    // the way a camera's tone curve rolls them off.
    const float x = std::max (0.0f, linear);
    // Above 0.8 the curve joins with matching slope and approaches 1.0. Linear 1.0 maps to 0.926
    // before the 2.2 gamma is applied.
    const float shouldered = x < 0.8f ? x : 0.8f + 0.2f * (1.0f - std::exp (-(x - 0.8f) / 0.2f));
    return std::pow (shouldered, 1.0f / 2.2f);
}

Rgba fromLinear (float r, float g, float b, float alpha)
{
    // Colour is multiplied by alpha here, and over, composite and toImage all rely on that.
    return { toDisplay (r) * alpha, toDisplay (g) * alpha, toDisplay (b) * alpha, alpha };
}

Raster::Raster (int width, int height)
    : w (width), h (height), px (static_cast<size_t> (width) * static_cast<size_t> (height))
{
}

void Raster::shade (int ss, const std::function<Rgba (float, float)>& shader)
{
    // Samples sit at the cell centres of an ss × ss grid in each pixel. With ss = 4 they fall at
    // offsets 0.125, 0.375, 0.625 and 0.875, each weighted 1/16.
    const float step = 1.0f / static_cast<float> (ss);
    const float norm = step * step;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            Rgba sum;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i)
                    sum = sum + shader (static_cast<float> (x) + (static_cast<float> (i) + 0.5f) * step,
                                        static_cast<float> (y) + (static_cast<float> (j) + 0.5f) * step);
            at (x, y) = sum * norm;
        }
}

void Raster::composite (const Raster& top, int dx, int dy)
{
    for (int y = 0; y < top.h; ++y)
        for (int x = 0; x < top.w; ++x)
        {
            const int tx = x + dx, ty = y + dy;
            // Parts of the sprite outside the canvas are dropped, so dx and dy may be negative.
            if (tx >= 0 && ty >= 0 && tx < w && ty < h)
                at (tx, ty) = over (top.at (x, y), at (tx, ty));
        }
}

void Raster::compositeMask (const std::vector<float>& mask, juce::Colour colour, float opacity)
{
    const Rgba ink { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), 1.0f };
    // The mask needs one value per pixel in row-major order. Ink is scaled by the mask value times
    // opacity, and a zero value leaves the pixel untouched.
    for (size_t i = 0; i < px.size(); ++i)
        if (mask[i] > 0.0f)
            px[i] = over (ink * (mask[i] * opacity), px[i]);
}

std::vector<float> Raster::alphaMask() const
{
    std::vector<float> mask (px.size());
    for (size_t i = 0; i < px.size(); ++i)
        mask[i] = px[i].a;
    return mask;
}

void Raster::quantise (int levels)
{
    // levels must be at least 2. With 16 levels there are 15 steps, so 0.5 becomes 8/15 ≈ 0.533;
    // the premultiplied values are what get rounded.
    const float steps = static_cast<float> (levels - 1);
    const auto q = [steps] (float v) { return std::round (v * steps) / steps; };
    for (auto& p : px)
        p = { q (p.r), q (p.g), q (p.b), q (p.a) };
}

juce::Image Raster::toImage (bool keepAlpha) const
{
    juce::Image image (keepAlpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto& p = at (x, y);
            const float a = juce::jlimit (0.0f, 1.0f, p.a);
            // Colour is divided by alpha to undo premultiplication, and a fully transparent pixel
            // becomes black.
            const float k = a > 0.0f ? 1.0f / a : 0.0f;
            const auto colour = juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, p.r * k),
                                                             juce::jlimit (0.0f, 1.0f, p.g * k),
                                                             juce::jlimit (0.0f, 1.0f, p.b * k),
                                                             keepAlpha ? a : 1.0f);
            data.setPixelColour (x, y, colour);
        }
    return image;
}

namespace
{
// One running-sum box pass over `n` values spaced `stride` apart, clamped at the ends.
void boxPass (float* values, int n, int stride, int radius, std::vector<float>& scratch)
{
    scratch.resize (static_cast<size_t> (n));
    const auto get = [&] (int i) { return values[static_cast<ptrdiff_t> (juce::jlimit (0, n - 1, i)) * stride]; };
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += get (i);
    const float norm = 1.0f / static_cast<float> (2 * radius + 1);
    for (int i = 0; i < n; ++i)
    {
        scratch[static_cast<size_t> (i)] = sum * norm;
        // The window slides by adding the next value and dropping the oldest. Indices are clamped,
        // so edge values repeat past both ends.
        sum += get (i + radius + 1) - get (i - radius);
    }
    // Results are held in scratch until the pass ends, so the running sum never reads values
    // already blurred.
    for (int i = 0; i < n; ++i)
        values[static_cast<ptrdiff_t> (i) * stride] = scratch[static_cast<size_t> (i)];
}
} // namespace

void blurRows (std::vector<float>& values, int w, int h, int radius)
{
    std::vector<float> scratch;
    // Only rows are blurred, three times over, which makes horizontal streaks.
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < h; ++y)
            boxPass (values.data() + static_cast<ptrdiff_t> (y) * w, w, 1, radius, scratch);
}

// For sigma 0.35 the formula gives about 0.11, which rounds to 0 and is raised to the minimum
// radius of 1.
void blurMask (std::vector<float>& mask, int w, int h, float sigma)
{
    // Three box passes of width sqrt(4 sigma^2 + 1) approximate the Gaussian.
    const int radius = std::max (1, juce::roundToInt ((std::sqrt (4.0f * sigma * sigma + 1.0f) - 1.0f) * 0.5f));
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < h; ++y)
            boxPass (mask.data() + static_cast<ptrdiff_t> (y) * w, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            boxPass (mask.data() + x, h, w, radius, scratch);
    }
}

std::vector<float> shiftMask (const std::vector<float>& mask, int w, int h, int dx, int dy)
{
    std::vector<float> out (mask.size(), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Each output takes the value dx, dy before it, moving the content by +dx, +dy. Pixels
            // with no source stay 0.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                out[static_cast<size_t> (y * w + x)] = mask[static_cast<size_t> (sy * w + sx)];
        }
    return out;
}

} // namespace artgen
