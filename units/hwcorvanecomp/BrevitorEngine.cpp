#include "BrevitorEngine.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace qx
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Highest oversampling factor, used by the work-memory reservation.
constexpr int maxOversampling = 4;

// Ramps take about 50 ms: fast enough to follow a knob, slow enough not to click.
constexpr float smoothingSeconds = 0.05f;

// Slots 0..16 are driven by laws; 17 and 18 are the bank and hold switches.
constexpr int numLawSlots = BrevitorEngine::bankSlot;

// Knob positions the laws use for a slot never set in the bank in use. The
// unit powers up with noise floor, link and In on and every other switch off;
// the ratio's default is dial 4 (4/11 as stored in a float).
constexpr float slotDefaults[numLawSlots] = {
    1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.3636363744735718f,
    0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f
};

// A switch slot is on when its value rounds to 1 or more; NaN reads as off.
bool switchedOn (float value) noexcept
{
    return value + 0.5f >= 1.0f;
}

// Slot 17 spreads the four banks over 0..1: 0, 1/3, 2/3, 1.
int bankFor (float value) noexcept
{
    const float position = value * 3.0f + 0.5f;
    if (position >= 3.0f)
        return 3;
    return position >= 1.0f ? static_cast<int> (position) : 0;
}

// Values that the output stage consumes once per oversampled sample; their
// ramps step by 1/oversampling so they still arrive after one period.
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

// The oversampling filters reject images and aliases by 72 dB.
constexpr double stopbandRipple = 0.00025118864315095795;

// The top of the audible band, kept inside the filters' passband wherever the
// rate leaves room for it.
constexpr double audibleLimitHz = 20000.0;

// Zeroth-order modified Bessel function of the first kind, by its power series.
double besselI0 (double x) noexcept
{
    const double quarterSquare = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;

    for (int k = 1; term >= 1e-14 * sum; ++k)
    {
        term *= quarterSquare / (static_cast<double> (k) * k);
        sum += term;
    }
    return sum;
}

double sinc (double t) noexcept
{
    return std::abs (t) <= 1e-14 ? 1.0 : std::sin (t) / t;
}

// Kaiser-windowed sinc low-pass with order + 1 taps centred on order/2; the
// cutoff is in radians per sample.
std::vector<double> kaiserLowPass (int order, double cutoff, double beta)
{
    std::vector<double> taps (static_cast<size_t> (order + 1));
    const double centre = 0.5 * order;
    const double windowScale = 1.0 / besselI0 (beta);

    for (int i = 0; i <= order; ++i)
    {
        const double u = 2.0 * i / order - 1.0;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - u * u))) * windowScale;
        taps[static_cast<size_t> (i)] = sinc (cutoff * (i - centre)) * (cutoff / pi) * window;
    }
    return taps;
}

float dot (const float* a, const float* b, int n) noexcept
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Writes a sample into a ring that is stored twice in a row, moving the
// position backwards so that ring + position is the newest-first window.
void pushNewestFirst (float* ring, int length, int position, float sample) noexcept
{
    ring[position] = sample;
    ring[position + length] = sample;
}

int stepBack (int position, int length) noexcept
{
    return (position == 0 ? length : position) - 1;
}

