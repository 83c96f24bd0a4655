/*
 * Each tick, transforms the newest Spectrum::size samples of the output history and finds the
 * loudest spectral peak between 40 Hz and 4 kHz. It then reads the levels near that peak's first
 * ten multiples. feed fills bins and calls track. track changes fundamentalHz and harmonics only
 * when a loud enough peak is found, so the last tone stays shown through quiet ticks. paintGlass
 * draws bins on a log-frequency axis, with a bar at the tone and at each harmonic up to 20 kHz.
 */
#include "HwHarmonicsDisplay.h"
#include "HwPlotDrawing.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
constexpr float floorDb = -140.0f;
constexpr float trackedDb = -70.0f;       // a tone quieter than this is not followed
constexpr float lowestToneHz = 40.0f;
constexpr float highestToneHz = 4000.0f;
} // namespace

HarmonicsDisplay::HarmonicsDisplay (const DisplayContext& context) : Display (context, "Harmonics")
{
    bins.fill (floorDb);
    harmonics.fill (floorDb);
}

void HarmonicsDisplay::feed (const UiFeed& feed)
{
    // The rate is read before the early return so bin frequencies follow it; a missing rate falls
    // back to 44.1 kHz.
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : 44100.0;
    if (feed.newSamples < 1 || feed.outMid == nullptr || feed.historyLength < Spectrum::size)
        return;
    // Only the last Spectrum::size samples of the history are transformed.
    analysis.analyse (feed.outMid + (feed.historyLength - Spectrum::size), Spectrum::size, bins.data());
    track();
    repaint();
}

void HarmonicsDisplay::track()
{
    const double binHz = sampleRate / Spectrum::size;
    // The search range in bins: lo is at least 2 and hi at most bins - 2, so k - 1 and k + 1 stay
    // valid. With 10 Hz bins, lo is 4 and hi is 400.
    const int lo = std::max (2, static_cast<int> (std::floor (lowestToneHz / binHz)));
    const int hi = std::min (Spectrum::bins - 2, static_cast<int> (std::floor (highestToneHz / binHz)));
    // Only a peak counts: the floor bin may sit on the flank of a louder tone
    // below the range, which must not hide a quieter tone inside it.
    const auto at = [this] (int k) { return bins[static_cast<size_t> (k)]; };
    int best = -1;
    for (int k = lo; k < hi; ++k)
        if (at (k) >= at (k - 1) && at (k) >= at (k + 1) && (best < 0 || at (k) > at (best)))
            best = k;
    // No peak, or one under -70 dB, leaves the previous tone and harmonics in place.
    if (best < 0 || at (best) < trackedDb)
        return;

    // The peak between bins, from a parabola through the top bin and its neighbours.
    const auto k = static_cast<size_t> (best);
    const float a = bins[k - 1], b = bins[k], c = bins[k + 1];
    const float d = a - 2.0f * b + c;
    // The parabola's vertex lies between the neighbours, and a flat top (d of 0) keeps the bin
    // centre. With a = -20, b = -10 and c = -16, d is -16 and the offset is 0.125 bin, toward the
    // louder neighbour.
    const float offset = d != 0.0f ? 0.5f * (a - c) / d : 0.0f;
    const auto hz = static_cast<float> ((static_cast<double> (best) + offset) * binHz);
    // The search bins are whole bins, and the lowest lies up to a bin below
    // 40 Hz: the refined peak decides whether the tone is in range.
    if (hz < lowestToneHz || hz > highestToneHz)
        return;
    fundamentalHz = hz;

    for (int n = 1; n <= harmonicCount; ++n)
    {
        // m is the bin nearest harmonic n. Its level is the loudest of bins m-2..m+2, so a
        // slightly misread fundamental still reaches its harmonics. Harmonics past the top bin
        // keep floorDb.
        const auto m = static_cast<int> (std::lround (n * fundamentalHz / binHz));
        float level = floorDb;
        for (int j = std::max (0, m - 2); j <= std::min (Spectrum::bins - 1, m + 2); ++j)
            level = std::max (level, bins[static_cast<size_t> (j)]);
        harmonics[static_cast<size_t> (n - 1)] = level;
    }
}

void HarmonicsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    const juce::Rectangle<float> plot (G.getX(), G.getY(), std::max (0.0f, G.getWidth() - 30.0f), std::max (0.0f, G.getHeight() - 12.0f));
    const auto x = [&] (float hz) { return logFrequencyX (plot, hz); };
    // -100 dB maps to the plot's bottom and 0 dB to its top, clamped.
    const auto y = [&] (float db) { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, (db + 100.0f) / 100.0f) * plot.getHeight(); };

    for (int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float gx = x (static_cast<float> (hz));
        g.setColour (t.displayGrid);
        g.fillRect (gx, plot.getY(), 1.0f, plot.getHeight());
        if (hz == 100 || hz == 1000 || hz == 10000)
            drawGridLabel (g, hz == 100 ? "100" : hz == 1000 ? "1k" : "10k", { gx - 20.0f, plot.getBottom() + 1.0f, 40.0f, 12.0f },
                           juce::Justification::centred);
    }

    const double binHz = sampleRate / Spectrum::size;
    juce::Path spectrum;
    bool started = false;
    for (int k = 1; k < Spectrum::bins; ++k)
    {
        const auto hz = static_cast<float> (k * binHz);
        // Only bins from 20 Hz to 20 kHz join the path; the first one starts the subpath.
        if (hz < 20.0f || hz > 20000.0f)
            continue;
        const juce::Point<float> p (x (hz), y (bins[static_cast<size_t> (k)]));
        if (started)
            spectrum.lineTo (p);
        else
            spectrum.startNewSubPath (p);
        started = true;
    }
    g.setColour (t.traceB.withAlpha (0.45f));
    g.strokePath (spectrum, juce::PathStrokeType (1.0f));

    // No bars until track has found a tone.
    if (fundamentalHz <= 0.0f)
        return;
    const auto bar = [&] (float hz, float db) { return juce::Rectangle<float>::leftTopRightBottom (x (hz) - 2.5f, y (db), x (hz) + 2.5f, plot.getBottom()); };
    if (fundamentalHz <= 20000.0f)
    {
        g.setColour (t.traceC);
        g.fillRect (bar (fundamentalHz, harmonics[0]));
        // Harmonics stop at the first one above 20 kHz, and each is labelled just above its bar.
        for (int n = 2; n <= harmonicCount && static_cast<float> (n) * fundamentalHz <= 20000.0f; ++n)
        {
            const auto r = bar (static_cast<float> (n) * fundamentalHz, harmonics[static_cast<size_t> (n - 1)]);
            g.setColour (t.traceA);
            g.fillRect (r);
            drawGridLabel (g, "H" + juce::String (n), { r.getCentreX() - 14.0f, r.getY() - 14.0f, 28.0f, 12.0f }, juce::Justification::centred);
        }
    }
    // The tone's frequency, rounded to whole hertz, sits at the top right over the plot.
    drawGridLabel (g, juce::String (juce::roundToInt (fundamentalHz)) + " Hz", { G.getX(), G.getY(), plot.getWidth(), 12.0f },
                   juce::Justification::centredRight);
}

} // namespace quillmoor::hw
