#pragma once

// The last 6 seconds of gain reduction over bands of input and output peak
// level, kept in a ring so that a tick allocates nothing.

#include "HwDisplay.h"

#include <array>

namespace quillmoor::hw
{

/** The last 6 seconds of gain reduction over bands of input and output peak level. */
class GrHistoryDisplay : public Display
{
public:
    static constexpr int length = 180;

    explicit GrHistoryDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override { return "6 S"; }

    /** The level marks drawn at the current scale, dB. */
    std::vector<int> marks() const;

    /** Where the history is plotted, in the display's coordinates. */
    juce::Rectangle<float> plotArea() const;

    /** Where the newest gain reduction is written, in the display's coordinates. */
    juce::Rectangle<float> readoutArea() const;

    std::array<float, length> gr;    ///< gain reduction per tick, dB
    std::array<float, length> in;    ///< input peak per tick, dBFS
    std::array<float, length> out;   ///< output peak per tick, dBFS
    int writeIndex = 0;              ///< the slot written next, also the oldest
    float scale = 20.0f;             ///< depth of the plot, dB
    float fixedRange = 0.0f;         ///< a fixed depth, or 0 for automatic

private:
    /** The height of the readout's band over the plot. */
    float readoutHeight() const;

    /** Ticks in a row that wrote what the tick before wrote; from length on, the whole ring is one value. */
    int sameTicks = length - 1;
};

} // namespace quillmoor::hw
