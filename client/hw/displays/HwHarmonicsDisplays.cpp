// The harmonics display of the live output, and the waveform, waveshaper
// and harmonic-bars drawings of the sine probe's capture.

#include "HwHarmonicsDisplays.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
// The level the spectrum and harmonics start at, and that a harmonic with no bins in reach keeps.
constexpr float floorDb = -140.0f;
constexpr float trackedDb = -70.0f;       // a tone quieter than this is not followed
constexpr float lowestToneHz = 40.0f;
constexpr float highestToneHz = 4000.0f;
// Bars at or below this level are skipped; barFor's height rises linearly from here to 0 dB.
constexpr float barsFloorDb = -84.0f;

/** A trace of n points through a plot, from a function of the point's index to its position. */
template <typename PointAt>
juce::Path tracePath (size_t n, PointAt pointAt)
{
    // The first point starts the subpath and the rest join it; an n of 0 gives an empty path.
    juce::Path path;
    for (size_t i = 0; i < n; ++i)
    {
        const juce::Point<float> p = pointAt (i);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

/** A trace's glow at a quarter of its colour's strength, then its line. */
void strokeTrace (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glow, float line)
{
    // The wide, faint stroke goes first so the thin line is drawn over it.
    g.setColour (colour.withAlpha (0.25f));
    g.strokePath (path, roundStroke (glow));
    g.setColour (colour);
    g.strokePath (path, roundStroke (line));
}
} // namespace

//==============================================================================
HarmonicsDisplay::HarmonicsDisplay (const LookAndFeel& look) : Display (look, "Harmonics")
{
    // Everything starts at the floor, so nothing stands out before the first analysis.
    bins.fill (floorDb);
    harmonics.fill (floorDb);
}

void HarmonicsDisplay::feed (const UiFeed& feed)
{
    // The rate is taken before the early return and falls back to 44.1 kHz when the feed gives
    // none.
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : 44100.0;
    if (feed.newSamples < 1 || feed.outMid == nullptr || feed.historyLength < Spectrum::size)
        return;
    // The transform sees the newest Spectrum::size samples, which end at the history's end.
    analysis.analyse (feed.outMid + (feed.historyLength - Spectrum::size), Spectrum::size, bins.data());
    track();
    repaint();
}

void HarmonicsDisplay::track()
{
    const double binHz = sampleRate / Spectrum::size;
    // lo is at least 2 and hi at most bins - 2, so every neighbour read in the search exists. With
    // 10 Hz bins the range is bins 4..399.
    const int lo = std::max (2, static_cast<int> (std::floor (lowestToneHz / binHz)));
    const int hi = std::min (Spectrum::bins - 2, static_cast<int> (std::floor (highestToneHz / binHz)));
    // Only a peak counts: the floor bin may sit on the flank of a louder tone
    // below the range, which must not hide a quieter tone inside it.
    const auto at = [this] (int k) { return bins[static_cast<size_t> (k)]; };
    int best = -1;
    // Only a strictly louder peak replaces best, so between equal peaks the lower bin wins.
    for (int k = lo; k < hi; ++k)
        if (at (k) >= at (k - 1) && at (k) >= at (k + 1) && (best < 0 || at (k) > at (best)))
            best = k;
    // Without a peak of at least -70 dB the previous tone and harmonics stay as they were.
    if (best < 0 || at (best) < trackedDb)
        return;

    // The peak between bins, from a parabola through the top bin and its neighbours.
    const auto k = static_cast<size_t> (best);
    const float a = bins[k - 1], b = bins[k], c = bins[k + 1];
    const float d = a - 2.0f * b + c;
    // The offset runs from -0.5 to 0.5 bin when b tops its neighbours. With a = -20, b = -10 and c
    // = -16 it is 0.125, moving the peak toward c.
    const float offset = d != 0.0f ? 0.5f * (a - c) / d : 0.0f;
    const auto hz = static_cast<float> ((static_cast<double> (best) + offset) * binHz);
    // The search bins are whole bins, and the lowest lies up to a bin below
    // 40 Hz: the refined peak decides whether the tone is in range.
    if (hz < lowestToneHz || hz > highestToneHz)
        return;
    // Only a refined peak inside 40 Hz..4 kHz replaces the tone.
    fundamentalHz = hz;

    for (int n = 1; n <= harmonicCount; ++n)
    {
        // Each harmonic takes the loudest bin within two of its nearest bin, clipped to the
        // spectrum. One beyond the top bin stays at floorDb.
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
    // Levels from -100 dB at the bottom to 0 dB at the top, clamped.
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
        // Bins outside 20 Hz..20 kHz are left out of the trace.
        const auto hz = static_cast<float> (k * binHz);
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

    // Bars appear only once a tone has been tracked.
    if (fundamentalHz <= 0.0f)
        return;
    const auto bar = [&] (float hz, float db) { return juce::Rectangle<float>::leftTopRightBottom (x (hz) - 2.5f, y (db), x (hz) + 2.5f, plot.getBottom()); };
    if (fundamentalHz <= 20000.0f)
    {
        g.setColour (t.traceC);
        g.fillRect (bar (fundamentalHz, harmonics[0]));
        // The loop ends at harmonic 10 or at the first multiple above 20 kHz, whichever comes
        // first.
        for (int n = 2; n <= harmonicCount && static_cast<float> (n) * fundamentalHz <= 20000.0f; ++n)
        {
            const auto r = bar (static_cast<float> (n) * fundamentalHz, harmonics[static_cast<size_t> (n - 1)]);
            g.setColour (t.traceA);
            g.fillRect (r);
            drawGridLabel (g, "H" + juce::String (n), { r.getCentreX() - 14.0f, r.getY() - 14.0f, 28.0f, 12.0f }, juce::Justification::centred);
        }
    }
    // The tracked frequency is rounded to whole hertz and right-aligned over the plot.
    drawGridLabel (g, juce::String (juce::roundToInt (fundamentalHz)) + " Hz", { G.getX(), G.getY(), plot.getWidth(), 12.0f },
                   juce::Justification::centredRight);
}

//==============================================================================
SineCaptureDisplay::SineCaptureDisplay (const LookAndFeel& look, juce::String displayTitle)
    : Display (look, std::move (displayTitle))
{
}

float SineCaptureDisplay::scale() const
{
    // The scale is the larger of the test amplitude and the biggest output magnitude, with 12%
    // headroom. Amplitude 0.5 with an output peak of 0.8 gives 0.896. The 0.001 floor keeps a
    // silent or empty capture from dividing by zero.
    float peak = capture.amplitude;
    for (float v : capture.output)
        peak = std::max (peak, std::abs (v));
    return std::max (1.12f * peak, 0.001f);
}

//==============================================================================
WaveformDisplay::WaveformDisplay (const LookAndFeel& look, juce::String displayTitle)
    : SineCaptureDisplay (look, std::move (displayTitle))
{
}

juce::String WaveformDisplay::caption() const
{
    return juce::String (juce::CharPointer_UTF8 ("IN \xc2\xb7 OUT"));
}

void WaveformDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    // The plot is inset 4 px at each side and 6 px at the top and bottom, clamped at zero size.
    const juce::Rectangle<float> plot (G.getX() + 4.0f, G.getY() + 6.0f, std::max (0.0f, G.getWidth() - 8.0f), std::max (0.0f, G.getHeight() - 12.0f));
    const float centre = plot.getCentreY();
    g.setColour (t.displayGrid);
    // Vertical lines at quarters of the width, then a brighter centre line at zero level.
    for (int q = 1; q <= 3; ++q)
        g.fillRect (plot.getX() + plot.getWidth() * static_cast<float> (q) / 4.0f, plot.getY(), 1.0f, plot.getHeight());
    g.setColour (t.displayGrid.brighter (0.2f));
    g.fillRect (plot.getX(), centre, plot.getWidth(), 1.0f);

    const auto& in = capture.input;
    if (in.empty())
        return;
    const float s = scale();
    // x runs over in.size() - 1 steps so the last sample lands on the right edge; a one-sample
    // capture divides by 1, not 0.
    const auto span = static_cast<float> (std::max<size_t> (in.size(), 2) - 1);
    const auto trace = [&] (const std::vector<float>& v) {
        // Each trace is cut to the shorter of itself and the input. y is the sample over the scale
        // times half the height, with positive values upward.
        return tracePath (std::min (in.size(), v.size()), [&] (size_t i) {
            return juce::Point<float> (plot.getX() + plot.getWidth() * static_cast<float> (i) / span, centre - (plot.getHeight() / 2) * v[i] / s);
        });
    };

    if (traceOn (view::traceOut))
    {
        const auto out = trace (capture.output);
        // The fill closes the trace along the centre line, shading between the output and zero.
        auto area = out;
        area.lineTo (plot.getRight(), centre);
        area.lineTo (plot.getX(), centre);
        area.closeSubPath();
        g.setColour (t.traceA.withAlpha (0.12f));
        g.fillPath (area);
        strokeTrace (g, out, t.traceA, 4.4f, 1.9f);
    }
    if (traceOn (view::traceIn))
    {
        const float dash[] = { 3.0f, 3.0f };
        juce::Path dashed;
        // The input is stroked as 3 px dashes with 3 px gaps, drawn over the output.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, trace (in), dash, 2);
        g.setColour (t.displayInk.withAlpha (0.55f));
        g.fillPath (dashed);
    }
}

//==============================================================================
WaveshaperDisplay::WaveshaperDisplay (const LookAndFeel& look, juce::String displayTitle)
    : SineCaptureDisplay (look, std::move (displayTitle))
{
}

void WaveshaperDisplay::feed (const UiFeed& feed)
{
    // Without frames the live level neither rises nor decays.
    if (feed.frameCount == 0 || feed.frames == nullptr)
        return;
    float peak = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
        peak = std::max (peak, feed.frames[i].inPeak);
    const auto before = shownDot();
    // The level is the tick's input peak or the previous level decayed with a 0.3 s time constant,
    // whichever is larger. After 0.3 s of silence it has fallen to about 37%.
    liveLevel = std::max (peak, liveLevel * std::exp (-feed.dt / 0.3f));
    // Repaints only when the dot appears, disappears or moves.
    if (shownDot() != before)
        repaint();
}

std::tuple<bool, float, float> WaveshaperDisplay::shownDot() const
{
    // No dot without a capture, or once the level has decayed to 0.0001 or below.
    if (capture.input.empty() || liveLevel <= 0.0001f)
        return { false, 0.0f, 0.0f };
    const auto [x, y] = liveDot();
    return { true, x, y };
}

std::pair<float, float> WaveshaperDisplay::liveDot() const
{
    const auto& in = capture.input;
    if (in.empty())
        return { 0.0f, 0.0f };
    // The target is clamped to the capture's amplitude, so a louder live input holds the dot at
    // the curve's top.
    const float target = liveLevel < 0.0f ? 0.0f : std::min (capture.amplitude, liveLevel);
    // The rising quarter of the first period; above the test level the dot stays at its top.
    const size_t quarter = std::min (in.size(), in.size() / 8 + 1);
    // The input sample nearest the target wins; ties keep the earlier sample.
    size_t best = 0;
    for (size_t i = 1; i < quarter; ++i)
        if (std::abs (in[i] - target) < std::abs (in[best] - target))
            best = i;
    // An index past the end of the output reads 0 there.
    return { in[best], best < capture.output.size() ? capture.output[best] : 0.0f };
}

void WaveshaperDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    // The side is the largest square that leaves 16 px across and 10 px down; it is centred in the
    // glass.
    const float side = std::max (0.0f, std::min (G.getWidth() - 16.0f, G.getHeight() - 10.0f));
    const float h = side / 2;
    const auto c = G.getCentre();
    const juce::Rectangle<float> square (c.x - h, c.y - h, side, side);
    for (int q = 1; q <= 3; ++q)
    {
        // The middle lines, at zero input and zero output, are drawn brighter.
        g.setColour (q == 2 ? t.displayGrid.brighter (0.2f) : t.displayGrid);
        const float f = side * static_cast<float> (q) / 4.0f;
        g.fillRect (square.getX() + f, square.getY(), 1.0f, side);
        g.fillRect (square.getX(), square.getY() + f, side, 1.0f);
    }
    const float dash[] = { 3.0f, 4.0f };
    g.setColour (t.displayInk.withAlpha (0.3f));
    // The diagonal from bottom left to top right marks output equal to input, since both axes
    // share one scale.
    g.drawDashedLine ({ square.getX(), square.getBottom(), square.getRight(), square.getY() }, dash, 2, 1.0f);

    const auto& in = capture.input;
    const float k = scale();
    // Maps an (input, output) pair into the square, with the scale at its half-side and output
    // upward.
    const auto at = [&] (float x, float y) { return juce::Point<float> (c.x + h * x / k, c.y - h * y / k); };
    if (! in.empty())
    {
        // One period, closed on itself: a clean unit draws a line, hysteresis or phase a loop.
        const size_t n = std::min (in.size(), capture.output.size());
        // Traces the first half of the paired samples and then closes back to the first point.
        auto shape = tracePath (n / 2, [&] (size_t i) { return at (in[i], capture.output[i]); });
        if (n > 0)
            shape.lineTo (at (in[0], capture.output[0]));
        strokeTrace (g, shape, t.traceA, 4.0f, 1.8f);
    }

    drawGridLabel (g, "IN", { square.getRight() - 24.0f, square.getBottom() - 12.0f, 22.0f, 12.0f }, juce::Justification::centredRight);
    drawGridLabel (g, "OUT", { square.getX() + 2.0f, square.getY(), 28.0f, 12.0f }, juce::Justification::centredLeft);

    // The live dot is a faint 14 px halo with a 6 px white centre at the point on the curve.
    if (const auto [shows, x, y] = shownDot(); shows)
    {
        const auto p = at (x, y);
        g.setColour (t.traceA.withAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (p));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));
    }
}

