// The output stage: the 33 kHz input pole and the saturating gain stage at the
// oversampled rate, and after decimation the compressor's gains, the output
// amplifier's noise floor and the crossfade. The tilt equaliser runs in the
// detector's pass (BrevitorDetector.cpp), beside the charge recursion.

#include "BrevitorChannels.h"
#include "BrevitorEngine.h"
#include "BrevitorKernels.h"
#include "BrevitorOutputStage.h"

#include <algorithm>
#include <cmath>

namespace qx
{

namespace
{
// The noise generator's multiplier raised to a power, modulo 2^32: the step
// from one draw to the draw `power` places later.
constexpr uint32_t noiseMultiplierPower (int power) noexcept
{
    uint32_t step = 1u;
    uint32_t square = 16807u;
    for (auto left = static_cast<unsigned> (power); left != 0u; left >>= 1u)
    {
        if ((left & 1u) != 0u)
            step *= square;
        square *= square;
    }
    return step;
}
} // namespace

// The input pole and the detector's coupling high-pass both start from the
// input; they share one pass so that their recursions, and those of every
// channel, overlap. The high-pass hears the input, or the external side chain
// mixed in, and its rectified output is the detector's level: S arrives
// holding the external side chain and leaves holding each channel's level, and
// L the linked cell's, half the sum of the channels. The side-chain mix ramp
// is read here frame by frame as the detector reads it; the detector stores it.
void BrevitorEngine::filterInputs (int frames) noexcept
{
    withChannelCount (channels, [this, frames] (auto count) { filterInputsFor<decltype (count)::value> (frames); });
}

template <int Channels>
void BrevitorEngine::filterInputsFor (int frames) noexcept
{
    const float* in[slots<Channels>];
    float* filtered[slots<Channels>];
    float* levels[slots<Channels>];
    float poleStates[slots<Channels>];
    float highPassStates[slots<Channels>];
    for (int ch = 0; ch < Channels; ++ch)
    {
        in[ch] = plane (X, ch);
        filtered[ch] = inputPlane (ch);
        levels[ch] = plane (S, ch);
        poleStates[ch] = inputStates[ch];
        highPassStates[ch] = sideChainStates[ch];
    }
    float* linked = L.data();
    const auto pole = inputFilter;
    const auto highPass = sideChainFilter;
    float mix = ramps[sideChainMix].value;
    const float mixStep = ramps[sideChainMix].step;

    for (int m = 0; m < frames; ++m)
    {
        mix += mixStep;
        float level[slots<Channels>];
        float sum = 0.0f;
        for (int ch = 0; ch < Channels; ++ch)
        {
            const float x = in[ch][m];
            const float heard = x + (levels[ch][m] - x) * mix;
            filtered[ch][m] = pole.process (x, poleStates[ch]);
            level[ch] = std::abs (highPass.process (heard, highPassStates[ch]));
            levels[ch][m] = level[ch];
            sum += level[ch];
        }
        linked[m] = Channels == 1 ? level[0] : 0.5f * sum;
    }

    std::copy_n (poleStates, Channels, inputStates);
    std::copy_n (highPassStates, Channels, sideChainStates);
}

bool BrevitorEngine::isSaturatorSteady() const noexcept
{
    return isSteady (drive) && isSteady (satOffset);
}

// Oversampled sample m * os + p lives in phase plane p at frame m. A moving
// Gain ramp is read sample by sample in that order; a steady one was already
// applied by the upsampler as it wrote the planes.
void BrevitorEngine::saturate (int frames) noexcept
{
    if (isSaturatorSteady())
        return;

    const int samples = frames * oversampling;
    float* gains = rampWork.data();
    float* offsets = gains + samples;
    rampValues (drive, samples, gains);
    rampValues (satOffset, samples, offsets);

    for (int ch = 0; ch < channels; ++ch)
        for (int p = 0; p < oversampling; ++p)
        {
            float* a = phasePlane (ch, p);
            for (int m = 0; m < frames; ++m)
                a[m] = outputstage::saturator (a[m], gains[m * oversampling + p], offsets[m * oversampling + p]);
        }
}

// The compressor's gains, the output amplifier's noise floor and the blend
// with the delayed dry signal, in one pass of the widest kernels. The gain
// acts after the output stage, so Gain and EQ never change what the detector
// hears; the noise comes after the gain, so it belongs to the wet path and
// fades with the In crossfade and the Mix but is never compressed. The Mix
// blends after the output stage, so Gain and the saturator colour only the
// compressed part of a parallel blend. The last frame's gains feed the reading.
void BrevitorEngine::finishWet (int frames) noexcept
{
    const float* amplitudes = rampValues (floorAmp, frames, rampWork.data());
    // The wet path's share of the output: the In crossfade times the Mix.
    float* k = rampWork.data() + frames;
    rampValues (crossfade, frames, k);
    scaleByMix (k, frames);

    const float* wet[maxChannels];
    const float* gains[maxChannels];
    float* out[maxChannels];
    uint32_t channelSteps[maxChannels];
    for (int ch = 0; ch < channels; ++ch)
    {
        wet[ch] = plane (W, ch);
        gains[ch] = plane (S, ch);
        out[ch] = plane (Y, ch);
        channelSteps[ch] = noiseMultiplierPower (ch + 1);
    }

    // One 32-bit multiplicative generator serves every channel in turn, so
    // channel c of frame m takes draw m * channels + c + 1 from the sub-block's
    // starting state.
    const uint32_t perFrame = noiseMultiplierPower (channels);
    simd->finishWet (wet, gains, out, channels, amplitudes, k, noiseState, perFrame, channelSteps, frames);
    noiseState *= noiseMultiplierPower (frames * channels);

    for (int ch = 0; ch < channels; ++ch)
        lastGains[ch] = gains[ch][frames - 1];
}

} // namespace qx
