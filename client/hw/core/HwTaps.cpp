#include "HwTaps.h"

#include <cmath>

namespace quillmoor::hw
{

// Eight running peaks and sums, one per sample position in a run of eight,
// let the loop run on vectors instead of waiting for one sum after another.
BlockLevel measureLevel (const float* left, const float* right, int numSamples) noexcept
{
    constexpr int lanes = 8;
    float peaks[lanes] = {};
    double sums[lanes] = {};
    int counted = 0;

    for (const float* channel : { left, right })
    {
        if (channel == nullptr)
            continue;
        int i = 0;
        for (; i + lanes <= numSamples; i += lanes)
            for (int j = 0; j < lanes; ++j)
            {
                const float x = channel[i + j];
                peaks[j] = std::max (peaks[j], std::abs (x));
                sums[j] += static_cast<double> (x) * x;
            }
        for (; i < numSamples; ++i)
        {
            peaks[0] = std::max (peaks[0], std::abs (channel[i]));
            sums[0] += static_cast<double> (channel[i]) * channel[i];
        }
        counted += numSamples;
    }

    float peak = 0.0f;
    double sum = 0.0;
    for (int j = 0; j < lanes; ++j)
    {
        peak = std::max (peak, peaks[j]);
        sum += sums[j];
    }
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
