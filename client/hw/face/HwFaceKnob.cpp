/*
 * FaceKnob maps a 0–1 position to the knob's displayed angle. By default that angle runs linearly
 * along the sweep. With a legend and a bound parameter, it runs piecewise through printed (value,
 * angle) pairs. Decorative knobs with no parameter show a fixed default angle. The angle then
 * picks the strip frame that paintRotary draws. A plain click starts a turning drag.
 */
#include "HwFaceKnob.h"

namespace quillmoor::hw
{

// The pairs are searched in order, so they must ascend by value. Values beyond either end clamp to
// that end's angle. With the legend (0, -135), (10, 0), (100, 135), the value 55 falls in the last
// segment and gives 0 + 45 / 90 × 135 = 67.5 degrees. Two pairs with the same value give the later
// angle.
float FaceKnob::legendDegrees (float value) const
{
    const auto& legend = spec.legend;
    if (legend.empty())
        return spec.minAngle;
    if (value <= legend.front().first)
        return legend.front().second;
    if (value >= legend.back().first)
        return legend.back().second;
    for (size_t i = 1; i < legend.size(); ++i)
    {
        const auto& [v1, a1] = legend[i];
        if (value > v1)
            continue;
        const auto& [v0, a0] = legend[i - 1];
        return v1 > v0 ? a0 + (value - v0) / (v1 - v0) * (a1 - a0) : a1;
    }
    return legend.back().second;
}

float FaceKnob::angleFor (float p) const
{
    auto* bound = boundParameter();
    auto degrees = sweepDegrees (p);
    // The legend is keyed by the parameter's real value, so p is flipped first for inverted knobs
    // and then converted out of 0–1.
    if (spec.legend.size() >= 2 && bound != nullptr)
        degrees = legendDegrees (bound->convertFrom0to1 (spec.invert ? 1.0f - p : p));
    else if (bound == nullptr && spec.decorative && spec.hasAngleDefault)
        degrees = spec.angleDefault;
    return juce::degreesToRadians (degrees);
}

int FaceKnob::stripFrameFor (float p) const
{
    const auto& strip = spec.strip;
    // Equal first and last angles mean the strip carries no angle data, so frames are spread
    // evenly over p. For example, p 0.25 with 101 frames gives frame 25.
    if (strip.angleFirst == strip.angleLast)
        return juce::roundToInt (p * static_cast<float> (strip.count - 1));
    return frameForDegrees (juce::radiansToDegrees (angleFor (p)));
}

void FaceKnob::press (const juce::MouseEvent& e)
{
    beginTurn (e);
}

void FaceKnob::paint (juce::Graphics& g)
{
    const auto p = position();
    paintRotary (g, p, stripFrameFor (p));
}

} // namespace quillmoor::hw
