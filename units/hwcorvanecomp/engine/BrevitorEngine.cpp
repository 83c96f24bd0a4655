#include "BrevitorEngine.h"
#include "BrevitorKernels.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx
{

namespace
{
// Ramps take about 50 ms: fast enough to follow a knob, slow enough not to click.
constexpr float smoothingSeconds = 0.05f;

// Slot 17 spreads the four banks over 0..1: 0, 1/3, 2/3, 1.
int bankFor (float value) noexcept
{
    const float position = value * 3.0f + 0.5f;
    if (position >= 3.0f)
        return 3;
    return position >= 1.0f ? static_cast<int> (position) : 0;
}

// Values that the output stage consumes once per oversampled sample; their
// ramps step by 1/factor so they still arrive after one period.
bool isOversampled (int which) noexcept
{
    return which == BrevitorEngine::drive || which == BrevitorEngine::satOffset
        || which == BrevitorEngine::apCoef || which == BrevitorEngine::tilt;
}

// The smoothing period: about 50 ms of frames, adjusted so that segment
// boundaries fall on block boundaries when the host sends full blocks.
int smoothingPeriodFor (float rate, int blockFrames) noexcept
{
    const float framesRounded = rate * smoothingSeconds + 0.5f;
    const int e = framesRounded >= 1.0f ? static_cast<int> (framesRounded) : 0;
    const int c = blockFrames;

    if (e <= 0)
        return c;
    if (c <= e)
        return (e + c - 1) / c * c;     // whole blocks, at least 50 ms
    if (c < 3)
        return e;

    // A block longer than 50 ms: the shortest of its descending divisors
    // c/2, c/3, ... that is still at least 50 ms.
    int p = c;
    for (int j = 2; j < c; ++j)
    {
        if (c % j != 0)
            continue;
        if (c / j < e)
            return p;
        p = c / j;
    }
    return e;
}

// A factor change crossfades from one stage to the other over 10 ms, as the
// host bypass does.
constexpr double factorFadeSeconds = 0.01;

// The incoming stage runs unheard until its all-pass has forgotten the
// silence it started from: its state then errs by less than 1e-7 of what it
// carries, which the tilt can only shrink.
constexpr double allPassForgets = 1e-7;

// Planes are padded to whole runs of the widest kernel.
int paddedFrames (int frames) noexcept
{
    return (std::max (frames, 1) + kernels::planeRun - 1) / kernels::planeRun * kernels::planeRun;
}

// Denormal arithmetic is slow on x86 and inaudible; flush results and inputs
// to zero for the duration of one call and restore the caller's mode after.
class ScopedFlushToZero
{
public:
    ScopedFlushToZero() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | flushToZero | denormalsAreZero); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    static constexpr unsigned int flushToZero = 0x8000;      // MXCSR FTZ bit
    static constexpr unsigned int denormalsAreZero = 0x0040; // MXCSR DAZ bit
    unsigned int saved;
};
} // namespace

//==============================================================================
BrevitorEngine::BrevitorEngine (uint32_t noiseSeed)
    : seed (noiseSeed),
      simd (&kernels::widest())
{
    assignRampRates();
    std::fill (std::begin (lastGains), std::end (lastGains), 1.0f);
}

void BrevitorEngine::prepare (double newSampleRate, int newMaxBlock, int numChannels)
{
    channels = std::clamp (numChannels, 1, maxChannels);
    maxBlock = std::max (newMaxBlock, 1);
    setRate (newSampleRate);
    designStatic();
    sizeWork();
    reset();
}

// Time constants use the rate at float precision, as it is stored.
void BrevitorEngine::setRate (double newSampleRate) noexcept
{
    sampleRateF = static_cast<float> (newSampleRate);
    sampleRate = static_cast<double> (sampleRateF);

    factorOfRate = sampleRate < 50000.0 ? 4 : (sampleRate < 100000.0 ? 2 : 1);
    fadeLength = std::max (1, static_cast<int> (std::lround (factorFadeSeconds * sampleRate)));

    period = smoothingPeriodFor (sampleRateF, maxBlock);
    periodInv = 1.0f / static_cast<float> (period);
}

//==============================================================================
void BrevitorEngine::reset()
{
    wantedFactor = factorWanted();
    clearSignalMemory();
    noiseState = seed | 1u;
    segmentCounter = 0;
    runAllLaws();
    settleRamps();
    key.reset();   // the chosen key filter from the start, not a change to it
}

