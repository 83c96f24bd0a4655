// The output stage: the 33 kHz input pole, the saturating gain stage and the
// tilt equaliser at the oversampled rate, and after decimation the
// compressor's gains, the output amplifier's noise floor and the crossfade.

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

// How the detector's key is filtered, frame by frame. The unit's own filter
// on its own runs inline with its states held in registers: the path of every
// default setting, which nothing else may slow down.
template <int Channels>
struct UnitKeyPath
{
    FirstOrderSection highPass;
    float states[slots<Channels>];
    float* home;

    explicit UnitKeyPath (KeyFilter& filter) noexcept : highPass (filter.unitSection()), home (filter.unitStates())
    {
        std::copy_n (home, Channels, states);
    }
    float filter (float heard, int ch) noexcept { return highPass.process (heard, states[ch]); }
    void endFrame (const float*, int) noexcept {}
    void finish() noexcept { std::copy_n (states, Channels, home); }
};

// Any of the user's filters, or two of them during a change; while the user
// listens, each frame's key is also kept as the detector hears it after the
// link: each channel's own key drawn toward the channels' mean.
template <int Channels>
struct AnyKeyPath
{
    KeyFilter& keyFilter;
    float* const* keys;   // null unless listening
    float link;

    float filter (float heard, int ch) noexcept { return keyFilter.process (heard, ch); }
    void endFrame (const float* keyed, int m) noexcept
    {
        keyFilter.advance();
        if (keys == nullptr)
            return;
        float mean = 0.0f;
        for (int ch = 0; ch < Channels; ++ch)
            mean += keyed[ch];
        mean *= 1.0f / static_cast<float> (Channels);
        for (int ch = 0; ch < Channels; ++ch)
            keys[ch][m] = keyed[ch] + (mean - keyed[ch]) * link;
    }
    void finish() noexcept {}
};

// The input pole and the detector's key filter both start from the input;
// they share one pass so that their recursions, and those of every channel,
// overlap. The key filter hears the input, or the external side chain mixed
// in, and its rectified output is the detector's level: S arrives holding the
// external side chain and leaves holding each channel's level, and L the
// linked cell's, half the sum of the channels. The side-chain mix ramp is
// read here frame by frame as the detector reads it; the detector stores it.
void BrevitorEngine::filterInputs (int frames) noexcept
{
    const bool listening = isListening();
    withChannelCount (channels, [this, frames, listening] (auto count)
    {
        constexpr int n = decltype (count)::value;
        if (key.isUnitAlone() && ! listening)
        {
            filterInputsFor<n> (frames, UnitKeyPath<n> (key));
            return;
        }
        float* keys[maxChannels];
        for (int ch = 0; ch < n; ++ch)
            keys[ch] = keyPlane (ch);
        filterInputsFor<n> (frames, AnyKeyPath<n> { key, listening ? keys : nullptr, ramps[link].value });
    });
}

template <int Channels, typename KeyPath>
void BrevitorEngine::filterInputsFor (int frames, KeyPath path) noexcept
{
    const float* in[slots<Channels>];
    float* filtered[slots<Channels>];
    float* levels[slots<Channels>];
    float poleStates[slots<Channels>];
    for (int ch = 0; ch < Channels; ++ch)
    {
        in[ch] = plane (X, ch);
        filtered[ch] = inputPlane (ch);
        levels[ch] = plane (S, ch);
        poleStates[ch] = inputStates[ch];
    }
    float* linked = L.data();
    const auto pole = inputFilter;
    float mix = ramps[sideChainMix].value;
    const float mixStep = ramps[sideChainMix].step;

    for (int m = 0; m < frames; ++m)
    {
        mix += mixStep;
        float keyed[slots<Channels>];
        float level[slots<Channels>];
        float sum = 0.0f;
        for (int ch = 0; ch < Channels; ++ch)
        {
            const float x = in[ch][m];
            const float heard = x + (levels[ch][m] - x) * mix;
            filtered[ch][m] = pole.process (x, poleStates[ch]);
            keyed[ch] = path.filter (heard, ch);
            level[ch] = std::abs (keyed[ch]);
            levels[ch][m] = level[ch];
            sum += level[ch];
        }
        linked[m] = Channels == 1 ? level[0] : 0.5f * sum;
        path.endFrame (keyed, m);
    }

    std::copy_n (poleStates, Channels, inputStates);
    path.finish();
}

