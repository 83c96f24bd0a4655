// The transfer display: the measured static curve, the level trail of the
// running signal, and the threshold and ratio read from the curve.

#include "HwTransferDisplay.h"

#include <algorithm>
#include <cmath>

namespace quillmoor::hw
{

namespace
{
constexpr float silentInputDb = -90.0f;
constexpr float ratioSpanDb = 5.999f;
constexpr float bendDb = 1.0f;

// An output that moves less than this over the top 6 dB is flat: the measurement tells no finer.
constexpr float flatOutputDb = 0.3f;
// Outputs at or below this are the unit's noise, not the signal: a top there shows no ratio.
constexpr float floorOutputDb = -90.0f;
// Ratios below this are too gentle to report.
constexpr float smallestRatio = 1.1f;

/** A level's place on the plot's -60..0 dBFS axes, 0 to 1. */
float plotFraction (float db) { return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f); }
} // namespace

TransferDisplay::TransferDisplay (const DisplayContext& context) : Display (context, "Transfer") {}

void TransferDisplay::feed (const UiFeed& feed)
{
    if (feed.frameCount < 1 || feed.frames == nullptr)
        return;
    double n = 0.0, inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        const auto& f = feed.frames[i];
        n += f.numSamples;
        inSum += static_cast<double> (f.inMeanSquare) * f.numSamples;
        outSum += static_cast<double> (f.outMeanSquare) * f.numSamples;
    }
    if (n <= 0.0)
        return;

    const float in = levelDb (std::sqrt (inSum / n));
    const float out = levelDb (std::sqrt (outSum / n));
    if (in >= silentInputDb)
    {
        // Only the trail moves: what it covered and what it covers now.
        const auto before = trailArea();
        dots[static_cast<size_t> (dotIndex)] = { in, out };
        dotIndex = (dotIndex + 1) % trailLength;
        dotCount = std::min (dotCount + 1, trailLength);
        repaint (before.getUnion (trailArea()).getSmallestIntegerContainer());
    }
}

// The trail's box on the plot, with room for the newest dot's halo.
juce::Rectangle<float> TransferDisplay::trailArea() const
{
    if (dotCount == 0)
        return {};
    const auto q = plotArea();
    float left = q.getRight(), right = q.getX(), top = q.getBottom(), bottom = q.getY();
    for (int i = 0; i < dotCount; ++i)
    {
        const auto& d = dots[static_cast<size_t> ((dotIndex - dotCount + i + trailLength) % trailLength)];
        const float x = q.getX() + plotFraction (d.first) * q.getWidth();
        const float y = q.getBottom() - plotFraction (d.second) * q.getWidth();
        left = std::min (left, x);
        right = std::max (right, x);
        top = std::min (top, y);
        bottom = std::max (bottom, y);
    }
    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).expanded (8.0f);
}

void TransferDisplay::setCurve (Curve newCurve)
{
    curve = std::move (newCurve);
    repaint();
}

std::optional<std::pair<float, float>> TransferDisplay::newestDot() const
{
    if (dotCount == 0)
        return std::nullopt;
    return dots[static_cast<size_t> ((dotIndex + trailLength - 1) % trailLength)];
}

std::optional<float> TransferDisplay::measuredThreshold() const
{
    if (curve.size() < 3)
        return std::nullopt;
    const float g0 = curve.front().second - curve.front().first;
    for (size_t j = 1; j < curve.size(); ++j)
        if (curve[j].second - curve[j].first < g0 - bendDb)
            return curve[j - 1].first;
    return std::nullopt;
}

juce::String TransferDisplay::measuredRatio() const
{
    if (curve.size() < 3)
        return {};
    const auto& p = curve.back();
    const auto q = std::find_if (curve.rbegin() + 1, curve.rend(), [&p] (const auto& point) { return p.first - point.first >= ratioSpanDb; });
    if (q == curve.rend() || std::min (p.second, q->second) <= floorOutputDb)
        return {};
    const float dOut = p.second - q->second;
    if (std::abs (dOut) < flatOutputDb)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1"));
    // A falling top (a negative ratio) reads as no compression to report, as a gentle one does.
    const float r = (p.first - q->first) / dOut;
    if (r < smallestRatio)
        return {};
    // Decide on the shown value, so 9.99 reads "10:1" rather than "10.0:1".
    const double tenths = std::round (r * 10.0) / 10.0;
    return (tenths >= 10.0 ? juce::String (juce::roundToInt (r)) : juce::String (tenths, 1)) + ":1";
}