void BrevitorEngine::hostReset() noexcept
{
    clearSignalMemory();
    segmentCounter = 0;
    settleRamps();
}

void BrevitorEngine::clearDetectors() noexcept
{
    detectors = DetectorState {};
}

// With the wet path starting from silence, a factor change has nothing to
// fade: the wanted factor takes over at once.
void BrevitorEngine::clearWetMemory() noexcept
{
    resting = false;
    key.reset();
    std::fill (std::begin (inputStates), std::end (inputStates), 0.0f);
    clearDetectors();
    std::fill (F.begin(), F.end(), 0.0f);
    for (auto& stage : stages)
    {
        std::fill (stage.A.begin(), stage.A.end(), 0.0f);
        std::fill (std::begin (stage.allPass), std::end (stage.allPass), 0.0f);
    }
    changingFactor = false;
    if (live().factor != wantedFactor || live().design == nullptr)
        useFactor (live(), wantedFactor);
}

void BrevitorEngine::clearSignalMemory() noexcept
{
    clearWetMemory();
    for (auto& ring : dryRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    dryPos = 0;
    std::fill (std::begin (lastGains), std::end (lastGains), 1.0f);
}

//==============================================================================
void BrevitorEngine::runAllLaws() noexcept
{
    // The bank and hold slots have no law; runLaw passes over them.
    for (int slot = 0; slot < numSlots; ++slot)
        runLaw (slot);
}

void BrevitorEngine::setParam (int slot, double value) noexcept
{
    if (slot < 0 || slot >= numSlots)
        return;

    const auto v = static_cast<float> (value);

    if (slot == holdSlot)
    {
        hold = v >= 0.5f;
        runLaw (inSlot);
        return;
    }

    if (slot == bankSlot)
    {
        const int newBank = bankFor (v);
        if (newBank != bank)
        {
            bank = newBank;
            runAllLaws();
        }
        return;
    }

    // The port hands over every value in every block; a slot that already
    // holds the value would run its law only to set the same targets again.
    // Whatever else a law reads changes only in prepare(), which reruns them all.
    if (slotIsSet[bank][slot] && slotValues[bank][slot] == v)
        return;

    slotValues[bank][slot] = v;
    slotIsSet[bank][slot] = true;
    runLaw (slot);
}

//==============================================================================
void BrevitorEngine::assignRampRates() noexcept
{
    for (int i = 0; i < numSmoothed; ++i)
        ramps[i].rate = isOversampled (i) ? 1.0f / static_cast<float> (oversampling) : 1.0f;
}

void BrevitorEngine::settleRamps() noexcept
{
    for (auto& r : ramps)
    {
        r.value = r.target;
        r.end = r.target;
        r.step = 0.0f;
    }
}

// Every value restarts from where its last segment ended, so rounding in the
// per-sample accumulation never carries over from one segment to the next.
// A distance that is not finite (Auto Fast's edge is infinite at attack dial
// 0) cannot be ramped: the value holds for the segment and lands on its target
// at the next boundary, instead of turning into NaN on the way.
void BrevitorEngine::startSegment() noexcept
{
    const auto start = [this] (Ramp& r)
    {
        const float from = r.end;
        const float step = r.rate * (r.target - from) * periodInv;
        r.value = from;
        r.end = r.target;
        r.step = std::isfinite (step) ? step : 0.0f;
    };
    for (auto& r : ramps)
        start (r);
    if (isChangingFactor())
    {
        followLiveTargets();
        for (auto& r : incomingRamps)
            start (r);
    }
    segmentCounter = 0;
}

// A sub-block never crosses a segment boundary, so every ramp moves straight
// from its segment start to its segment end whatever the host's block sizes.
int BrevitorEngine::smootherTick (int framesLeft) noexcept
{
    if (segmentCounter >= period)
        startSegment();

    const int frames = std::min (framesLeft, period - segmentCounter);
    segmentCounter += frames;
    return frames;
}

// The values a ramp takes over the next `count` samples of its own rate, each
// after its increment, as every loop that reads a smoothed value sees them.
const float* BrevitorEngine::rampValues (Ramp& r, int count, float* scratch) noexcept
{
    if (r.step == 0.0f)
    {
        std::fill_n (scratch, count, r.value);
        return scratch;
    }

    float v = r.value;
    for (int i = 0; i < count; ++i)
    {
        v += r.step;
        scratch[i] = v;
    }
    r.value = v;
    return scratch;
}

// Multiplies values by the Mix ramp's values over the next `count` frames,
// advancing it as rampValues does. At a steady 100 % nothing changes, so the
// output stays exactly what the unit gave before it had a Mix control.
void BrevitorEngine::scaleByMix (float* values, int count) noexcept
{
    auto& r = ramps[wetShare];
    if (r.step == 0.0f)
    {
        if (r.value != 1.0f)
            for (int i = 0; i < count; ++i)
                values[i] *= r.value;
        return;
    }

    float v = r.value;
    for (int i = 0; i < count; ++i)
    {
        v += r.step;
        values[i] *= v;
    }
    r.value = v;
}

bool BrevitorEngine::isListening() const noexcept
{
    const auto& share = ramps[listenShare];
    return share.target != 0.0f || share.value != 0.0f || share.step != 0.0f;
}

bool BrevitorEngine::isFullyOut() const noexcept
{
    const auto& k = ramps[crossfade];
    return k.value < 0.5f && k.step == 0.0f;
}

//==============================================================================
// Every plane holds the largest block; the filtered input and the phase
// planes also hold the filters' history in front of it.
void BrevitorEngine::sizeWork()
{
    frameStride = paddedFrames (maxBlock);
    const auto frames = static_cast<size_t> (frameStride);
    const auto planes = static_cast<size_t> (channels) * frames;
    const auto historyPlanes = static_cast<size_t> (channels) * static_cast<size_t> (planeLength());

    for (auto* buffer : { &X, &S, &Y, &W, &fadingWet })
        buffer->resize (planes);
    L.resize (frames);
    F.resize (historyPlanes);
    K.assign (historyPlanes, 0.0f);
    for (auto& stage : stages)
        stage.A.resize (historyPlanes * static_cast<size_t> (factorOfRate));
    rampWork.resize (2 * frames * static_cast<size_t> (factorOfRate));
    allPassWork.resize (frames + 1);
}

void BrevitorEngine::process (const float* const* in, float* const* out, int n, const float* const* sideChain)
{
    if (n <= 0)
        return;

    const ScopedFlushToZero flushToZero;

    // Sub-blocks also stop at maxBlock, so an oversized block cannot outgrow the work memory.
    for (int done = 0; done < n;)
    {
        const int frames = smootherTick (std::min (n - done, maxBlock));
        readInput (in, sideChain, done, frames);
        core (frames);
        writeOutput (out, done, frames);
        done += frames;
    }
}

void BrevitorEngine::readInput (const float* const* in, const float* const* sideChain, int offset, int frames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        std::copy_n (in[ch] + offset, frames, plane (X, ch));
        if (sideChain == nullptr)
            std::fill_n (plane (S, ch), frames, 0.0f);
        else
            std::copy_n (sideChain[ch] + offset, frames, plane (S, ch));
    }
}