// While the user listens, the output moves toward the filtered key, delayed
// by the engine's latency as the dry path is, so it stays in time with
// everything else the host hears. The key's last `latency` frames wait in
// front of its planes for the next sub-block.
void BrevitorEngine::listenToKey (int frames) noexcept
{
    if (! isListening())
        return;

    const float* shares = rampValues (ramps[listenShare], frames, rampWork.data());
    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = plane (Y, ch);
        float* heard = keyPlane (ch);
        const float* delayed = heard - latency;
        for (int m = 0; m < frames; ++m)
            out[m] += (delayed[m] - out[m]) * shares[m];
        std::copy (heard + frames - latency, heard + frames, heard - latency);
    }
}

// Oversampled sample m * os + p lives in phase plane p at frame m. A moving
// Gain ramp is read sample by sample in that order; a steady one was already
// applied by the upsampler as it wrote the planes.
void BrevitorEngine::saturate (Stage& stage, int frames) noexcept
{
    Ramp* r = stageRamps (stage);
    if (r[0].step == 0.0f && r[1].step == 0.0f)
        return;

    const int os = stage.factor;
    const int samples = frames * os;
    float* gains = rampWork.data();
    float* offsets = gains + samples;
    rampValues (r[0], samples, gains);
    rampValues (r[1], samples, offsets);

    for (int ch = 0; ch < channels; ++ch)
        for (int p = 0; p < os; ++p)
        {
            float* a = phasePlane (stage, ch, p);
            for (int m = 0; m < frames; ++m)
                a[m] = outputstage::saturator (a[m], gains[m * os + p], offsets[m * os + p]);
        }
}

// The tilt equaliser on a stage's phase planes. Held at zero tilt it passes
// its input exactly, and only the all-pass state moves on, ready for when the
// amount ramps up. The plain set and a moving coefficient run it sample by
// sample; a steady coefficient lets the frames carry the recursion.
void BrevitorEngine::tiltEq (Stage& stage, int frames) noexcept
{
    const Ramp* r = stageRamps (stage);
    if (simd->serialOrder || r[2].step != 0.0f)
        tiltSerially (stage, frames);
    else
        tiltByFrames (stage, frames, ! (r[3].step == 0.0f && r[3].value == 0.0f));
}

// Sample by sample in time order, every channel in the same step. A sample's
// coefficient and amount are shared by the channels.
void BrevitorEngine::tiltSerially (Stage& stage, int frames) noexcept
{
    Ramp* r = stageRamps (stage);
    const int os = stage.factor;
    const int samples = frames * os;
    const float* coefficients = rampValues (r[2], samples, rampWork.data());
    const float* amounts = rampValues (r[3], samples, rampWork.data() + samples);

    for (int m = 0; m < frames; ++m)
        for (int p = 0; p < os; ++p)
        {
            const int i = m * os + p;
            for (int ch = 0; ch < channels; ++ch)
            {
                float& sample = phasePlane (stage, ch, p)[m];
                sample = outputstage::tilt (sample, coefficients[i], amounts[i], stage.allPass[ch]);
            }
        }
}

namespace
{
// The all-pass's state z' = (1 - a^2) x - a z over one frame of `Factor`
// samples is z' = (-a)^Factor z + the frame's own samples weighted by powers
// of -a: only the first product chains one frame to the next. The frames'
// own parts are summed all at once; the chain runs in double, so the states
// stay within rounding of the serial recursion. From each frame's state the
// frame's samples then run the serial form on their own, all frames at once.
template <int Factor>
struct FrameRecursion
{
    double perFrame = 1.0;
    float weights[static_cast<unsigned> (Factor)];

    explicit FrameRecursion (float coefficient) noexcept
    {
        const double pole = -static_cast<double> (coefficient);
        const double input = 1.0 - static_cast<double> (coefficient) * coefficient;
        for (int p = Factor - 1; p >= 0; --p)
        {
            weights[p] = static_cast<float> (input * perFrame);
            perFrame *= pole;
        }
    }