//==============================================================================
HarmonicBarsDisplay::HarmonicBarsDisplay (const LookAndFeel& look, juce::String displayTitle)
    : SineCaptureDisplay (look, std::move (displayTitle))
{
}

juce::Rectangle<float> HarmonicBarsDisplay::barArea (juce::Rectangle<float> G)
{
    return { G.getX() + 2.0f, G.getY() + 2.0f, std::max (0.0f, G.getWidth() - 4.0f),
             std::max (0.0f, std::max (0.0f, G.getHeight() - 14.0f) - 4.0f) };
}

juce::Rectangle<float> HarmonicBarsDisplay::barFor (juce::Rectangle<float> area, int n, float db)
{
    // Each harmonic gets a tenth of the width.
    const float slot = area.getWidth() / 10.0f;
    // Height is linear from -84 dB (none) to 0 dB (full), so -42 dB is half the area.
    const float height = juce::jlimit (0.0f, 1.0f, (db - barsFloorDb) / -barsFloorDb) * area.getHeight();
    const float width = 0.56f * slot;
    // The bar is 56% of its slot wide, centred, and stands on the area's bottom.
    return { area.getX() + static_cast<float> (n - 1) * slot + (slot - width) / 2, area.getBottom() - height, width, height };
}

void HarmonicBarsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    const auto area = barArea (G);
    const float slot = area.getWidth() / 10.0f;
    g.setColour (t.displayGrid);
    // Grid lines at 0 to -80 dB in 20 dB steps, placed where a bar of that level would end.
    for (int db = 0; db >= -80; db -= 20)
        g.fillRect (area.getX(), barFor (area, 1, static_cast<float> (db)).getY(), area.getWidth(), 1.0f);
    for (int n = 1; n <= 10; ++n)
        drawGridLabel (g, "H" + juce::String (n), { area.getX() + static_cast<float> (n - 1) * slot, area.getBottom() + 2.0f, slot, 12.0f },
                       juce::Justification::centred);

    // Without a capture only the grid and labels are drawn.
    if (capture.input.empty())
        return;
    // harmonicsDb[0] is harmonic 1; it is drawn in the second trace colour whatever the trace
    // switches say.
    if (capture.harmonicsDb[0] > barsFloorDb)
    {
        g.setColour (t.traceB.withAlpha (0.55f));
        g.fillRect (barFor (area, 1, capture.harmonicsDb[0]));
    }
    if (! traceOn (view::traceHarm))
        return;
    for (int n = 2; n <= 10; ++n)
    {
        // harmonicsDb is zero-based, so harmonic n is entry n - 1.
        const float db = capture.harmonicsDb[n - 1];
        if (db <= barsFloorDb)
            continue;
        const auto bar = barFor (area, n, db);
        g.setColour (t.traceA);
        g.fillRect (bar);
        g.setColour (t.traceA.withAlpha (0.25f));
        // An outline 1 px outside each bar, at a quarter of its colour's strength.
        g.drawRect (bar.expanded (1.0f), 1.0f);
    }
}

} // namespace quillmoor::hw
