#pragma once

// Drawing that several displays share: response curves on a 20 Hz..20 kHz
// log axis with their frequency grid, and traces through a plot with a glow.

#include "HwDisplay.h"

#include <functional>

namespace quillmoor::hw
{

/** A measured curve: (input dBFS, output dBFS) or (Hz, dB) pairs in ascending order of the first. */
using Curve = ProbeCurve;

/** The ends of a response plot's frequency axis. */
constexpr float lowestPlotHz = 20.0f;
constexpr float highestPlotHz = 20000.0f;

/** How far past its range a response curve may run before it is held at the plot's edge. */
constexpr float plotOvershoot = 1.08f;

/** The frequency at a fraction 0..1 of the 20 Hz..20 kHz log axis. */
float frequencyAt (float u);

/** A response curve over 20 Hz..20 kHz on a log axis, +-R dB about the middle; may run 8 % past +-R. */
juce::Path responsePath (juce::Rectangle<float> area, float rangeDb, const std::function<float (float)>& dbAt);

/** A response curve's gain at a frequency, interpolated in log frequency; 0 for an empty curve. */
float responseAt (const Curve& curve, float hz);

/** The x of a frequency on a 20 Hz..20 kHz log axis across an area; frequencies below 20 Hz sit at its left edge. */
float logFrequencyX (juce::Rectangle<float> area, float hz);

/** The stroke of a curve's glow and line: curved joints, rounded ends. */
juce::PathStrokeType roundStroke (float width);

/** Draws a response curve in a colour: its area to the 0 dB line (at zeroY, from x left to right)
    faintly filled, then its glow and its line. */
void paintResponseCurve (juce::Graphics& g, const juce::Path& curve, float zeroY, float left, float right,
                         juce::Colour colour, float areaAlpha, float lineWidth);

/** Draws the frequency grid of a response plot: lines at 20, 50, 100 ... 20k Hz, the decades brighter,
    and their labels in boxes of the given height starting labelGap under the plot. */
void paintFrequencyGrid (const Display& display, juce::Graphics& g, juce::Rectangle<float> plot, float labelGap, float labelHeight);

/** A trace of n points through a plot, from a function of the point's index to its position. */
template <typename PointAt>
juce::Path tracePath (size_t n, PointAt pointAt)
{
    juce::Path path;
    for (size_t i = 0; i < n; ++i)
    {
        const juce::Point<float> p = pointAt (i);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

/** A trace's glow at a quarter of its colour's strength, then its line. */
void strokeTrace (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glow, float line);

/** x of entry i of a ring of n entries drawn across a width, oldest at the left. */
inline float ringX (float left, float width, int i, int n) noexcept
{
    return left + width * static_cast<float> (i) / static_cast<float> (n - 1);
}

} // namespace quillmoor::hw
