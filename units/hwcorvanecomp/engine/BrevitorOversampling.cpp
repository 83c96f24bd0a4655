// The output stage's oversampling: two Kaiser-windowed sinc low-passes, a
// polyphase interpolator and a decimator, each N/2 oversampled samples long in
// delay, so that the wet path lags the input by exactly `latency` frames at
// every factor.

#include "BrevitorEngine.h"
#include "BrevitorKernels.h"

#include <algorithm>
#include <cmath>

namespace qx
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// The oversampling filters reject images and aliases by 72 dB.
constexpr double stopbandRipple = 0.00025118864315095795;

// The top of the audible band, kept inside the filters' passband wherever the
// rate leaves room for it.
constexpr double audibleLimitHz = 20000.0;

// Most terms of one oversampling filter: the decimator at factor 4.
constexpr int maxTerms = BrevitorEngine::latency * BrevitorEngine::maxOversampling + 1;
static_assert (maxTerms <= kernels::maxFirTerms, "the kernels sum every term of the decimator");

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
// Both oversampling filters are the same Kaiser low-pass of order
// N = 32 * oversampling. Each delays by N/2 oversampled samples, 16 base frames,
// so up and down together make the engine's 32-frame latency. The two
// first-order sections around the detector and the output stage are designed
// here too.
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

    // Taps before the prototype's start are zero and add nothing: a phase's
    // sum starts at its first non-zero tap.
    for (int phase = 0; phase < oversampling; ++phase)
    {
        const auto* taps = upTaps.data() + phase * upsamplerTapsPerPhase;
        upFirstTerms[phase] = static_cast<int> (std::find_if (taps, taps + upsamplerTapsPerPhase,
                                                              [] (float tap) { return tap != 0.0f; }) - taps);
    }

    // Decimator tap i reads oversampled sample m * os + os - 1 - i, which is
    // phase os - 1 - (i mod os) of frame m - i / os.
    downTerms.clear();
    for (int i = 0; i <= order; ++i)
        if (downTaps[static_cast<size_t> (i)] != 0.0f)
            downTerms.push_back ({ downTaps[static_cast<size_t> (i)], oversampling - 1 - i % oversampling, i / oversampling });

    sideChainFilter = designSideChainHighPass (sampleRate).section();
    inputFilter = designInputLowPass (sampleRate).section();
}

//==============================================================================
// Polyphase interpolation: each base frame yields `oversampling` samples, one
// per phase plane, each from the taps of its phase that meet non-zero
// (unstuffed) input. All phases run in one pass over the input.
void BrevitorEngine::upsample (int frames) noexcept
{
    // A steady saturator is applied on the way out; saturate() runs a moving one.
    const kernels::Saturation stage { ramps[drive].value, ramps[satOffset].value };
    simd->interpolate (inputPlane (0), upTaps.data(), upFirstTerms, upsamplerTapsPerPhase, oversampling,
                       phasePlane (0, 0), frames, channels, planeLength(), planeLength(),
                       isSaturatorSteady() ? &stage : nullptr);
}

// Decimation: the anti-alias filter is evaluated only at the kept samples, the
// last oversampled sample of each base frame, in fused sums: only linear steps
// follow, so their last-place differences stay there.
void BrevitorEngine::decimate (int frames) noexcept
{
    const float* sources[maxTerms];
    float taps[maxTerms];
    const int count = static_cast<int> (downTerms.size());

    for (int t = 0; t < count; ++t)
    {
        const auto& term = downTerms[static_cast<size_t> (t)];
        sources[t] = phasePlane (0, term.phase) - term.delay;
        taps[t] = term.tap;
    }
    simd->firFused (sources, taps, count, plane (W, 0), frames, channels,
                    static_cast<long> (oversampling) * planeLength(), frameStride);
}

// The last `latency` frames of every plane become the history in front of
// the next sub-block.
void BrevitorEngine::keepFilterHistory (int frames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int p = -1; p < oversampling; ++p)
        {
            float* start = p < 0 ? inputPlane (ch) : phasePlane (ch, p);
            std::copy (start + frames - latency, start + frames, start - latency);
        }
    }
}

} // namespace qx