void grow (std::vector<float>& buffer, size_t size)
{
    if (buffer.size() < size)
        buffer.resize (size);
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

double kaiserBeta (double attenuationDb) noexcept
{
    if (attenuationDb < 21.0)
        return 0.0;
    if (attenuationDb < 50.0)
        return 0.5842 * std::pow (attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0);
    return 0.1102 * (attenuationDb - 8.7);
}

//==============================================================================
BrevitorEngine::BrevitorEngine()
{
    assignRampRates();
    std::fill (std::begin (lastGains), std::end (lastGains), 1.0f);
}

void BrevitorEngine::setChannels (int numChannels) noexcept
{
    channels = std::clamp (numChannels, 1, maxChannels);
}

void BrevitorEngine::setMaxBlock (int newMaxBlock) noexcept
{
    maxBlock = std::max (newMaxBlock, 1);
}

void BrevitorEngine::setRate (double newSampleRate) noexcept
{
    // Time constants use the rate at float precision, as it is stored.
    sampleRateF = static_cast<float> (newSampleRate);
    sampleRate = static_cast<double> (sampleRateF);

    oversampling = sampleRate < 50000.0 ? 4 : (sampleRate < 100000.0 ? 2 : 1);
    assignRampRates();

    period = smoothingPeriodFor (sampleRateF, maxBlock);
    periodInv = 1.0f / static_cast<float> (period);
}

void BrevitorEngine::reconfigure (double newSampleRate, int newMaxBlock)
{
    setMaxBlock (newMaxBlock);
    setRate (newSampleRate);
    designStatic();
    reset();
}

//==============================================================================
// Both oversampling filters are the same Kaiser low-pass of order
// N = 32 * oversampling. Each delays by N/2 oversampled samples, 16 base frames,
// so up and down together make the engine's 32-frame latency.
void BrevitorEngine::designStatic()
{
    const int order = latency * oversampling;
    const double attenuationDb = -20.0 * std::log10 (stopbandRipple);
    const double beta = kaiserBeta (attenuationDb);

    // Kaiser's order estimate N = (A - 7.95) / (2.285 * transition) solved for
    // half the transition width, in radians per oversampled sample.
    const double halfTransition = (attenuationDb - 7.95) / (4.57 * order);

    // Passband edge at 20 kHz, unless the stopband would then start above
    // f - 20 kHz, from where images fold back into the audible band. The
    // stopband never starts below the base Nyquist frequency, so high rates
    // keep their whole band.
    const double radiansPerHz = 2.0 * pi / (sampleRate * oversampling);
    const double imageSafe = (sampleRate - audibleLimitHz) * radiansPerHz - halfTransition;
    const double audibleOpen = audibleLimitHz * radiansPerHz + halfTransition;
    const double cutoff = std::max (std::min (imageSafe, audibleOpen), pi / oversampling - halfTransition);

    const auto prototype = kaiserLowPass (order, cutoff, beta);

    downTaps.assign (prototype.begin(), prototype.end());

    // The interpolator restores the energy lost to zero stuffing with a gain of
    // `oversampling`. Phase a computes output sample a of each input frame,
    // which delays the interpolator by oversampling - 1 samples.
    upTaps.assign (static_cast<size_t> (oversampling * upsamplerTapsPerPhase), 0.0f);
    for (int phase = 0; phase < oversampling; ++phase)
    {
        for (int k = 0; k < upsamplerTapsPerPhase; ++k)
        {
            const int i = k * oversampling - (oversampling - 1 - phase);
            if (i >= 0 && i <= order)
                upTaps[static_cast<size_t> (phase * upsamplerTapsPerPhase + k)]
                    = static_cast<float> (prototype[static_cast<size_t> (i)] * oversampling);
        }
    }
}

//==============================================================================
void BrevitorEngine::reset()
{
    upHistory.assign (static_cast<size_t> (2 * upsamplerTapsPerPhase * maxChannels), 0.0f);
    downHistory.assign (static_cast<size_t> (2 * decimatorLength() * maxChannels), 0.0f);
    clearSignalMemory();
    noiseState = seed | 1u;
    segmentCounter = 0;

    for (int slot = 0; slot < numLawSlots; ++slot)
        runLaw (slot);

    settleRamps();
}

void BrevitorEngine::hostReset() noexcept
{
    clearSignalMemory();
    segmentCounter = 0;
    settleRamps();
}

void BrevitorEngine::clearDetectors() noexcept
{
    std::fill (std::begin (detectors), std::end (detectors), DetectorState {});
}

void BrevitorEngine::clearWetMemory() noexcept
{
    std::fill (std::begin (filterStates), std::end (filterStates), ChannelFilterState {});
    clearDetectors();
    std::fill (upHistory.begin(), upHistory.end(), 0.0f);
    std::fill (downHistory.begin(), downHistory.end(), 0.0f);
    upPos = 0;
    downPos = 0;
}

void BrevitorEngine::clearSignalMemory() noexcept
{
    clearWetMemory();
    std::fill (std::begin (dryRing), std::end (dryRing), 0.0f);
    dryPos = 0;
    std::fill (std::begin (lastGains), std::end (lastGains), 1.0f);
}

//==============================================================================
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
            for (int s = 0; s < numLawSlots; ++s)
                runLaw (s);
        }
        return;
    }

    slotValues[bank][slot] = v;
    slotIsSet[bank][slot] = true;
    runLaw (slot);
}

float BrevitorEngine::slotValue (int slot) const noexcept
{
    return slotIsSet[bank][slot] ? slotValues[bank][slot] : slotDefaults[slot];
}

