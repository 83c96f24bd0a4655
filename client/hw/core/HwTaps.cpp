#include "HwTaps.h"

#include <algorithm>
#include <cmath>

namespace quillmoor::hw
{

// Runs of 64 samples are summed in eight float lanes, which the loop takes
// as whole vectors, and each run's sums are added up in double, so long
// blocks keep their precision.
BlockLevel measureLevel (const float* left, const float* right, int numSamples) noexcept
{
    constexpr int lanes = 8, run = 64;
    float peaks[lanes] = {};
    double sum = 0.0;
    int counted = 0;

    for (const float* channel : { left, right })
    {
        if (channel == nullptr)
            continue;
        for (int start = 0; start < numSamples; start += run)
        {
            const int length = std::min (run, numSamples - start);
            float sums[lanes] = {};
            int i = 0;
            for (; i + lanes <= length; i += lanes)
                for (int j = 0; j < lanes; ++j)
                {
                    const float x = channel[start + i + j];
                    peaks[j] = std::max (peaks[j], std::abs (x));
                    sums[j] += x * x;
                }
            for (; i < length; ++i)
            {
                const float x = channel[start + i];
                peaks[0] = std::max (peaks[0], std::abs (x));
                sums[0] += x * x;
            }
            for (float s : sums)
                sum += s;
        }
        counted += numSamples;
    }

    float peak = 0.0f;
    for (float p : peaks)
        peak = std::max (peak, p);
    return { peak, counted > 0 ? static_cast<float> (sum / counted) : 0.0f };
}

void Taps::tapInput (const float* left, const float* right, int numSamples, bool withStreams) noexcept
{
    if (withStreams)
        inMid.pushMid (left, right, numSamples);
}

void Taps::tapOutput (const float* left, const float* right, int numSamples, MeterFrame frame, bool withStreams) noexcept
{
    const auto level = measureLevel (left, right, numSamples);
    frame.outPeak = level.peak;
    frame.outMeanSquare = level.meanSquare;
    frame.numSamples = numSamples;

    if (withStreams)
    {
        outMid.pushMid (left, right, numSamples);
        outSide.pushSide (left, right, numSamples);
    }

    lastGrDb.store (frame.grDb, std::memory_order_relaxed);

    const auto scope = frames.write (1);
    if (scope.blockSize1 > 0)
    {
        frameStore[static_cast<size_t> (scope.startIndex1)] = frame;
        framesStale.wrote (1);
    }
}

void Taps::markStale() noexcept
{
    framesStale.markStale();
    inMid.markStale();
    outMid.markStale();
    outSide.markStale();
}

} // namespace quillmoor::hw
