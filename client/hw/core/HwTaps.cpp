#include "HwTaps.h"

#include <algorithm>
#include <cmath>

namespace quillmoor::hw
{

namespace
{
// Four float lanes, the width of the baseline instruction set's vectors;
// two of them make the eight lanes.
typedef float Quad __attribute__ ((vector_size (4 * sizeof (float))));
constexpr int laneCount = 8;

Quad loadQuad (const float* p) noexcept
{
    Quad v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}

// Lane by lane, the larger of the peak so far and the samples' magnitudes.
Quad peakOf (Quad peak, Quad x) noexcept
{
    const Quad magnitude = x < 0.0f ? -x : x;
    return peak < magnitude ? magnitude : peak;
}
} // namespace

// Runs of 64 samples are summed in eight float lanes, taken as one vector,
// and each run's sums are added up in double, so long blocks keep their
// precision. A run's leftover samples go to the first lane.
BlockLevel measureLevel (const float* left, const float* right, int numSamples) noexcept
{
    constexpr int run = 64;
    Quad peaks[2] {};
    double sum = 0.0;
    int counted = 0;

    for (const float* channel : { left, right })
    {
        if (channel == nullptr)
            continue;
        for (int start = 0; start < numSamples; start += run)
        {
            const int length = std::min (run, numSamples - start);
            Quad sums[2] {};
            int i = 0;
            for (; i + laneCount <= length; i += laneCount)
                for (int half = 0; half < 2; ++half)
                {
                    const Quad x = loadQuad (channel + start + i + 4 * half);
                    peaks[half] = peakOf (peaks[half], x);
                    sums[half] += x * x;
                }
            for (; i < length; ++i)
            {
                const float x = channel[start + i];
                peaks[0][0] = std::max (peaks[0][0], std::abs (x));
                sums[0][0] += x * x;
            }
            for (int j = 0; j < laneCount; ++j)
                sum += sums[j / 4][j % 4];
        }
        counted += numSamples;
    }

    float peak = 0.0f;
    for (int j = 0; j < laneCount; ++j)
        peak = std::max (peak, peaks[j / 4][j % 4]);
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