void BrevitorEngine::runLaw (int slot) noexcept
{
    // The detector's and the output stage's laws set their targets here, from
    // slotValue(); until they are built only the In crossfade has a law.
    if (slot == inSlot)
        crossfadeLaw();
}

// In, and the hold flag, fade the wet path in and out over one segment. When
// the wet path comes back after it stopped, it starts from silence rather than
// from the stale filter and detector memory it left with. A switch flicked off
// and on again before the fade-out finished keeps the memory: the wet path was
// still running and audible, and clearing it would drop the sound out.
void BrevitorEngine::crossfadeLaw() noexcept
{
    if (! switchedOn (slotValue (inSlot)))
    {
        setTarget (crossfade, 0.0f);
        wasOut = true;
        return;
    }

    setTarget (crossfade, hold ? 0.0f : 1.0f);
    if (wasOut && ! hold && isFullyOut())
        clearWetMemory();
    wasOut = hold;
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
void BrevitorEngine::startSegment() noexcept
{
    for (auto& r : ramps)
    {
        const float from = r.end;
        r.value = from;
        r.end = r.target;
        r.step = r.rate * (r.target - from) * periodInv;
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

bool BrevitorEngine::isFullyOut() const noexcept
{
    const auto& k = ramps[crossfade];
    return k.value < 0.5f && k.step == 0.0f;
}

//==============================================================================
void BrevitorEngine::reserveWork (int maxBlockFrames)
{
    const auto frames = static_cast<size_t> (std::max (maxBlockFrames, 1));
    const auto interleaved = static_cast<size_t> (maxChannels) * frames;

    for (auto* buffer : { &X, &S, &Y, &F, &W })
        buffer->reserve (interleaved);
    L.reserve (frames);
    A.reserve (interleaved * maxOversampling);
    B.reserve (interleaved * maxOversampling);
}

// Buffers only grow, and within the capacity reserveWork() set aside.
void BrevitorEngine::sizeWork (int frames)
{
    const auto interleaved = static_cast<size_t> (channels) * static_cast<size_t> (frames);
    const auto oversampled = interleaved * static_cast<size_t> (oversampling);

    for (auto* buffer : { &X, &S, &Y, &F, &W })
        grow (*buffer, interleaved);
    grow (L, static_cast<size_t> (frames));
    grow (A, oversampled);
    grow (B, oversampled);
}

void BrevitorEngine::process (const float* const* in, float* const* out, int n, const float* const* sideChain)
{
    if (n <= 0)
        return;

    const ScopedFlushToZero flushToZero;
    sizeWork (std::min (n, maxBlock));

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
    const int numChannels = channels;
    float* x = X.data();
    float* s = S.data();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = in[ch] + offset;
        for (int f = 0; f < frames; ++f)
            x[f * numChannels + ch] = src[f];
    }

    if (sideChain == nullptr)
    {
        std::fill_n (s, numChannels * frames, 0.0f);
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = sideChain[ch] + offset;
        for (int f = 0; f < frames; ++f)
            s[f * numChannels + ch] = src[f];
    }
}

void BrevitorEngine::writeOutput (float* const* out, int offset, int frames) const noexcept
{
    const int numChannels = channels;
    const float* y = Y.data();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* dst = out[ch] + offset;
        for (int f = 0; f < frames; ++f)
            dst[f] = y[f * numChannels + ch];
    }
}

//==============================================================================
// One sub-block: X (input) and S (side chain) in, Y (output) out.
void BrevitorEngine::core (int frames) noexcept
{
    delayDry (frames);

    if (isFullyOut())
    {
        clearDetectors();
        return;
    }

    detector (frames);          // S: one linear gain per frame and channel, base rate
    inputLowPass (frames);      // F = input low-pass (X)
    upsample (frames);          // A = F at the oversampled rate
    saturate (frames);
    tiltEq (frames);
    decimate (frames);          // W = A back at the base rate
    applyGains (frames);        // W *= S
    addNoiseFloor (frames);
    mixDryAndWet (frames);      // Y = Y + (W - Y) * crossfade
}

// The dry signal waits in a 32-frame ring so that it lines up with the wet
// path's filter delay, in and out of circuit alike.
void BrevitorEngine::delayDry (int frames) noexcept
{
    const int numChannels = channels;
    const float* x = X.data();
    float* y = Y.data();

    for (int f = 0; f < frames; ++f)
    {
        float* slot = dryRing + dryPos * maxChannels;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            y[f * numChannels + ch] = slot[ch];
            slot[ch] = x[f * numChannels + ch];
        }
        dryPos = dryPos + 1 == latency ? 0 : dryPos + 1;
    }
}