juce::String TransferDisplay::caption() const
{
    const auto ratio = measuredRatio();
    return ratio.isEmpty() ? juce::String() : "MEASURED " + ratio;
}

juce::Rectangle<float> TransferDisplay::plotArea() const
{
    const auto G = glass();
    const float s = std::max (0.0f, std::min (G.getWidth() - 24.0f, G.getHeight() - 14.0f));
    return { G.getCentreX() - s / 2 + 8.0f, G.getCentreY() - s / 2 - 6.0f, s, s };
}

// Every grid line but the corner's carries its level, under the input axis and beside the output
// axis; the axes are named in the plot's corners that a compressor's curve leaves empty.
void TransferDisplay::paintAxisLabels (juce::Graphics& g, juce::Rectangle<float> q) const
{
    for (int db = -48; db <= 0; db += 12)
    {
        const float f = plotFraction (static_cast<float> (db)) * q.getWidth();
        drawGridLabel (g, juce::String (db), { q.getX() + f - 15.0f, q.getBottom() + 2.0f, 30.0f, 11.0f }, juce::Justification::centred);
        drawGridLabel (g, juce::String (db), { q.getX() - 28.0f, q.getBottom() - f - 6.0f, 24.0f, 12.0f }, juce::Justification::centredRight);
    }
    drawGridLabel (g, "OUT dBFS", { q.getX() + 4.0f, q.getY() + 2.0f, 60.0f, 12.0f }, juce::Justification::centredLeft);
    drawGridLabel (g, "IN dBFS", { q.getRight() - 64.0f, q.getBottom() - 14.0f, 60.0f, 12.0f }, juce::Justification::centredRight);
}

void TransferDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto q = plotArea();
    const float s = q.getWidth();
    const auto x = [&] (float db) { return q.getX() + plotFraction (db) * s; };
    const auto y = [&] (float db) { return q.getBottom() - plotFraction (db) * s; };
    const auto& t = theme();

    g.setColour (t.displayGrid);
    for (int i = 0; i <= 5; ++i)
    {
        const float f = s * static_cast<float> (i) / 5.0f;
        g.fillRect (q.getX() + f, q.getY(), 1.0f, s);
        g.fillRect (q.getX(), q.getY() + f, s, 1.0f);
    }
    paintAxisLabels (g, q);

    g.setColour (t.displayInk.withAlpha (0.4f));
    const float unityDash[] = { 4.0f, 4.0f };
    g.drawDashedLine ({ q.getX(), q.getBottom(), q.getRight(), q.getY() }, unityDash, 2, 1.0f);

    if (const auto knee = measuredThreshold())
    {
        g.setColour (t.displayInk.withAlpha (0.45f));
        const float kneeDash[] = { 2.0f, 3.0f };
        g.drawDashedLine ({ x (*knee), q.getY(), x (*knee), q.getBottom() }, kneeDash, 2, 1.0f);
    }

    if (curve.size() >= 2)
    {
        juce::Path path;
        path.startNewSubPath (x (curve.front().first), y (curve.front().second));
        for (size_t i = 1; i < curve.size(); ++i)
            path.lineTo (x (curve[i].first), y (curve[i].second));
        const auto stroke = [&] (float width) {
            return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        };
        g.setColour (t.traceA.withAlpha (0.22f));
        g.strokePath (path, stroke (4.5f));
        g.setColour (t.traceA);
        g.strokePath (path, stroke (1.9f));
    }

    if (dotCount > 0)
    {
        juce::Path trail;
        for (int i = 0; i < dotCount; ++i)
        {
            const auto& d = dots[static_cast<size_t> ((dotIndex - dotCount + i + trailLength) % trailLength)];
            if (i == 0)
                trail.startNewSubPath (x (d.first), y (d.second));
            else
                trail.lineTo (x (d.first), y (d.second));
        }
        g.setColour (t.traceB.withAlpha (0.35f));
        g.strokePath (trail, juce::PathStrokeType (1.0f));

        const auto newest = *newestDot();
        const juce::Point<float> c (x (newest.first), y (newest.second));
        g.setColour (t.traceA.withAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (c));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (c));
    }
}

} // namespace quillmoor::hw
