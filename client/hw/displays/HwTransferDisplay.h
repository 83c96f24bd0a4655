#pragma once

// The measured static transfer curve, the trail of the running signal's
// levels, and the threshold and ratio read from the curve.

#include "HwPlotDrawing.h"

#include <array>
#include <optional>

namespace quillmoor::hw
{

/** The measured static transfer curve, the trail of the running levels and the ratio read from the curve. */
class TransferDisplay : public Display
{
public:
    static constexpr int trailLength = 90;

    explicit TransferDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    /** The measured ratio, named as measured ("MEASURED 4.3:1"), or empty when there is none. */
    juce::String caption() const override;
    std::vector<MeasureNeed> measureNeeds() const override { return { { Measure::transfer, {}, 0.0 } }; }
    void measured (size_t need, const MeasureResult& result) override { juce::ignoreUnused (need); setCurve (result.curve); }

    /** Replaces the measured curve whole and repaints. */
    void setCurve (Curve newCurve);

    /** The last input level before the measured gain has fallen by 1 dB, if it does. */
    std::optional<float> measuredThreshold() const;

    /** The ratio over the top 6 dB of the curve ("4.0:1", "12:1", "∞:1" for a top flat within the
        measurement's precision), or empty: for a top that falls, lies on the measurement's floor, or
        compresses by less than 1.1:1. */
    juce::String measuredRatio() const;

    /** The square the curve is plotted in, -60..0 dBFS on both axes, in the display's coordinates. */
    juce::Rectangle<float> plotArea() const;

    /** The newest trail dot (input, output), when there is one. */
    std::optional<std::pair<float, float>> newestDot() const;
    /** The area the level trail covers, halo included: what a new dot repaints. */
    juce::Rectangle<float> trailArea() const;

    std::array<std::pair<float, float>, trailLength> dots {};   ///< the level trail, one per loud tick
    int dotIndex = 0;                                           ///< the slot written next
    int dotCount = 0;                                           ///< valid entries
    Curve curve;                                                ///< the measured transfer curve

private:
    void paintAxisLabels (juce::Graphics& g, juce::Rectangle<float> plot) const;
};

} // namespace quillmoor::hw