void BrevitorEngine::writeOutput (float* const* out, int offset, int frames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        std::copy_n (plane (Y, ch), frames, out[ch] + offset);
}

//==============================================================================
// One sub-block: X (input) and S (side chain) in, Y (output) out.
void BrevitorEngine::core (int frames) noexcept
{
    delayDry (frames);

    // Listening keeps the detector running even out of circuit: the key is
    // what the user wants to hear, and the meters show what it would do.
    if (isFullyOut() && ! isListening())
    {
        clearDetectors();
        return;
    }

    followWantedFactor();
    const bool silent = isSilent (frames);
    if (resting && silent && ! isChangingFactor() && areUpstreamRampsSteady())
    {
        restWetPath (frames);
        return;
    }

    float allPassBefore[maxChannels];
    std::copy_n (live().allPass, channels, allPassBefore);

    filterInputs (frames);      // F = input low-pass (X); S, L = the detector's levels
    detect (frames);            // S: one linear gain per frame and channel
    runStage (live(), plane (W, 0), frames);
    if (isChangingFactor())
        runIncoming (frames);
    keepFilterHistory (frames);
    resting = silent && ! isChangingFactor() && areUpstreamRampsSteady() && wetPathRests (frames, allPassBefore);
    for (int ch = 0; resting && ch < channels; ++ch)
        restingWet[ch] = plane (W, ch)[frames - 1];
    finishWet (frames);         // Y = Y + (W * S + noise - Y) * crossfade * mix
    listenToKey (frames);       // Y = Y + (delayed key - Y) * listen
}

