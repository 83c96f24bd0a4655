#pragma once

// The inner loops, written once over a vector of `Lanes` floats. Each file
// that includes this selects its instruction set first; everything here has
// internal linkage, so no build's code can stand in for another's.

#include "BrevitorCellLaws.h"
#include "BrevitorKernels.h"
#include "BrevitorOutputStage.h"

#include <immintrin.h>

#include <type_traits>

// Every build rounds each product and each sum on its own, as the baseline
// does; a fused multiply-add would round differently from one machine to the next.
#pragma GCC optimize ("fp-contract=off")

namespace qx::kernels
{
namespace
{
template <int Lanes>
struct Vectors
{
    // GCC drops vector attributes on dependent alias declarations; typedef keeps them.
    typedef float Float __attribute__ ((vector_size (Lanes * sizeof (float))));
    typedef unsigned int Bits __attribute__ ((vector_size (Lanes * sizeof (float))));
    typedef int Int __attribute__ ((vector_size (Lanes * sizeof (float))));
    static_assert (sizeof (Float) == Lanes * sizeof (float), "a vector of Lanes floats");

    static Float load (const float* p) noexcept
    {
        Float v;
        __builtin_memcpy (&v, p, sizeof v);
        return v;
    }

    static void store (float* p, Float v) noexcept
    {
        __builtin_memcpy (p, &v, sizeof v);
    }

