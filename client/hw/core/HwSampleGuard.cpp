#include "HwSampleGuard.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillmoor::hw
{

namespace
{
// True for NaN too: every comparison with NaN is false.
bool isBeyond (float sample, float limit) noexcept { return ! (std::fabs (sample) <= limit); }

// A float's bits without the sign order its magnitudes as integers, with
// infinity and NaN above every finite value; so one integer comparison per
// sample, or-ed together without a branch, checks a block on whole vectors.
bool anyBeyond (const float* samples, int n, float limit) noexcept
{
    int32_t limitBits;
    std::memcpy (&limitBits, &limit, sizeof limitBits);
    int32_t beyond = 0;
    for (int i = 0; i < n; ++i)
    {
        int32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        beyond |= (bits & 0x7fffffff) > limitBits ? 1 : 0;
    }
    return beyond != 0;
}

float saneSample (float sample) noexcept { return isBeyond (sample, maxSaneLevel) ? 0.0f : sample; }
} // namespace

bool areSamplesSane (const float* samples, int n) noexcept { return ! anyBeyond (samples, n, maxSaneLevel); }

bool areSamplesFinite (const float* samples, int n) noexcept { return ! anyBeyond (samples, n, FLT_MAX); }

// The bits below the sign, or-ed together: one pass on whole vectors.
bool isDigitalSilence (const float* samples, int n) noexcept
{
    uint32_t bits = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t sample;
        std::memcpy (&sample, samples + i, sizeof sample);
        bits |= sample << 1u;
    }
    return bits == 0;
}

void makeSamplesSane (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = saneSample (samples[i]);
}

void copySaneSamples (const float* source, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = saneSample (source[i]);
}

} // namespace quillmoor::hw
