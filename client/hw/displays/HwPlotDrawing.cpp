/*
 * Shared helpers for frequency-response plots. They map a three-decade 20 Hz..20 kHz log axis both
 * ways, draw its labelled grid, interpolate measured curves in log frequency, and build and stroke
 * curve paths with a glow.
 */
#include "HwPlotDrawing.h"

#include <cmath>

namespace quillmoor::hw
{

float frequencyAt (float u)
{
    // Three decades span a factor of 1000: u = 0.5 gives 20 x 31.6 = 632 Hz, and out-of-range u is
    // clamped to the ends.
    return lowestPlotHz * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, u));
}

float logFrequencyX (juce::Rectangle<float> area, float hz)
{
    // Divided by 3 for the three decades: 1 kHz lands at (3 - 1.301) / 3 = 0.566 of the width.
    return area.getX() + area.getWidth() * (std::log10 (std::max (hz, lowestPlotHz)) - std::log10 (lowestPlotHz)) / 3.0f;
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void paintResponseCurve (juce::Graphics& g, const juce::Path& curve, float zeroY, float left, float right,
                         juce::Colour colour, float areaAlpha, float lineWidth)
{
    auto area = curve;
    // The fill closes the curve along zeroY, so the shaded area runs between the curve and the 0
    // dB line.
    area.lineTo (right, zeroY);
    area.lineTo (left, zeroY);
    area.closeSubPath();
    g.setColour (colour.withAlpha (areaAlpha));
    g.fillPath (area);
    g.setColour (colour.withAlpha (0.22f));
    g.strokePath (curve, roundStroke (5.0f));
    g.setColour (colour);
    g.strokePath (curve, roundStroke (lineWidth));
}

void paintFrequencyGrid (const Display& display, juce::Graphics& g, juce::Rectangle<float> plot, float labelGap, float labelHeight)
{
    const auto grid = display.theme().displayGrid;
    for (int hz : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        const float x = logFrequencyX (plot, static_cast<float> (hz));
        const bool decade = hz == 100 || hz == 1000 || hz == 10000;
        g.setColour (grid.withMultipliedAlpha (decade ? 1.0f : 0.5f));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
        // Integer division gives the kilo labels: 1000 becomes "1k" and 20000 becomes "20k".
        display.drawGridLabel (g, hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k",
                               { x - 20.0f, plot.getBottom() + labelGap, 40.0f, labelHeight }, juce::Justification::centred);
    }
}

float responseAt (const Curve& curve, float hz)
{
    if (curve.empty())
        return 0.0f;
    // Frequencies below the first point hold the first value; past the last point the loop ends
    // and the last value is held.
    if (hz <= curve.front().first)
        return curve.front().second;
    for (size_t j = 1; j < curve.size(); ++j)
    {
        if (curve[j].first < hz)
            continue;
        const auto& a = curve[j - 1];
        const auto& b = curve[j];
        const float span = std::log (b.first) - std::log (a.first);
        // Two points at the same frequency give a zero span, so t = 1 takes the later value.
        // Example: (100, 0) and (1000, 6) at 316 Hz give t ≈ 0.5 and 3 dB.
        const float t = span > 0.0f ? (std::log (hz) - std::log (a.first)) / span : 1.0f;
        return a.second + t * (b.second - a.second);
    }
    return curve.back().second;
}

juce::Path responsePath (juce::Rectangle<float> r, float rangeDb, const std::function<float (float)>& dbAt)
{
    juce::Path path;
    // A zero or negative range is raised to a tiny value so the divisions below stay finite.
    const float range = std::max (rangeDb, 1.0e-3f);
    // The 0.1 allowance keeps the right edge sampled despite rounding in the 1.5-point steps.
    for (float x = r.getX(); x <= r.getRight() + 0.1f; x += 1.5f)
    {
        const float v = juce::jlimit (-plotOvershoot * range, plotOvershoot * range, dbAt (frequencyAt ((x - r.getX()) / std::max (r.getWidth(), 1.0f))));
        // +range maps to the top and 0 dB to the middle: with a range of 12, +6 dB sits a quarter
        // of the height below the top.
        const float y = r.getY() + r.getHeight() / 2 - v * (r.getHeight() / 2) / range;
        // x starts exactly at getX, so this equality holds for the first sample only.
        if (x == r.getX())
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void strokeTrace (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glow, float line)
{
    g.setColour (colour.withAlpha (0.25f));
    g.strokePath (path, roundStroke (glow));
    g.setColour (colour);
    g.strokePath (path, roundStroke (line));
}

} // namespace quillmoor::hw
