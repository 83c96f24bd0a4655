#pragma once

// The engine's inner loops over whole planes of samples, built once for the
// SSE2 baseline of every x86-64 machine and again for wider vector units. The
// wider builds do the same arithmetic in the same order on more frames at
// once, so every build gives the same output, bit for bit. The FIR sums also
// come fused: each product added in one rounding where the build has the
// instruction, which leaves a sum within a few units in the last place of the
// plain one. Only the decimator uses them: what comes after it is linear,
// while the saturator after the interpolator steps where its curve meets the
// rails, so a last-place difference there could show.
//
// The plain set runs everything the engine does in the plain serial order the
// unit's laws are written in. It is the oracle: every other set may reorder
// sums and recursions where the result stays within 1e-5 of full scale of it.

#include <cstdint>
#include <vector>

namespace qx::kernels
{

/** Longest run of frames a loop computes at once: a multiple of every build's
    run, so planes padded to it hold whole runs. */
constexpr int planeRun = 64;

/** Most terms one FIR call sums: the decimator at an oversampling factor of 4. */
constexpr int maxFirTerms = 129;

/** A steady setting of the saturating gain stage, for a loop that applies it
    to what it computes on the way out. */
struct Saturation
{
    float drive;
    float offset;
};

/** One set of inner loops, for one instruction set. */
struct KernelSet
{
    /** The instruction set these loops were built for. */
    const char* name;

    /** True for the plain set: the engine's own recursions (detector, tilt
        equaliser) also run in the plain serial order. */
    bool serialOrder;

    /** For each channel c below `channels`: out[c * outStride + m] = sum over i
        of taps[i] * sources[i][c * sourceStride + m], summed in the order of i,
        for every m below `frames` rounded up to a multiple of 32. At most
        maxFirTerms terms. */
    void (*fir) (const float* const* sources, const float* taps, int count, float* out, int frames,
                 int channels, long sourceStride, long outStride);

    /** The polyphase interpolator. For each channel c below `channels` and
        phase p below `phases` (1, 2 or 4): out[(c * phases + p) * outStride + m]
        = sum over k from first[p] to count - 1 of taps[p * count + k] *
        source[c * sourceStride + m - k], summed in the order of k, for every m
        below `frames` rounded up to a multiple of 32. At most maxFirTerms taps
        per phase. With a saturation, every sum goes through the saturating
        gain stage before it is stored. */
    void (*interpolate) (const float* source, const float* taps, const int* first, int count, int phases, float* out,
                         int frames, int channels, long sourceStride, long outStride, const Saturation* saturation);

    /** The wet path's last step, for each channel c below `channels` and every
        m below `frames` rounded up to a whole vector: out[c][m] += (wet[c][m]
        * gains[c][m] + noise - out[c][m]) * crossfade[m]. The noise is the
        signed 32-bit draw state * perFrame^m * channelSteps[c] (modulo 2^32),
        times 2^-31, times amplitudes[m]. */
    void (*finishWet) (const float* const* wet, const float* const* gains, float* const* out, int channels,
                       const float* amplitudes, const float* crossfade, uint32_t state, uint32_t perFrame,
                       const uint32_t* channelSteps, int frames);

    /** The detector cells' levels become their overshoots, in place: each of
        `cellCount` planes, frame m with slopes[m] and thresholds[m], for every
        m below `frames` rounded up to a whole vector. */
    void (*overshoots) (float* const* cells, int cellCount, const float* slopes, const float* thresholds, int frames);

    /** The cells' charges become gains, in place: cells[channels], the linked
        cell, its own gain, and each channel's cell its gain blended towards it
        by links[m] and held at floors[m], for every m below `frames` rounded
        up to a whole vector. */
    void (*gains) (float* const* cells, int channels, const float* links, const float* floors, int frames);

    /** fir with every product after the first added by a fused multiply-add
        where this build has it; the baseline's is fir itself. */
    void (*firFused) (const float* const* sources, const float* taps, int count, float* out, int frames,
                      int channels, long sourceStride, long outStride);
};

/** The plain serial order on the loops every x86-64 machine runs: the oracle. */
const KernelSet& baseline() noexcept;

/** Every set of fast loops this machine runs, narrowest first; SSE2's is always there. */
std::vector<KernelSet> runnableSets();

/** The widest loops this machine runs. The first call picks them; make it
    outside the audio thread. */
const KernelSet& widest() noexcept;

/** The plain serial order, built for SSE2. */
KernelSet plainSet() noexcept;
/** The fast loops built for SSE2. */
KernelSet sse2Set() noexcept;
/** The loops built for AVX2 with FMA, for machines that have both. */
KernelSet avx2Set() noexcept;
/** The loops built for AVX-512, for machines that have it. */
KernelSet avx512Set() noexcept;

} // namespace qx::kernels
