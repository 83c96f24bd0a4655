#include "HwTaps.h"

#include <cmath>

namespace quillmoor::hw
{

BlockLevel measureLevel (const float* left, const float* right, int numSamples) noexcept
{
    float peak = 0.0f;
    double sum = 0.0;
    int counted = 0;

    for (const float* channel : { left, right })
    {
        if (channel == nullptr)
            continue;
        for (int i = 0; i < numSamples; ++i)
        {
            peak = std::max (peak, std::abs (channel[i]));
            sum += static_cast<double> (channel[i]) * channel[i];
        }
        counted += numSamples;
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