// One stage from the filtered input to its wet signal, with its history
// kept for the next sub-block.
void BrevitorEngine::runStage (Stage& stage, float* wet, int frames) noexcept
{
    upsample (stage, frames);   // A = F at the stage's rate, through a steady saturator
    saturate (stage, frames);   // a moving one
    tiltEq (stage, frames);
    decimate (stage, wet, frames);
    keepStageHistory (stage, frames);
}

//==============================================================================
// The user's choice, 0 Off, 0.5 x2 and 1 x4, limited by what the rate gives;
// a value that is not a number keeps the unit's own x4.
int BrevitorEngine::factorWanted() const noexcept
{
    const float choice = slotValue (oversamplingSlot);
    const int chosen = std::isnan (choice) ? maxOversampling : (choice < 0.25f ? 1 : (choice < 0.75f ? 2 : 4));
    return std::min (chosen, factorOfRate);
}

void BrevitorEngine::oversamplingLaw() noexcept
{
    wantedFactor = factorWanted();
}

// A stage takes a factor's filters; on the live stage the values it reads per
// oversampled sample keep their place in the ramp but step at the new rate,
// and the all-pass takes the coefficient of the same turnover there.
void BrevitorEngine::useFactor (Stage& stage, int factor) noexcept
{
    const int from = stage.factor;
    stage.factor = factor;
    stage.design = &designs[factor == 4 ? 2 : factor - 1];
    if (&stage != &live())
        return;

    oversampling = factor;
    for (int i = drive; i <= tilt; ++i)
    {
        ramps[i].rate = 1.0f / static_cast<float> (factor);
        ramps[i].step *= static_cast<float> (from) / static_cast<float> (factor);
    }
    auto& coefficient = ramps[apCoef];
    coefficient.target = allPassTarget (factor);
    coefficient.value = coefficient.end = coefficient.target;
    coefficient.step = 0.0f;
}

// Out of circuit the wet path is silent, so the factor changes at once.
void BrevitorEngine::followWantedFactor() noexcept
{
    if (isChangingFactor() || wantedFactor == live().factor)
        return;
    startIncoming();
}

// The incoming stage starts with silent memory and the live stage's values
// at its own rate. It runs unheard for the decimator's span and for as long
// as its all-pass needs to forget that silence, then fades in.
void BrevitorEngine::startIncoming() noexcept
{
    Stage& next = incoming();
    useFactor (next, wantedFactor);
    std::fill (next.A.begin(), next.A.end(), 0.0f);
    std::fill (std::begin (next.allPass), std::end (next.allPass), 0.0f);

    const float perSample = static_cast<float> (oversampling) / static_cast<float> (wantedFactor);
    for (int i = 0; i < stageRampCount; ++i)
    {
        incomingRamps[i] = ramps[drive + i];
        incomingRamps[i].rate = 1.0f / static_cast<float> (wantedFactor);
        incomingRamps[i].step *= perSample;
    }
    auto& coefficient = incomingRamps[apCoef - drive];
    coefficient.target = coefficient.value = coefficient.end = allPassTarget (wantedFactor);
    coefficient.step = 0.0f;

    const double pole = std::abs (static_cast<double> (coefficient.value));
    const double forgetSamples = pole > 0.0 ? std::log (allPassForgets) / std::log (pole) : 0.0;
    const double longest = sampleRate * wantedFactor;   // a second is far beyond any turnover's need
    incomingFrames = latency + static_cast<int> (std::ceil (std::min (forgetSamples, longest) / wantedFactor));
    fadePosition = 0;
    changingFactor = true;
}

// The incoming stage's wet signal, heard from the end of its run-in on along
// a linear fade; when the fade is done it is the live stage.
void BrevitorEngine::runIncoming (int frames) noexcept
{
    float* fading = fadingWet.data();
    runStage (incoming(), fading, frames);
    if (incomingFrames > 0)
    {
        incomingFrames = std::max (0, incomingFrames - frames);
        return;
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* wet = plane (W, ch);
        const float* next = fading + ch * frameStride;
        for (int m = 0; m < frames; ++m)
        {
            const int done = fadePosition + m + 1;
            wet[m] = done >= fadeLength ? next[m]
                                        : wet[m] + (next[m] - wet[m]) * (static_cast<float> (done) / static_cast<float> (fadeLength));
        }
    }
    fadePosition += frames;
    if (fadePosition >= fadeLength)
        finishFactorChange();
}

