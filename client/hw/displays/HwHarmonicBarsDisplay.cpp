/*
 * Draws the sine capture's harmonic levels as ten bars over grid lines every 20 dB, with a label
 * row beneath. barArea reserves that row. barFor puts bar n in the nth tenth of the width, with
 * its height linear in dB from -84 up to 0. The fundamental is drawn whenever a capture exists and
 * is above the floor; harmonics 2 to 10 are drawn only with the harmonics trace on.
 */
#include "HwHarmonicBarsDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
constexpr float barsFloorDb = -84.0f;   // a harmonic at or below this stands as a flat bar
} // namespace

HarmonicBarsDisplay::HarmonicBarsDisplay (const DisplayContext& context)
    : SineCaptureDisplay (context, "Harmonics")
{
}

juce::Rectangle<float> HarmonicBarsDisplay::barArea (juce::Rectangle<float> G)
{
    return { G.getX() + 2.0f, G.getY() + 2.0f, std::max (0.0f, G.getWidth() - 4.0f),
             std::max (0.0f, std::max (0.0f, G.getHeight() - 14.0f) - 4.0f) };
}

juce::Rectangle<float> HarmonicBarsDisplay::barFor (juce::Rectangle<float> area, int n, float db)
{
    const float slot = area.getWidth() / 10.0f;
    // Height is linear in dB: -84 gives 0, -42 half and 0 or above the full height, so -21 dB
    // fills 75%.
    const float height = juce::jlimit (0.0f, 1.0f, (db - barsFloorDb) / -barsFloorDb) * area.getHeight();
    const float width = 0.56f * slot;
    // Each bar is 56% of its slot wide and centred in it.
    return { area.getX() + static_cast<float> (n - 1) * slot + (slot - width) / 2, area.getBottom() - height, width, height };
}

void HarmonicBarsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    const auto area = barArea (G);
    const float slot = area.getWidth() / 10.0f;
    g.setColour (t.displayGrid);
    // The lines sit at 0, -20, -40, -60 and -80 dB, placed at the top of a bar of that level.
    for (int db = 0; db >= -80; db -= 20)
        g.fillRect (area.getX(), barFor (area, 1, static_cast<float> (db)).getY(), area.getWidth(), 1.0f);
    for (int n = 1; n <= 10; ++n)
        drawGridLabel (g, "H" + juce::String (n), { area.getX() + static_cast<float> (n - 1) * slot, area.getBottom() + 2.0f, slot, 12.0f },
                       juce::Justification::centred);

    if (capture.input.empty())
        return;
    // Entry 0 is harmonic 1; a level at the floor gets no bar.
    if (capture.harmonicsDb[0] > barsFloorDb)
    {
        g.setColour (t.traceB.withAlpha (0.55f));
        g.fillRect (barFor (area, 1, capture.harmonicsDb[0]));
    }
    if (! traceOn (view::traceHarm))
        return;
    for (int n = 2; n <= 10; ++n)
    {
        const float db = capture.harmonicsDb[n - 1];
        // Bars at or below the floor are skipped rather than drawn flat.
        if (db <= barsFloorDb)
            continue;
        const auto bar = barFor (area, n, db);
        g.setColour (t.traceA);
        g.fillRect (bar);
        g.setColour (t.traceA.withAlpha (0.25f));
        g.drawRect (bar.expanded (1.0f), 1.0f);
    }
}

} // namespace quillmoor::hw