    // What each frame's own samples add to the state after it.
    void ownParts (const float* const* x, int frames, float* own) const noexcept
    {
        for (int m = 0; m < frames; ++m)
        {
            float sum = weights[0] * x[0][m];
            for (int p = 1; p < Factor; ++p)
                sum += weights[p] * x[p][m];
            own[m] = sum;
        }
    }

    // The state after the last frame, four frames a step.
    double last (const float* own, int frames, double state) const noexcept
    {
        const double perTwo = perFrame * perFrame, perThree = perTwo * perFrame, perFour = perTwo * perTwo;
        int m = 0;
        for (; m + 4 <= frames; m += 4)
            state = perFour * state + (((perThree * own[m] + perTwo * own[m + 1]) + perFrame * own[m + 2]) + own[m + 3]);
        for (; m < frames; ++m)
            state = perFrame * state + own[m];
        return state;
    }

    // The state before every frame, and after the last, two frames a step.
    void every (const float* own, int frames, double state, double* states) const noexcept
    {
        const double perTwo = perFrame * perFrame;
        states[0] = state;
        int m = 0;
        for (; m + 2 <= frames; m += 2)
        {
            states[m + 1] = perFrame * state + own[m];
            state = perTwo * state + (perFrame * own[m] + own[m + 1]);
            states[m + 2] = state;
        }
        if (m < frames)
            states[m + 1] = perFrame * state + own[m];
    }
};

// Every frame from its state on, the serial all-pass and tilt over its samples.
template <int Factor>
void tiltFrames (float* const* x, const double* states, int frames, float a, const float* amounts, float amount) noexcept
{
    for (int m = 0; m < frames; ++m)
    {
        auto z = static_cast<float> (states[m]);
        for (int p = 0; p < Factor; ++p)
        {
            const float g = amounts != nullptr ? amounts[m * Factor + p] : amount;
            x[p][m] = outputstage::tilt (x[p][m], a, g, z);
        }
    }
}

// One channel's planes: the state moves on, and while the tilt is on the
// samples take it.
template <int Factor>
void tiltChannel (float* const* x, float& state, int frames, float a, const float* amounts, float amount, bool tilting,
                  float* own, double* states) noexcept
{
    const FrameRecursion<Factor> recursion (a);
    recursion.ownParts (x, frames, own);
    if (! tilting)
    {
        state = static_cast<float> (recursion.last (own, frames, static_cast<double> (state)));
        return;
    }
    recursion.every (own, frames, static_cast<double> (state), states);
    tiltFrames<Factor> (x, states, frames, a, amounts, amount);
    state = static_cast<float> (states[frames]);
}
} // namespace

void BrevitorEngine::tiltByFrames (Stage& stage, int frames, bool tilting) noexcept
{
    Ramp* r = stageRamps (stage);
    const int os = stage.factor;
    const float a = r[2].value;
    const float amount = r[3].value + r[3].step;
    const float* amounts = tilting && r[3].step != 0.0f ? rampValues (r[3], frames * os, rampWork.data()) : nullptr;
    float* own = rampWork.data() + frames * os;
    double* states = allPassWork.data();

    for (int ch = 0; ch < channels; ++ch)
    {
        float* x[maxOversampling];
        for (int p = 0; p < os; ++p)
            x[p] = phasePlane (stage, ch, p);
        if (os == 4)
            tiltChannel<4> (x, stage.allPass[ch], frames, a, amounts, amount, tilting, own, states);
        else if (os == 2)
            tiltChannel<2> (x, stage.allPass[ch], frames, a, amounts, amount, tilting, own, states);
        else
            tiltChannel<1> (x, stage.allPass[ch], frames, a, amounts, amount, tilting, own, states);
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
    const float* amplitudes = rampValues (ramps[floorAmp], frames, rampWork.data());
    // The wet path's share of the output: the In crossfade times the Mix.
    float* k = rampWork.data() + frames;
    rampValues (ramps[crossfade], frames, k);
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
