#include "PanelArt.h"

#include "KnobArt.h"
#include "LampArt.h"
#include "Lighting.h"
#include "Legends.h"
#include "PanelParts.h"
#include "ToggleArt.h"

#include <cmath>

namespace artgen
{

namespace
{
constexpr int W = panelSize::width;
constexpr int H = panelSize::height;

// Dark blue-grey anodising, as it looks under even light.
const Linear anodised = linearFromDisplay (60, 67, 78);

// Brushing: long streaks along the rows, shorter ones over them and a fine grain.
std::vector<float> brushing()
{
    juce::Random random (0x5eed0b1);
    const auto field = [&random] (int radius, float amount)
    {
        std::vector<float> v (static_cast<size_t> (W * H));
        for (auto& x : v)
            x = random.nextFloat() - 0.5f;
        blurRows (v, W, H, radius);
        // Three box passes of width 2r + 1 leave about 1 / sqrt(2r + 1) of the spread.
        const float gain = amount * std::sqrt (static_cast<float> (2 * radius + 1)) * 3.4f;
        for (auto& x : v)
            x *= gain;
        return v;
    };

    auto streaks = field (60, 0.030f);
    const auto fine = field (5, 0.016f);
    for (size_t i = 0; i < streaks.size(); ++i)
        streaks[i] += fine[i] + (random.nextFloat() - 0.5f) * 0.012f;
    return streaks;
}

// The softbox's fall-off over the sheet: brighter towards the top, a broad
// sheen a third of the way down, gently darker towards the ends.
float lightAt (float x, float y)
{
    const float u = x / static_cast<float> (W), v = y / static_cast<float> (H);
    const float vertical = 1.14f - 0.30f * v;
    const float band = 0.16f * std::exp (-std::pow ((v - 0.22f) / 0.26f, 2.0f)) * std::exp (-std::pow ((u - 0.42f) / 0.6f, 2.0f));
    const float ends = 1.0f - 0.10f * std::pow ((u - 0.48f) / 0.52f, 2.0f);
    return (vertical + band) * ends;
}

// The sheet's machined edges: a lit top chamfer, a dark bottom one.
float edgeLight (int x, int y)
{
    float k = 1.0f;
    if (y < 3) k *= y == 0 ? 0.55f : 1.6f;
    if (y >= H - 3) k *= y == H - 1 ? 0.35f : 0.65f;
    if (x < 2) k *= x == 0 ? 0.6f : 1.25f;
    if (x >= W - 2) k *= x == W - 1 ? 0.45f : 0.8f;
    return k;
}

void compositeCentred (Raster& canvas, const Raster& sprite, juce::Point<float> centre)
{
    canvas.composite (sprite, juce::roundToInt (centre.x - static_cast<float> (sprite.width()) * 0.5f),
                      juce::roundToInt (centre.y - static_cast<float> (sprite.height()) * 0.5f));
}

// Screen-print ink: slightly uneven in density, a hair soft at its edges.
void print (Raster& canvas, const Panel& p)
{
    auto mask = printMask (p);
    juce::Random random (0x1a7e);
    for (auto& m : mask)
        if (m > 0.0f)
            m *= 0.90f + 0.10f * random.nextFloat();
    blurMask (mask, W, H, 0.35f);
    canvas.compositeMask (mask, printInk(), 0.94f);
}

void mountHardware (Raster& canvas, const Panel& p)
{
    for (const auto& t : p.toggles)
        canvas.composite (renderToggleMount (nutTurnOf (t.id)), t.centre.x - toggleStrip::centreX, t.centre.y - toggleStrip::centreY);

    const int half = lampStrip::frameSize / 2;
    for (const auto& lamp : p.lamps)
        canvas.composite (renderLampFrame (lampColour (lamp.amber), false), lamp.centre.x - half, lamp.centre.y - half);
}
} // namespace

Raster renderSheet()
{
    const auto streaks = brushing();
    Raster sheet (W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const float light = lightAt (static_cast<float> (x), static_cast<float> (y));
            // Brushing shows most where the light is strongest.
            const float texture = 1.0f + streaks[static_cast<size_t> (y * W + x)] * (0.6f + 0.6f * light);
            const float k = light * texture * edgeLight (x, y);
            sheet.at (x, y) = fromLinear (anodised.r * k, anodised.g * k, anodised.b * k, 1.0f);
        }
    return sheet;
}

Raster renderPanel (const Panel& p)
{
    Raster canvas = renderSheet();
    for (const auto& slot : p.slots)
        compositeCentred (canvas, renderEarSlot (slot.screwOffset), slot.centre);
    compositeCentred (canvas, renderRing (p.ringInner, p.ringOuter), p.ringCentre);
    print (canvas, p);
    const auto knobShadow = renderKnobShadow();
    for (const auto& knob : p.knobs)
        compositeCentred (canvas, knobShadow, knob.centre);
    mountHardware (canvas, p);
    return canvas;
}

} // namespace artgen
