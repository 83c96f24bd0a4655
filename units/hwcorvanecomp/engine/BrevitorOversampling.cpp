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
// N = 32 * factor. Each delays by N/2 oversampled samples, 16 base frames,
// so up and down together make the engine's 32-frame latency at every
// factor. Every factor the rate allows is designed here, so the user's choice
// can change without designing anything on the audio thread. The detector's
// key filters and the output stage's input pole are designed here too.
void BrevitorEngine::designStatic()
{
    for (int factor = 1; factor <= factorOfRate; factor *= 2)
        designFactor (designs[factor == 4 ? 2 : factor - 1], factor, sampleRate);

    key.design (sampleRate);
    inputFilter = designInputLowPass (sampleRate).section();
}

void BrevitorEngine::designFactor (Design& design, int factor, double rate)
{
    const int order = latency * factor;
    const double attenuationDb = -20.0 * std::log10 (stopbandRipple);
    const double beta = kaiserBeta (attenuationDb);

    // Kaiser's order estimate N = (A - 7.95) / (2.285 * transition) solved for
    // half the transition width, in radians per oversampled sample.
    const double halfTransition = (attenuationDb - 7.95) / (4.57 * order);

    // Passband edge at 20 kHz, unless the stopband would then start above
    // f - 20 kHz, from where images fold back into the audible band. The
    // stopband never starts below the base Nyquist frequency, so high rates
    // keep their whole band.
    const double radiansPerHz = 2.0 * pi / (rate * factor);
    const double imageSafe = (rate - audibleLimitHz) * radiansPerHz - halfTransition;
    const double audibleOpen = audibleLimitHz * radiansPerHz + halfTransition;
    const double cutoff = std::max (std::min (imageSafe, audibleOpen), pi / factor - halfTransition);

    const auto prototype = kaiserLowPass (order, cutoff, beta);

    design.downTaps.assign (prototype.begin(), prototype.end());

    // The interpolator restores the energy lost to zero stuffing with a gain of
    // `factor`. Phase a computes output sample a of each input frame, which
    // delays the interpolator by factor - 1 samples.
    design.upTaps.assign (static_cast<size_t> (factor * upsamplerTapsPerPhase), 0.0f);
    for (int phase = 0; phase < factor; ++phase)
    {
        for (int k = 0; k < upsamplerTapsPerPhase; ++k)
        {
            const int i = k * factor - (factor - 1 - phase);
            if (i >= 0 && i <= order)
                design.upTaps[static_cast<size_t> (phase * upsamplerTapsPerPhase + k)]
                    = static_cast<float> (prototype[static_cast<size_t> (i)] * factor);
        }
    }

    // Taps before the prototype's start are zero and add nothing: a phase's
    // sum starts at its first non-zero tap.
    for (int phase = 0; phase < factor; ++phase)
    {
        const auto* taps = design.upTaps.data() + phase * upsamplerTapsPerPhase;
        design.upFirstTerms[phase] = static_cast<int> (std::find_if (taps, taps + upsamplerTapsPerPhase,
                                                                     [] (float tap) { return tap != 0.0f; }) - taps);
    }

    // Decimator tap i reads oversampled sample m * os + os - 1 - i, which is
    // phase os - 1 - (i mod os) of frame m - i / os.
    design.downTerms.clear();
    for (int i = 0; i <= order; ++i)
        if (design.downTaps[static_cast<size_t> (i)] != 0.0f)
            design.downTerms.push_back ({ design.downTaps[static_cast<size_t> (i)], factor - 1 - i % factor, i / factor });
}

//==============================================================================
// Polyphase interpolation: each base frame yields `factor` samples, one per
// phase plane, each from the taps of its phase that meet non-zero (unstuffed)
// input. All phases run in one pass over the input.
void BrevitorEngine::upsample (Stage& stage, int frames) noexcept
{
    // A steady saturator is applied on the way out; saturate() runs a moving one.
    const Ramp* r = stageRamps (stage);
    const kernels::Saturation saturation { r[0].value, r[1].value };
    const bool steady = r[0].step == 0.0f && r[1].step == 0.0f;
    const auto& design = *stage.design;
    simd->interpolate (inputPlane (0), design.upTaps.data(), design.upFirstTerms, upsamplerTapsPerPhase, stage.factor,
                       phasePlane (stage, 0, 0), frames, channels, planeLength(), planeLength(),
                       steady ? &saturation : nullptr);
}

// Decimation: the anti-alias filter is evaluated only at the kept samples, the
// last oversampled sample of each base frame, in fused sums: only linear steps
// follow, so their last-place differences stay there.
void BrevitorEngine::decimate (Stage& stage, float* wet, int frames) noexcept
{
    const float* sources[maxTerms];
    float taps[maxTerms];
    const auto& terms = stage.design->downTerms;
    const int count = static_cast<int> (terms.size());

    for (int t = 0; t < count; ++t)
    {
        const auto& term = terms[static_cast<size_t> (t)];
        sources[t] = phasePlane (stage, 0, term.phase) - term.delay;
        taps[t] = term.tap;
    }
    simd->firFused (sources, taps, count, wet, frames, channels,
                    static_cast<long> (stage.factor) * planeLength(), frameStride);
}

// The last `latency` frames of every plane become the history in front of
// the next sub-block.
void BrevitorEngine::keepFilterHistory (int frames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* start = inputPlane (ch);
        std::copy (start + frames - latency, start + frames, start - latency);
    }
}

void BrevitorEngine::keepStageHistory (Stage& stage, int frames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        for (int p = 0; p < stage.factor; ++p)
        {
            float* start = phasePlane (stage, ch, p);
            std::copy (start + frames - latency, start + frames, start - latency);
        }
}

} // namespace qx