// The Gain and the EQ amount set the live ramps' targets; the incoming stage
// heads for the same ones. Its all-pass coefficient has a target of its own.
void BrevitorEngine::followLiveTargets() noexcept
{
    for (int i = drive; i <= tilt; ++i)
        if (i != apCoef)
            incomingRamps[i - drive].target = ramps[i].target;
}

void BrevitorEngine::finishFactorChange() noexcept
{
    followLiveTargets();
    liveStage = 1 - liveStage;
    oversampling = live().factor;
    std::copy_n (incomingRamps, stageRampCount, ramps + drive);
    changingFactor = false;
}

// Zero or minus zero everywhere: the bits below the sign, gathered without a
// branch so the loop runs on whole vectors.
bool BrevitorEngine::isSilent (int frames) const noexcept
{
    uint32_t bits = 0;
    for (const auto* buffer : { &X, &S })
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* samples = buffer->data() + ch * frameStride;
            for (int m = 0; m < frames; ++m)
            {
                uint32_t sample;
                std::memcpy (&sample, samples + m, sizeof sample);
                bits |= sample << 1u;
            }
        }
    return bits == 0;
}

// The noise floor and the crossfade come after the wet signal and may move.
bool BrevitorEngine::areUpstreamRampsSteady() const noexcept
{
    for (int i = 0; i < numSmoothed; ++i)
        if (i != crossfade && i != floorAmp && ! isSteady (static_cast<Smoothed> (i)))
            return false;
    return true;
}

// After a silent sub-block with steady ramps, the next silent one repeats it
// exactly when: both first-order filters hold zero, so the filtered input is
// zero; the filters' history holds zeros in front of the upsampler and, in
// front of the decimator, one value per phase plane, which the upsampler's
// zeros through the steady saturator and tilt EQ give again; the all-pass
// ended where it began; and the detector sits at its rest with no charge.
bool BrevitorEngine::wetPathRests (int frames, const float* allPassBefore) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        if (inputStates[ch] != 0.0f || live().allPass[ch] != allPassBefore[ch])
            return false;
    if (! key.rests (channels) || ! detectorRestsInSilence())
        return false;

    // Each of the last `latency` oversampled frames read `latency` filtered
    // frames before it; all of them must be zero, so the sub-block must be
    // long enough to show them.
    if (frames < latency)
        return false;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* filtered = inputPlane (ch) + frames - 2 * latency;
        if (std::any_of (filtered, filtered + 2 * latency, [] (float x) { return x != 0.0f; }))
            return false;
        for (int p = 0; p < oversampling; ++p)
        {
            const float* history = phasePlane (live(), ch, p) + frames - latency;
            if (std::any_of (history, history + latency, [first = history[0]] (float x) { return x != first; }))
                return false;
        }
    }
    return true;
}

// A resting sub-block: the wet signal and the gains the full path would
// compute again, then the noise floor and the crossfade as always.
void BrevitorEngine::restWetPath (int frames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        std::fill_n (plane (W, ch), frames, restingWet[ch]);
        std::fill_n (plane (S, ch), frames, lastGains[ch]);
    }
    finishWet (frames);
}

// The dry signal waits in a 32-frame ring so that it lines up with the wet
// path's filter delay, in and out of circuit alike. It moves in runs up to the
// ring's end, each read out before it is overwritten.
void BrevitorEngine::delayDry (int frames) noexcept
{
    for (int done = 0; done < frames;)
    {
        const int run = std::min (frames - done, latency - dryPos);
        for (int ch = 0; ch < channels; ++ch)
        {
            float* ring = dryRing[ch] + dryPos;
            std::copy_n (ring, run, plane (Y, ch) + done);
            std::copy_n (plane (X, ch) + done, run, ring);
        }
        done += run;
        dryPos = (dryPos + run) % latency;
    }
}

//==============================================================================
float gainReductionDb (const BrevitorEngine& engine)
{
    if (engine.isFullyOut())
        return 0.0f;

    float smallest = 1.0f;
    for (int ch = 0; ch < engine.channelCount(); ++ch)
        smallest = std::min (smallest, engine.lastGain (ch));

    // 1e-6 is -120 dB, the deepest reading a meter shows.
    return smallest > 1e-6f ? 20.0f * std::log10 (smallest) : -120.0f;
}

} // namespace qx
