#pragma once

// The last 8 seconds of input and output peak level and the threshold.

#include "HwDisplay.h"

#include <array>

namespace quillmoor::hw
{

/** The last 8 seconds of input and output peak level and the threshold. */
class EnvelopeDisplay : public Display
{
public:
    static constexpr int length = 240;

    explicit EnvelopeDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    std::array<float, length> in;    ///< input peak per tick, dBFS
    std::array<float, length> out;   ///< output peak per tick, dBFS
    int writeIndex = 0;              ///< the slot written next, also the oldest
    float threshold = 0.0f;          ///< the latest threshold reported, dB
    bool hasThreshold = false;       ///< the last tick reported a threshold
};

} // namespace quillmoor::hw