    static Float splat (float x) noexcept
    {
        return Float {} + x;
    }
};

// acc + tap * x: two roundings, or one where the sums are fused and the
// build has the instruction.
template <int Lanes, bool Fused, typename Float>
[[gnu::always_inline]] inline Float multiplyAdd (Float acc, Float tap, Float x) noexcept
{
    // Only the builds for instruction sets that have the fused instruction
    // ask for it, so only they instantiate these branches.
    if constexpr (Fused && Lanes == 16)
        return reinterpret_cast<Float> (_mm512_fmadd_ps (reinterpret_cast<__m512> (tap), reinterpret_cast<__m512> (x),
                                                         reinterpret_cast<__m512> (acc)));
    else if constexpr (Fused && Lanes == 8)
        return reinterpret_cast<Float> (_mm256_fmadd_ps (reinterpret_cast<__m256> (tap), reinterpret_cast<__m256> (x),
                                                         reinterpret_cast<__m256> (acc)));
    else
        return acc + tap * x;
}

// Up to four independent sums per channel and two channels per pass keep the
// adders busy while each sum stays in the order of its terms. Term i of
// channel c reads sources[i] + offset + c * sourceStride, and channel c writes
// `outStride` floats after channel c - 1. The offset moves every term at once,
// so the terms' pointers are never copied.
template <int Lanes, bool Fused, int Channels, int sums>
void firRun (const float* const* sources, long offset, const float* taps, int count, float* out, long sourceStride,
             long outStride)
{
    using V = Vectors<Lanes>;

    typename V::Float acc[static_cast<unsigned> (Channels)][static_cast<unsigned> (sums)];
    for (int c = 0; c < Channels; ++c)
        for (int s = 0; s < sums; ++s)
            acc[c][s] = V::splat (taps[0]) * V::load (sources[0] + offset + c * sourceStride + s * Lanes);

    for (int i = 1; i < count; ++i)
    {
        const auto tap = V::splat (taps[i]);
        const float* source = sources[i] + offset;
        for (int c = 0; c < Channels; ++c)
            for (int s = 0; s < sums; ++s)
                acc[c][s] = multiplyAdd<Lanes, Fused> (acc[c][s], tap, V::load (source + c * sourceStride + s * Lanes));
    }

    for (int c = 0; c < Channels; ++c)
        for (int s = 0; s < sums; ++s)
            V::store (out + c * outStride + s * Lanes, acc[c][s]);
}

// Runs of four sums each; a short tail that fits in half a run (32 frames at
// 16 lanes) takes two sums, so short blocks do not pay for frames they never use.
template <int Lanes, bool Fused, int Channels>
void firRuns (const float* const* sources, long offset, const float* taps, int count, float* out, int frames,
              long sourceStride, long outStride)
{
    constexpr int run = Lanes * 4;

    for (int m = 0; m < frames;)
    {
        if (frames - m > run / 2)
        {
            firRun<Lanes, Fused, Channels, 4> (sources, offset + m, taps, count, out + m, sourceStride, outStride);
            m += run;
        }
        else
        {
            firRun<Lanes, Fused, Channels, 2> (sources, offset + m, taps, count, out + m, sourceStride, outStride);
            m += run / 2;
        }
    }
}

template <int Lanes, bool Fused>
void fir (const float* const* sources, const float* taps, int count, float* out, int frames,
          int channels, long sourceStride, long outStride)
{
    for (int first = 0; first < channels; first += 2)
    {
        const long offset = first * sourceStride;
        float* o = out + first * outStride;
        if (channels - first >= 2)
            firRuns<Lanes, Fused, 2> (sources, offset, taps, count, o, frames, sourceStride, outStride);
        else
            firRuns<Lanes, Fused, 1> (sources, offset, taps, count, o, frames, sourceStride, outStride);
    }
}

// All phases of the interpolator in one pass: every phase reads the same
// input frames, so each vector of input is loaded once for all of them. A
// phase's sum starts at its own first term and then follows the terms in
// order, as it would on its own. A saturating run passes every sum through
// the gain stage on its way out.
template <int Lanes, int Phases, int sums, bool Saturating>
void interpolateRun (const float* source, const float* taps, const int* first, int count, float* out, long outStride,
                     Saturation stage)
{
    using V = Vectors<Lanes>;
    using Float = typename V::Float;

    int start = count, lastStart = 0;
    for (int p = 0; p < Phases; ++p)
    {
        start = first[p] < start ? first[p] : start;
        lastStart = first[p] > lastStart ? first[p] : lastStart;
    }

    Float acc[static_cast<unsigned> (Phases)][static_cast<unsigned> (sums)] {};

    // Until every phase has begun, each term either starts its phase's sum,
    // adds to it or is skipped; from then on every term adds.
    const auto term = [&] (int k, auto starting)
    {
        Float x[static_cast<unsigned> (sums)];
        for (int s = 0; s < sums; ++s)
            x[s] = V::load (source - k + s * Lanes);

        for (int p = 0; p < Phases; ++p)
        {
            if (decltype (starting)::value && k < first[p])
                continue;

            const auto tap = V::splat (taps[p * count + k]);
            for (int s = 0; s < sums; ++s)
            {
                if (decltype (starting)::value && k == first[p])
                    acc[p][s] = tap * x[s];
                else
                    acc[p][s] += tap * x[s];
            }
        }
    };

    int k = start;
    for (; k < count && k <= lastStart; ++k)
        term (k, std::true_type {});
    for (; k < count; ++k)
        term (k, std::false_type {});

    for (int p = 0; p < Phases; ++p)
        for (int s = 0; s < sums; ++s)
            V::store (out + p * outStride + s * Lanes, Saturating ? outputstage::saturator (acc[p][s], stage.drive, stage.offset) : acc[p][s]);
}

template <int Lanes, int Phases, bool Saturating>
void interpolateChannel (const float* source, const float* taps, const int* first, int count, float* out, int frames,
                         long outStride, Saturation stage)
{
    // Sixteen registers hold eight sums beside the inputs they share; the 32
    // registers of the widest build hold sixteen. Four sums per phase at most.
    constexpr int sumsInRegisters = Lanes >= 16 ? 16 : 8;
    constexpr int sums = sumsInRegisters / Phases < 4 ? sumsInRegisters / Phases : 4;
    constexpr int run = Lanes * sums;

    for (int m = 0; m < frames;)
    {
        if (frames - m <= run / 2)
        {
            interpolateRun<Lanes, Phases, sums / 2, Saturating> (source + m, taps, first, count, out + m, outStride, stage);
            m += run / 2;
        }
        else
        {
            interpolateRun<Lanes, Phases, sums, Saturating> (source + m, taps, first, count, out + m, outStride, stage);
            m += run;
        }
    }
}

template <int Lanes, bool Saturating>
void interpolateChannels (const float* source, const float* taps, const int* first, int count, int phases, float* out,
                          int frames, int channels, long sourceStride, long outStride, Saturation stage)
{
    for (int c = 0; c < channels; ++c)
    {
        const float* in = source + c * sourceStride;
        float* o = out + c * phases * outStride;
        if (phases == 4)
            interpolateChannel<Lanes, 4, Saturating> (in, taps, first, count, o, frames, outStride, stage);
        else if (phases == 2)
            interpolateChannel<Lanes, 2, Saturating> (in, taps, first, count, o, frames, outStride, stage);
        else
            interpolateChannel<Lanes, 1, Saturating> (in, taps, first, count, o, frames, outStride, stage);
    }
}

template <int Lanes>
void interpolate (const float* source, const float* taps, const int* first, int count, int phases, float* out,
                  int frames, int channels, long sourceStride, long outStride, const Saturation* saturation)
{
    if (saturation != nullptr)
        interpolateChannels<Lanes, true> (source, taps, first, count, phases, out, frames, channels, sourceStride,
                                          outStride, *saturation);
    else
        interpolateChannels<Lanes, false> (source, taps, first, count, phases, out, frames, channels, sourceStride,
                                           outStride, {});
}

// The generator's state for each lane's frame comes from the first frame's
// by powers of the per-frame multiplier; integer products modulo 2^32 are
// exact, so every lane draws what the generator would draw in turn.
template <int Lanes>
void finishWet (const float* const* wet, const float* const* gains, float* const* out, int channels,
                const float* amplitudes, const float* crossfade, uint32_t state, uint32_t perFrame,
                const uint32_t* channelSteps, int frames)
{
    using V = Vectors<Lanes>;
    constexpr float fullScale = 4.656612873077393e-10f;   // 2^-31

    typename V::Bits frameStates {};
    uint32_t perRun = 1u;
    for (int j = 0; j < Lanes; ++j)
    {
        frameStates[j] = state * perRun;
        perRun *= perFrame;
    }

    for (int m = 0; m < frames; m += Lanes)
    {
        const auto amplitude = V::load (amplitudes + m);
        const auto k = V::load (crossfade + m);
        for (int c = 0; c < channels; ++c)
        {
            const auto draws = reinterpret_cast<typename V::Int> (frameStates * channelSteps[c]);
            const auto noise = __builtin_convertvector (draws, typename V::Float) * fullScale * amplitude;
            const auto w = V::load (wet[c] + m) * V::load (gains[c] + m) + noise;
            const auto y = V::load (out[c] + m);
            V::store (out[c] + m, y + (w - y) * k);
        }
        frameStates *= perRun;
    }
}

template <int Lanes>
void overshoots (float* const* cells, int cellCount, const float* slopes, const float* thresholds, int frames)
{
    using V = Vectors<Lanes>;

    for (int cell = 0; cell < cellCount; ++cell)
        for (int m = 0; m < frames; m += Lanes)
            V::store (cells[cell] + m, cell::overshoot (V::load (cells[cell] + m), V::load (slopes + m), V::load (thresholds + m)));
}

template <int Lanes>
void gains (float* const* cells, int channels, const float* links, const float* floors, int frames)
{
    using V = Vectors<Lanes>;

    float* linked = cells[channels];
    for (int m = 0; m < frames; m += Lanes)
    {
        const auto linkedGain = cell::gainOf (V::load (linked + m));
        const auto link = V::load (links + m);
        const auto floor = V::load (floors + m);
        for (int ch = 0; ch < channels; ++ch)
            V::store (cells[ch] + m, cell::channelGain (cell::gainOf (V::load (cells[ch] + m)), linkedGain, link, floor));
        V::store (linked + m, linkedGain);
    }
}

template <int Lanes, bool Fused>
KernelSet makeSet (const char* name, bool serialOrder = false) noexcept
{
    static_assert (planeRun % (Lanes * 4) == 0, "a plane holds whole runs");
    return { name, serialOrder, &fir<Lanes, false>, &interpolate<Lanes>, &finishWet<Lanes>, &overshoots<Lanes>,
             &gains<Lanes>, &fir<Lanes, Fused> };
}
} // namespace
} // namespace qx::kernels
