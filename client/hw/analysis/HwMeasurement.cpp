/*
 * Measures a unit for the analyser: output against input level, a frequency response from an
 * impulse, or a captured sine with its harmonics. Each builds a private port through ProbeRun,
 * which completes the request's values with defaults and drives the port in chunks of at most 256
 * frames, polling shouldStop before each chunk; a stopped measurement returns an empty result.
 * Bypassed requests skip the port and return the ideal curve or the clean test signal.
 */
#include "HwMeasurement.h"

#include "HwPort.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillmoor::hw
{

namespace
{
// Also the block size every port is prepared with, so feed never exceeds what prepare allowed.
constexpr int chunkFrames = 256;

/** The values a port reads, one per parameter: a short request is completed with the defaults,
    so the port never reads past the end of what it was given. */
std::vector<float> portValues (const UnitSpec& spec, const std::vector<float>& values)
{
    auto full = normalisedDefaults (spec.params);
    // Three requested values for ten parameters give those three and seven defaults; values past
    // the parameter count are dropped.
    std::copy_n (values.begin(), std::min (values.size(), full.size()), full.begin());
    return full;
}

/** A private port for one measurement, and the chunked way every probe drives it. */
class ProbeRun
{
public:
    /** Makes and prepares the port; values go in before prepare when always or when the port asks. */
    ProbeRun (const UnitSpec& spec, const std::vector<float>& requested, double sampleRate, bool applyFirst)
        : values (portValues (spec, requested)),
          port (spec.makePort ? spec.makePort() : nullptr)
    {
        if (port == nullptr)
            return;
        if (applyFirst || port->applyBeforePrepare())
            port->apply (values.data());
        port->prepare (sampleRate, chunkFrames);
    }

    /** False when the unit makes no port. */
    bool valid() const noexcept { return port != nullptr; }

    int latency() const { return std::max (0, port->latencySamples()); }

    /** Feeds frames in chunks of at most 256: fill (first, n, signal) writes the test signal,
        consume (first, n, signal, left, right) reads the result. False when stopped on the way. */
    template <typename Fill, typename Consume>
    bool feed (int64_t frames, const std::function<bool()>& shouldStop, Fill&& fill, Consume&& consume)
    {
        for (int64_t first = 0; first < frames; first += chunkFrames)
        {
            // Polled before each chunk, so a stop takes effect within 256 frames.
            if (shouldStop())
                return false;
            const auto n = static_cast<int> (std::min<int64_t> (chunkFrames, frames - first));
            fill (first, n, signal);
            // The mono test signal feeds both channels and stays in signal, so consume can compare
            // input and output frame by frame.
            std::copy_n (signal, n, left);
            std::copy_n (signal, n, right);
            port->apply (values.data());
            port->process (left, right, n);
            consume (first, n, signal, left, right);
        }
        return true;
    }

private:
    std::vector<float> values;
    std::unique_ptr<Port> port;
    float signal[chunkFrames] {};
    float left[chunkFrames] {};
    float right[chunkFrames] {};
};

/** Harmonics of 16 periods of a periods samples each, into a capture that already holds the rate. */
void analyseSine (SineCapture& capture, const std::vector<float>& periods16, int period)
{
    const auto count = static_cast<double> (periods16.size());
    double amplitude[11] {};
    for (int n = 1; n <= 10; ++n)
    {
        // Harmonics at or above Nyquist keep zero amplitude and report -140 dB; at 8 kHz the
        // period is 8 samples (1 kHz), so only n = 1..3 are measured.
        if (n * capture.frequency >= capture.sampleRate * 0.5)
            continue;
        double re = 0.0, im = 0.0;
        for (size_t k = 0; k < periods16.size(); ++k)
        {
            // Phase comes from k mod period, so over whole periods harmonic n lands exactly on one
            // DFT bin; 2|X|/N gives the peak, 0.5 for the test sine unchanged.
            const auto w = juce::MathConstants<double>::twoPi * n * static_cast<double> (static_cast<int> (k) % period) / period;
            re += periods16[k] * std::cos (w);
            im += periods16[k] * std::sin (w);
        }
        amplitude[n] = 2.0 * std::sqrt (re * re + im * im) / count;
    }

    const auto a1 = amplitude[1];
    // The 1e-7 floor caps the fundamental at -140 dB; the 0.5 sine passed unchanged reads about
    // -6.02 dB.
    capture.fundamentalDb = static_cast<float> (20.0 * std::log10 (std::max (a1, 1.0e-7)));
    double distortion = 0.0;
    for (int n = 1; n <= 10; ++n)
    {
        const bool present = a1 > 1.0e-7 && amplitude[n] > 1.0e-7;
        capture.harmonicsDb[n - 1] = present ? static_cast<float> (20.0 * std::log10 (amplitude[n] / a1)) : -140.0f;
        if (n >= 2)
            distortion += amplitude[n] * amplitude[n];
    }
    // Harmonics 2..10 add in power: two harmonics of 0.01 on a 0.5 fundamental give
    // 100·√0.0002/0.5, about 2.83 %.
    capture.thdPercent = a1 > 1.0e-7 ? static_cast<float> (100.0 * std::sqrt (distortion) / a1) : 0.0f;
    capture.output.assign (periods16.begin(), periods16.begin() + std::min<int> (2 * period, static_cast<int> (periods16.size())));
}

//==============================================================================
ProbeCurve measureTransfer (const UnitSpec& unit, const MeasureRequest& request, const std::function<bool()>& shouldStop)
{
    ProbeCurve curve;
    if (request.bypassed)
    {
        // Bypassed, output equals input: 21 points from -60 to 0 dB.
        for (int h = -60; h <= 0; h += 3)
            curve.emplace_back (static_cast<float> (h), static_cast<float> (h));
        return curve;
    }

    const double sampleRate = request.sampleRate;
    ProbeRun run (unit, request.values, sampleRate, true);
    if (! run.valid())
        return {};

    // One running phase across all levels: each level starts where the last left off.
    const double increment = 6283.185307179586 / sampleRate;
    double phase = 0.0;
    // Each level runs 0.35 s and is measured only after its first 0.25 s: at 48 kHz, 16800 frames
    // with measureAfter 12000.
    const auto levelFrames = static_cast<int64_t> (0.35 * sampleRate);
    const auto measureAfter = levelFrames - static_cast<int64_t> (0.1 * sampleRate);

    for (int h = -60; h <= 0; h += 3)
    {
        // The √2 makes the sine's RMS equal h dBFS: h = -60 gives a peak of about 0.00141 and RMS
        // 0.001.
        const double peak = std::sqrt (2.0) * std::pow (10.0, h / 20.0);
        double inEnergy = 0.0, outEnergy = 0.0;
        int64_t count = 0;
        const bool finished = run.feed (
            levelFrames, shouldStop,
            [&] (int64_t, int n, float* signal)
            {
                for (int i = 0; i < n; ++i)
                {
                    signal[i] = static_cast<float> (peak * std::sin (phase));
                    phase = std::fmod (phase + increment, juce::MathConstants<double>::twoPi);
                }
            },
            [&] (int64_t first, int n, const float* signal, const float* l, const float* r)
            {
                // Whole chunks count: at 48 kHz the chunk from 11776 ends at 12032, past 12000, so
                // 5024 frames are measured, not 4800.
                if (first + n <= measureAfter)
                    return;
                for (int i = 0; i < n; ++i)
                {
                    inEnergy += static_cast<double> (signal[i]) * signal[i];
                    // Output power is the mean of the two channels' powers.
                    outEnergy += (static_cast<double> (l[i]) * l[i] + static_cast<double> (r[i]) * r[i]) * 0.5;
                }
                count += n;
            });
        if (! finished)
            return {};
        if (count > 0)
            curve.emplace_back (static_cast<float> (10.0 * std::log10 (std::max (inEnergy / count, 1.0e-30))),
                                static_cast<float> (10.0 * std::log10 (std::max (outEnergy / count, 1.0e-30))));
    }
    return curve;
}

//==============================================================================
ProbeCurve measureResponse (const UnitSpec& unit, const MeasureRequest& request, const std::function<bool()>& shouldStop)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    constexpr float impulse = 0.05f;
    // Log-spaced, 80 points per decade: j = 0 is 20 Hz, 120 about 632 Hz, 240 is 20 kHz.
    const auto frequencyAt = [] (int j) { return 20.0 * std::pow (1000.0, j / 240.0); };

    ProbeCurve curve;
    if (request.bypassed)
    {
        for (int j = 0; j <= 240; ++j)
            curve.emplace_back (static_cast<float> (frequencyAt (j)), 0.0f);
        return curve;
    }

    const double sampleRate = request.sampleRate;
    ProbeRun run (unit, request.values, sampleRate, false);
    if (! run.valid())
        return {};

    const auto silence = [] (int64_t, int n, float* signal) { std::fill_n (signal, n, 0.0f); };
    const auto ignore = [] (int64_t, int, const float*, const float*, const float*) {};
    // The port first runs on silence for settleSeconds; at zero no frames are fed and feed returns
    // true.
    if (! run.feed (static_cast<int64_t> (request.settleSeconds * sampleRate), shouldStop, silence, ignore))
        return {};

    // Twice the FFT size, as JUCE's frequency-only transform works in place on 2·size floats; only
    // the left channel is recorded.
    std::vector<float> response (2 * size, 0.0f);
    const bool finished = run.feed (
        size, shouldStop,
        [] (int64_t first, int n, float* signal)
        {
            std::fill_n (signal, n, 0.0f);
            if (first == 0)
                signal[0] = impulse;
        },
        [&] (int64_t first, int n, const float*, const float* l, const float*)
        { std::copy_n (l, n, response.begin() + first); });
    if (! finished)
        return {};

    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (response.data());
    const double binWidth = sampleRate / size;
    for (int j = 0; j <= 240; ++j)
    {
        const double f = frequencyAt (j);
        // At 48 kHz a bin is about 1.465 Hz, so 1 kHz falls at b ≈ 682.7, interpolated between
        // bins 682 and 683; b is clamped to 1..16383.
        const double b = juce::jlimit (1.0, static_cast<double> (size / 2 - 1), f / binWidth);
        const auto low = static_cast<int> (b);
        const double m = response[static_cast<size_t> (low)] + (b - low) * (response[static_cast<size_t> (low + 1)] - response[static_cast<size_t> (low)]);
        // Dividing by the impulse height makes a port that passes the impulse unchanged read 0 dB
        // everywhere; -180 dB is the floor.
        curve.emplace_back (static_cast<float> (f), static_cast<float> (20.0 * std::log10 (std::max (m / impulse, 1.0e-9))));
    }
    return curve;
}

//==============================================================================
SineCapture measureSine (const UnitSpec& unit, const MeasureRequest& request, const std::function<bool()>& shouldStop)
{
    const double sampleRate = request.sampleRate;
    // 48 kHz gives 48 samples, exactly 1 kHz; 44.1 kHz gives 44 samples, about 1002.3 Hz.
    const int period = sinePeriodAt (sampleRate);
    const auto testSample = [period] (int64_t k)
    {
        return 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * static_cast<double> (k % period) / period));
    };
    const auto periods = static_cast<int64_t> (16 * period);

    SineCapture capture;
    capture.sampleRate = sampleRate;
    capture.frequency = sampleRate / period;
    capture.amplitude = 0.5f;
    std::vector<float> stored (static_cast<size_t> (periods));

    if (request.bypassed)
    {
        for (int64_t k = 0; k < periods; ++k)
            stored[static_cast<size_t> (k)] = testSample (k);
    }
    else
    {
        ProbeRun run (unit, request.values, sampleRate, true);
        if (! run.valid())
            return {};
        // Skips the latency plus whole periods covering at least 0.4 s (401 periods, 19248 frames
        // at 48 kHz), so stored[k] stays in phase with testSample(k) whatever the latency.
        const int64_t skip = run.latency() + (static_cast<int64_t> (0.4 * sampleRate) / period + 1) * period;
        const bool finished = run.feed (
            skip + periods, shouldStop,
            [&] (int64_t first, int n, float* signal)
            {
                for (int i = 0; i < n; ++i)
                    signal[i] = testSample (first + i);
            },
            [&] (int64_t first, int n, const float*, const float* l, const float* r)
            {
                for (int i = 0; i < n; ++i)
                    if (const auto k = first + i - skip; k >= 0 && k < periods)
                        stored[static_cast<size_t> (k)] = (l[i] + r[i]) * 0.5f;
            });
        if (! finished)
            return {};
    }

    // Two periods of the clean sine, the same length as the output kept by analyseSine.
    for (int k = 0; k < 2 * period; ++k)
        capture.input.push_back (testSample (k));
    analyseSine (capture, stored, period);
    return capture;
}
} // namespace

bool MeasureRequest::operator== (const MeasureRequest& other) const
{
    // Exact comparison, floats included, so any change to any value makes a different request.
    return what == other.what && values == other.values && sampleRate == other.sampleRate && bypassed == other.bypassed
           && settleSeconds == other.settleSeconds;
}

int sinePeriodAt (double sampleRate) noexcept
{
    // A whole number of samples per period keeps the sine periodic; the floor of 8 acts below 7.5
    // kHz, so 4 kHz gives 8 samples, a 500 Hz tone.
    return std::max (8, static_cast<int> (std::lround (sampleRate / 1000.0)));
}

MeasureResult measure (const UnitSpec& unit, const MeasureRequest& request, const std::function<bool()>& shouldStop)
{
    MeasureResult result;
    switch (request.what)
    {
        case Measure::transfer: result.curve = measureTransfer (unit, request, shouldStop); break;
        case Measure::response: result.curve = measureResponse (unit, request, shouldStop); break;
        case Measure::sine:     result.capture = measureSine (unit, request, shouldStop); break;
    }
    return result;
}

} // namespace quillmoor::hw
