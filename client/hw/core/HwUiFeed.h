#pragma once

// The editor side of the metering hand-over: once per editor tick, everything
// the audio thread published since the last tick is drained into one snapshot
// for the faceplate and the displays.

#include "HwTaps.h"

#include <array>
#include <vector>

namespace quillmoor::hw
{

/** One tick's metering; its pointers are valid only during the call that receives it. */
struct UiFeed
{
    const MeterFrame* frames = nullptr;
    int frameCount = 0;
    double sampleRate = 44100.0;
    float dt = 0.0f;
    const float* inMid = nullptr;
    const float* outMid = nullptr;
    const float* outSide = nullptr;
    int historyLength = 0;
    int newSamples = 0;
    float grDb = 0.0f;   ///< the gain reduction of the newest block, held while no block comes
};

/** Drains a processor's taps into a UiFeed on the message thread. */
class FeedCollector
{
public:
    static constexpr int historyLength = 8192;

    FeedCollector();

    /** Starts the tick clock (when the editor's timer starts). */
    void start();

    /** Drains the taps, switches their streams on or off, and returns this tick's feed. */
    const UiFeed& collect (Taps& taps, double sampleRate, bool wantSamples);

private:
    void drainStreams (Taps& taps);
    void appendToHistories();

    std::vector<MeterFrame> frames;
    std::vector<float> inMid, outMid, outSide;
    std::array<std::vector<float>, 3> histories;
    double previousTickMs = 0.0;
    UiFeed feed;
};

} // namespace quillmoor::hw
