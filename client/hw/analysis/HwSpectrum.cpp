/*
 * Turns the last 4096 output samples into a Hann-windowed dBFS spectrum, then folds it into 60
 * log-spaced bands that hold their peaks and fall at 12 dB per second. SpectrumTrace::feed runs
 * Spectrum::analyse on each tick with enough history, and at() reads the bands for drawing.
 */
#include "HwSpectrum.h"

#include <algorithm>
#include <cmath>

namespace quillmoor::hw
{

namespace
{
// JUCE's normalised Hann window has a mean of 1, so a sine of peak A comes out
// of the 4096-point transform at A * 4096 / 2: this puts a full-scale sine at 0 dBFS.
constexpr float fullScaleMagnitude = Spectrum::size / 2.0f;
constexpr float floorDb = -140.0f;
constexpr float fallDbPerSecond = 12.0f;
} // namespace

Spectrum::Spectrum() = default;

void Spectrum::analyse (const float* samples, int count, float* out)
{
    std::fill (work.begin(), work.end(), 0.0f);
    // Short input is zero-padded at the front, so the newest samples always end the frame; longer
    // input keeps only its last 4096 samples.
    const int n = std::clamp (count, 0, size);
    if (samples != nullptr && n > 0)
        std::copy (samples + (count - n), samples + count, work.begin() + (size - n));
    window.multiplyWithWindowingTable (work.data(), static_cast<size_t> (size));
    fft.performFrequencyOnlyForwardTransform (work.data(), true);

    for (int k = 0; k < bins; ++k)
    {
        const float m = work[static_cast<size_t> (k)] / fullScaleMagnitude;
        out[k] = m > 0.0f ? std::max (floorDb, 20.0f * std::log10 (m)) : floorDb;
    }
}

SpectrumTrace::SpectrumTrace() = default;

float SpectrumTrace::centre (int k)
{
    // Centres are spaced by 1000^(1/60) from 20 Hz: band 0 sits near 21.2 Hz and band 59 near 18.9
    // kHz.
    return 20.0f * std::pow (1000.0f, (static_cast<float> (k) + 0.5f) / bandCount);
}

void SpectrumTrace::fall (float dt)
{
    for (auto& b : bands)
        b = std::max (b - fallDbPerSecond * dt, floorDb);
}

void SpectrumTrace::feed (const UiFeed& feed)
{
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : 44100.0;
    // Without enough history the bands only fall.
    if (feed.newSamples < 1 || feed.outMid == nullptr || feed.historyLength < Spectrum::size)
    {
        fall (feed.dt);
        return;
    }
    if (! hasData)
        bands.fill (floorDb);

    analysis.analyse (feed.outMid + (feed.historyLength - Spectrum::size), Spectrum::size, bins.data());
    const double binHz = sampleRate / Spectrum::size;
    for (int k = 0; k < bandCount; ++k)
    {
        const double fc = centre (k);
        // Bins within a semitone of the centre, skipping DC. If hi falls below lo, nothing is
        // summed and the band reads -140 dB.
        const int lo = std::max (1, static_cast<int> (std::floor (fc * std::pow (2.0, -1.0 / 12.0) / binHz)));
        const int hi = std::min (Spectrum::bins - 1, static_cast<int> (std::ceil (fc * std::pow (2.0, 1.0 / 12.0) / binHz)));
        double sum = 0.0;
        for (int b = lo; b <= hi; ++b)
            sum += std::pow (10.0, bins[static_cast<size_t> (b)] / 10.0);
        const double mean = std::max (sum / (std::max (hi - lo, 0) + 1), 1e-14);
        auto& band = bands[static_cast<size_t> (k)];
        // Peak hold: the band rises at once but falls no faster than 12 dB/s.
        band = std::max (band - fallDbPerSecond * feed.dt, static_cast<float> (10.0 * std::log10 (mean)));
    }
    hasData = true;
}

float SpectrumTrace::at (float hz) const
{
    // Inverts centre(). Clamping makes frequencies outside the centres read the end bands.
    const float u = bandCount * std::log (std::max (hz, 20.0f) / 20.0f) / std::log (1000.0f) - 0.5f;
    const int i = std::clamp (static_cast<int> (std::floor (u)), 0, bandCount - 2);
    const float t = std::clamp (u - static_cast<float> (i), 0.0f, 1.0f);
    const auto lo = bands[static_cast<size_t> (i)];
    return lo + t * (bands[static_cast<size_t> (i) + 1] - lo);
}

} // namespace quillmoor::hw
