/*
 * Plots the capture as output against input in a square, with a dot where the live input peak sits
 * on that shape. feed() keeps liveLevel as a decaying peak hold and repaints only when shownDot()
 * changes. liveDot() maps that level onto the capture by searching its earliest samples.
 * paintGlass() draws the grid, the unity diagonal, one period of the shape, the axis labels and
 * the dot.
 */
#include "HwWaveshaperDisplay.h"
#include "HwPlotDrawing.h"

#include <cmath>

namespace quillmoor::hw
{

WaveshaperDisplay::WaveshaperDisplay (const DisplayContext& context)
    : SineCaptureDisplay (context, "Transfer")
{
}

void WaveshaperDisplay::feed (const UiFeed& feed)
{
    // An empty feed leaves the level untouched, without decay.
    if (feed.frameCount == 0 || feed.frames == nullptr)
        return;
    float peak = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
        peak = std::max (peak, feed.frames[i].inPeak);
    const auto before = shownDot();
    // The held level decays with a 0.3 s time constant unless the new peak is higher: at dt = 1/30
    // s it keeps about 0.895 of itself.
    liveLevel = std::max (peak, liveLevel * std::exp (-feed.dt / 0.3f));
    // Comparing the dot before and after skips repaints while it stays put.
    if (shownDot() != before)
        repaint();
}

std::tuple<bool, float, float> WaveshaperDisplay::shownDot() const
{
    // Below 0.0001 (-80 dBFS) the dot is hidden.
    if (capture.input.empty() || liveLevel <= 0.0001f)
        return { false, 0.0f, 0.0f };
    const auto [x, y] = liveDot();
    return { true, x, y };
}

std::pair<float, float> WaveshaperDisplay::liveDot() const
{
    const auto& in = capture.input;
    if (in.empty())
        return { 0.0f, 0.0f };
    const float target = liveLevel < 0.0f ? 0.0f : std::min (capture.amplitude, liveLevel);
    // The rising quarter of the first period; above the test level the dot stays at its top.
    const size_t quarter = std::min (in.size(), in.size() / 8 + 1);
    size_t best = 0;
    // Nearest input wins; on a tie the earlier sample stays.
    for (size_t i = 1; i < quarter; ++i)
        if (std::abs (in[i] - target) < std::abs (in[best] - target))
            best = i;
    return { in[best], best < capture.output.size() ? capture.output[best] : 0.0f };
}

void WaveshaperDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    // The square fits the glass less 16 px across and 10 px down.
    const float side = std::max (0.0f, std::min (G.getWidth() - 16.0f, G.getHeight() - 10.0f));
    const float h = side / 2;
    const auto c = G.getCentre();
    const juce::Rectangle<float> square (c.x - h, c.y - h, side, side);
    for (int q = 1; q <= 3; ++q)
    {
        g.setColour (q == 2 ? t.displayGrid.brighter (0.2f) : t.displayGrid);
        const float f = side * static_cast<float> (q) / 4.0f;
        g.fillRect (square.getX() + f, square.getY(), 1.0f, side);
        g.fillRect (square.getX(), square.getY() + f, side, 1.0f);
    }
    const float dash[] = { 3.0f, 4.0f };
    g.setColour (t.displayInk.withAlpha (0.3f));
    // The unity diagonal: a unit passing signal unchanged draws its shape along it.
    g.drawDashedLine ({ square.getX(), square.getBottom(), square.getRight(), square.getY() }, dash, 2, 1.0f);

    const auto& in = capture.input;
    const float k = scale();
    // A value equal to scale() reaches the square's edge; y is flipped so positive output goes up.
    const auto at = [&] (float x, float y) { return juce::Point<float> (c.x + h * x / k, c.y - h * y / k); };
    if (! in.empty())
    {
        // One period, closed on itself: a clean unit draws a line, hysteresis or phase a loop.
        const size_t n = std::min (in.size(), capture.output.size());
        auto shape = tracePath (n / 2, [&] (size_t i) { return at (in[i], capture.output[i]); });
        if (n > 0)
            shape.lineTo (at (in[0], capture.output[0]));
        strokeTrace (g, shape, t.traceA, 4.0f, 1.8f);
    }

    drawGridLabel (g, "IN", { square.getRight() - 24.0f, square.getBottom() - 12.0f, 22.0f, 12.0f }, juce::Justification::centredRight);
    drawGridLabel (g, "OUT", { square.getX() + 2.0f, square.getY(), 28.0f, 12.0f }, juce::Justification::centredLeft);

    // A 14 px halo under a 6 px white centre.
    if (const auto [shows, x, y] = shownDot(); shows)
    {
        const auto p = at (x, y);
        g.setColour (t.traceA.withAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (p));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));
    }
}

} // namespace quillmoor::hw
