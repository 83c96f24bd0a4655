// The output stage: the 33 kHz input pole, the saturating gain stage and the
// tilt equaliser at the oversampled rate, and the output amplifier's noise floor.

#include "BrevitorEngine.h"
#include "BrevitorKernels.h"
#include "BrevitorOutputStage.h"

#include <algorithm>

namespace qx
{

// The channels share one pass so that their recursions overlap.
void BrevitorEngine::inputLowPass (int frames) noexcept
{
    float states[maxChannels];
    std::copy (std::begin (inputStates), std::end (inputStates), states);
    const auto pole = inputFilter;

    for (int m = 0; m < frames; ++m)
        for (int ch = 0; ch < channels; ++ch)
            inputPlane (ch)[m] = pole.process (plane (X, ch)[m], states[ch]);

    std::copy (std::begin (states), std::end (states), inputStates);
}

// Oversampled sample m * os + p lives in phase plane p at frame m. A moving
// Gain ramp is read sample by sample in that order; a steady one lets the
// widest loops run over whole planes.
void BrevitorEngine::saturate (int frames) noexcept
{
    if (isSteady (drive) && isSteady (satOffset))
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int p = 0; p < oversampling; ++p)
                simd->saturate (phasePlane (ch, p), frames, ramps[drive].value, ramps[satOffset].value);
        return;
    }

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

// The all-pass runs through every oversampled sample in time order; the
// channels share one pass so their recursions overlap.
void BrevitorEngine::tiltEq (int frames) noexcept
{
    const int samples = frames * oversampling;
    const float* coefficients = rampValues (apCoef, samples, rampWork.data());
    const float* amounts = rampValues (tilt, samples, rampWork.data() + samples);

    float* planes[maxChannels * maxOversampling];
    for (int ch = 0; ch < channels; ++ch)
        for (int p = 0; p < oversampling; ++p)
            planes[ch * oversampling + p] = phasePlane (ch, p);

    float states[maxChannels];
    std::copy (std::begin (allPassStates), std::end (allPassStates), states);

    for (int m = 0; m < frames; ++m)
        for (int p = 0; p < oversampling; ++p)
        {
            const int i = m * oversampling + p;
            for (int ch = 0; ch < channels; ++ch)
            {
                float& sample = planes[ch * oversampling + p][m];
                sample = outputstage::tilt (sample, coefficients[i], amounts[i], states[ch]);
            }
        }

    std::copy (std::begin (states), std::end (states), allPassStates);
}

// White noise at the output amplifier's floor, after the compressor's gain, so
// it fades with the crossfade but is never compressed. One 32-bit
// multiplicative generator serves every channel in turn.
void BrevitorEngine::addNoiseFloor (int frames) noexcept
{
    constexpr uint32_t multiplier = 16807u;
    constexpr float fullScale = 4.656612873077393e-10f;   // 2^-31

    const float* amplitudes = rampValues (floorAmp, frames, rampWork.data());
    uint32_t state = noiseState;
    for (int m = 0; m < frames; ++m)
        for (int ch = 0; ch < channels; ++ch)
        {
            state *= multiplier;
            plane (W, ch)[m] += static_cast<float> (static_cast<int32_t> (state)) * fullScale * amplitudes[m];
        }
    noiseState = state;
}

} // namespace qx
