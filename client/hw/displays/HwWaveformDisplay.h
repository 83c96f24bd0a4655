#pragma once

// Two periods of the test sine and of the processed sine.

#include "HwSineCaptureDisplay.h"

namespace quillmoor::hw
{

/** Two periods of the test sine and of the processed sine. */
class WaveformDisplay : public SineCaptureDisplay
{
public:
    explicit WaveformDisplay (const DisplayContext& context);

    juce::String caption() const override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
};

} // namespace quillmoor::hw
