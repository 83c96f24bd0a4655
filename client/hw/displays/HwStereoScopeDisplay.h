#pragma once

// A mid/side scatter plot of the output with a correlation bar.

#include "HwDisplay.h"

#include <array>

namespace quillmoor::hw
{

/** A mid/side scatter plot of the output with a correlation bar. */
class StereoScopeDisplay : public Display
{
public:
    static constexpr int length = 1024;

    explicit StereoScopeDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    float preferredWidth() const override { return 210.0f; }
    std::vector<std::pair<juce::String, juce::Identifier>> traceKeys() const override { return { { "STEREO", view::traceStereo } }; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override;

    /** Where sample j's dot sits in a plot of that centre and half-size: mid up, side to the left. */
    juce::Point<float> dotAt (int j, juce::Point<float> centre, float half) const noexcept;

    std::array<float, length> mid {};    ///< newest output mid samples
    std::array<float, length> side {};   ///< newest output side samples
    float correlation = 0.0f;            ///< smoothed correlation, -1..+1
    float scale = 1.0f;                  ///< smoothed peak of |mid| + |side|
    bool hasData = false;                ///< a block of samples has arrived
};

} // namespace quillmoor::hw