// Side-chain mix, detector cells, link and GR limit belong here and turn S into
// one linear gain per frame and channel. The detector is not built yet, so
// every frame keeps unity gain.
void BrevitorEngine::detector (int frames) noexcept
{
    std::fill_n (S.data(), channels * frames, 1.0f);
}

// The 33 kHz input pole is not built yet; F passes X through unchanged.
void BrevitorEngine::inputLowPass (int frames) noexcept
{
    std::copy_n (X.data(), channels * frames, F.data());
}

// The Gain control's saturating stage acts in place on A here; it is not built
// yet, so A passes unchanged.
void BrevitorEngine::saturate (int) noexcept
{
}

// The tilt equaliser (all-pass into B, then A -= tilt * B) acts here; it is not
// built yet, so A passes unchanged.
void BrevitorEngine::tiltEq (int) noexcept
{
}

// The -96 dB noise floor is added to W here; it is not built yet.
void BrevitorEngine::addNoiseFloor (int) noexcept
{
}

// Polyphase interpolation: each base frame yields `oversampling` samples, each
// from the 33 taps of its phase that meet non-zero (unstuffed) input.
void BrevitorEngine::upsample (int frames) noexcept
{
    const int numChannels = channels;
    const int length = upsamplerTapsPerPhase;
    const float* f = F.data();
    float* a = A.data();

    for (int m = 0; m < frames; ++m)
    {
        upPos = stepBack (upPos, length);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* ring = upHistory.data() + ch * 2 * length;
            pushNewestFirst (ring, length, upPos, f[m * numChannels + ch]);
            const float* window = ring + upPos;

            for (int phase = 0; phase < oversampling; ++phase)
                a[(m * oversampling + phase) * numChannels + ch] = dot (upTaps.data() + phase * length, window, length);
        }
    }
}

// Decimation: the anti-alias filter is evaluated only at the kept samples, the
// last oversampled sample of each base frame.
void BrevitorEngine::decimate (int frames) noexcept
{
    const int numChannels = channels;
    const int length = decimatorLength();
    const float* a = A.data();
    float* w = W.data();

    for (int m = 0; m < frames; ++m)
    {
        for (int phase = 0; phase < oversampling; ++phase)
        {
            downPos = stepBack (downPos, length);
            const float* sample = a + (m * oversampling + phase) * numChannels;
            for (int ch = 0; ch < numChannels; ++ch)
                pushNewestFirst (downHistory.data() + ch * 2 * length, length, downPos, sample[ch]);
        }

        for (int ch = 0; ch < numChannels; ++ch)
            w[m * numChannels + ch] = dot (downTaps.data(), downHistory.data() + ch * 2 * length + downPos, length);
    }
}

// The compressor's gain acts after the output stage, so Gain and EQ never
// change what the detector hears. The last frame's gains feed the reading.
void BrevitorEngine::applyGains (int frames) noexcept
{
    const int numChannels = channels;
    const int count = numChannels * frames;
    const float* gains = S.data();
    float* w = W.data();

    for (int i = 0; i < count; ++i)
        w[i] *= gains[i];

    std::copy_n (gains + (frames - 1) * numChannels, numChannels, lastGains);
}

void BrevitorEngine::mixDryAndWet (int frames) noexcept
{
    const int numChannels = channels;
    const float* w = W.data();
    float* y = Y.data();
    auto& fade = ramps[crossfade];
    float k = fade.value;

    for (int f = 0; f < frames; ++f)
    {
        k += fade.step;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const int i = f * numChannels + ch;
            y[i] += (w[i] - y[i]) * k;
        }
    }

    fade.value = k;
}

} // namespace qx

//==============================================================================
namespace hwcorvanecomp
{

void reserveWork (qx::BrevitorEngine& engine, int maxBlock)
{
    engine.reserveWork (maxBlock);
}

float gainReductionDb (const qx::BrevitorEngine& engine)
{
    if (engine.isFullyOut())
        return 0.0f;

    float smallest = 1.0f;
    for (int ch = 0; ch < engine.channelCount(); ++ch)
        smallest = std::min (smallest, engine.lastGain (ch));

    // 1e-6 is -120 dB, the deepest reading a meter shows.
    return smallest > 1e-6f ? 20.0f * std::log10 (smallest) : -120.0f;
}

} // namespace hwcorvanecomp
