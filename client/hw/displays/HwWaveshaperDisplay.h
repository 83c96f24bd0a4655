#pragma once

// One period of output against input, the unit's momentary transfer shape,
// with a dot at the live level.

#include "HwSineCaptureDisplay.h"

#include <tuple>
#include <utility>

namespace quillmoor::hw
{

/** One period of output against input, the unit's momentary transfer shape, with a dot at the live level. */
class WaveshaperDisplay : public SineCaptureDisplay
{
public:
    explicit WaveshaperDisplay (const DisplayContext& context);

    float preferredWidth() const override { return 220.0f; }
    juce::String caption() const override { return "TUBE"; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** Follows the live input peak, held with a 0.3 s decay; repaints when the dot moves. */
    void feed (const UiFeed& feed) override;

    /** The capture's (input, output) on the rising quarter whose input is nearest the live level. */
    std::pair<float, float> liveDot() const;

    float liveLevel = 0.0f;     ///< the live input peak, linear

private:
    /** Whether the dot shows, and where. */
    std::tuple<bool, float, float> shownDot() const;
};

} // namespace quillmoor::hw
