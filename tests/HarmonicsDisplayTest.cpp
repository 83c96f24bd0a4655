// The harmonics display's tracking of a tone in the live output, and the
// sine-capture displays' live level, live dot and H1-only bars.

#include "HwHarmonicBarsDisplay.h"
#include "HwHarmonicsDisplay.h"
#include "HwPlotDrawing.h"
#include "HwWaveformDisplay.h"
#include "HwWaveshaperDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using namespace quillmoor::hw;

constexpr double rate = 48000.0;

/** An output history of a steady sine of a peak level in dBFS. */
std::vector<float> sineHistory (double hz, float dbfs)
{
    // Peak level is 10^(dbfs / 20): -6 dBFS gives about 0.501 and -60 dBFS gives 0.001. The phase
    // starts at zero on the first sample.
    std::vector<float> h (FeedCollector::historyLength);
    const float peak = std::pow (10.0f, dbfs / 20.0f);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = peak * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (i) / rate));
    return h;
}

UiFeed historyFeed (const std::vector<float>& history)
{
    UiFeed feed;
    feed.sampleRate = rate;
    feed.dt = 1.0f / 30.0f;
    // The feed holds a pointer into the vector rather than its own copy, so the vector must
    // outlive every use of the feed.
    feed.outMid = history.data();
    feed.historyLength = static_cast<int> (history.size());
    // 1600 new samples per tick is 48000 / 30, which matches the dt of one thirtieth of a second.
    feed.newSamples = 1600;
    return feed;
}

juce::Image render (Display& d)
{
    // The image starts fully transparent, so any alpha a test reads back was painted by the
    // display.
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    d.paintEntireComponent (g, true);
    return image;
}

class HarmonicsDisplayTest : public ::testing::Test
{
protected:
    LookAndFeel lnf { Theme() };
    HarmonicsDisplay display { lnf };
};

TEST_F (HarmonicsDisplayTest, TracksTonesOfFortyHertzToFourKilohertzFromMinusSeventyDbfs)
{
    // binHz is the width of one spectrum bin; onBin puts a tone exactly on bin 37, where no level
    // is lost between bins.
    const double binHz = rate / Spectrum::size;
    // Centred on a bin, a tone reads its full level: -75 dBFS stays 5 dB under the -70 needed.
    const double onBin = 37 * binHz;
    struct Case { double hz; float dbfs; bool tracked; };
    // The cases, in order: 1 kHz at -6 dBFS is tracked, on-bin at -60 is tracked, on-bin at -75 is
    // below the -70 floor, 30 Hz is below the 40 Hz range, and 3 kHz at -20 is tracked.
    for (const auto& c : { Case { 1000.0, -6.0f, true }, Case { onBin, -60.0f, true }, Case { onBin, -75.0f, false },
                           Case { 30.0, -6.0f, false }, Case { 3000.0, -20.0f, true } })
    {
        // Each case gets a new display because a display keeps its last tone, as the next test
        // shows, and that would hide an untracked case.
        HarmonicsDisplay fresh (lnf);
        const auto history = sineHistory (c.hz, c.dbfs);
        fresh.feed (historyFeed (history));
        if (! c.tracked)
        {
            // A tone that is not tracked must leave fundamentalHz at 0.
            EXPECT_EQ (fresh.fundamentalHz, 0.0f) << c.hz << " Hz at " << c.dbfs;
            continue;
        }
        // The tracked frequency must fall within 0.3 of a bin of the true one. harmonics[0] holds
        // the fundamental and harmonics[2] the third harmonic.
        EXPECT_NEAR (fresh.fundamentalHz, c.hz, 0.3 * binHz) << c.hz << " Hz at " << c.dbfs;
        // The fundamental's bin reads its level, less at most the window's 1.42 dB between bins.
        EXPECT_LE (fresh.harmonics[0], c.dbfs + 0.05f) << c.hz;
        EXPECT_GE (fresh.harmonics[0], c.dbfs - 1.5f) << c.hz;
        // A clean sine: its harmonics stay down at the window's leakage, far below it.
        EXPECT_LT (fresh.harmonics[2], c.dbfs - 60.0f) << c.hz;
    }
}

TEST_F (HarmonicsDisplayTest, KeepsTheLastToneWhenTheOutputFallsSilent)
{
    const auto tone = sineHistory (1000.0, -6.0f);
    display.feed (historyFeed (tone));
    const auto tracked = display.fundamentalHz;
    const auto levels = display.harmonics;
    ASSERT_GT (tracked, 0.0f);

    // A silent history must not clear the tracked tone or its harmonic levels, but the spectrum
    // bins do follow the silence, down to -140.
    const std::vector<float> silence (FeedCollector::historyLength, 0.0f);
    display.feed (historyFeed (silence));
    EXPECT_EQ (display.fundamentalHz, tracked);
    EXPECT_EQ (display.harmonics, levels);
    EXPECT_EQ (display.bins[100], -140.0f) << "the spectrum line shows the silent block";
}

TEST_F (HarmonicsDisplayTest, DrawsTheSpectrumLineAndABarAtTheFundamental)
{
    // A tone over a noise floor near -80 dB per bin, which puts the line well above the plot's bottom.
    auto history = sineHistory (1000.0, -6.0f);
    // A fixed seed keeps the noise the same on every run. The noise is uniform within about
    // ±0.0051, that is 0.003 × 1.7.
    juce::Random noise (7);
    for (auto& v : history)
        v += 0.003f * (2.0f * noise.nextFloat() - 1.0f) * 1.7f;
    display.feed (historyFeed (history));
    display.setSize (400, 196);
    const auto image = render (display);

    const auto g = display.glass();
    // The plot is the glass less 30 pixels on the right and 12 at the bottom, and logFrequencyX is
    // used to find a frequency's column in it.
    const juce::Rectangle<float> plot (g.getX(), g.getY(), g.getWidth() - 30.0f, g.getHeight() - 12.0f);
    // Scans one pixel column from from to to and reports whether any pixel there has alpha above
    // 60.
    const auto lineIn = [&] (float hz, float from, float to) {
        const int x = juce::roundToInt (logFrequencyX (plot, hz));
        for (int y = juce::roundToInt (from); y < juce::roundToInt (to); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 60)
                return true;
        return false;
    };
    // At 700 Hz, away from the tone, the line must appear above the lowest tenth of the plot. The
    // fundamental's bar must fill the lower half at 1 kHz, ending 2 pixels above the bottom.
    EXPECT_TRUE (lineIn (700.0f, plot.getY(), plot.getBottom() - 0.1f * plot.getHeight())) << "the spectrum line over the noise";
    EXPECT_TRUE (lineIn (1000.0f, plot.getBottom() - 0.5f * plot.getHeight(), plot.getBottom() - 2.0f)) << "the fundamental's bar";
}

TEST_F (HarmonicsDisplayTest, BarsEndAtTwentyKilohertz)
{
    // A 3 kHz fundamental has its sixth harmonic at 18 kHz; the seventh, at 21 kHz, is not drawn.
    display.setSize (400, 196);
    display.fundamentalHz = 3000.0f;
    // All harmonics are set to -20 dB, so only the frequency limit can decide whether a bar is
    // drawn.
    display.harmonics.fill (-20.0f);
    const auto image = render (display);
    const auto g = display.glass();
    const juce::Rectangle<float> plot (g.getX(), g.getY(), g.getWidth() - 30.0f, g.getHeight() - 12.0f);
    const auto barAt = [&] (float hz) {
        // Reads the pixel 10 pixels above the plot's bottom; alpha above 200 counts as a solid
        // bar.
        return image.getPixelAt (juce::roundToInt (logFrequencyX (plot, hz)), juce::roundToInt (plot.getBottom() - 10.0f)).getAlpha() > 200;
    };
    EXPECT_TRUE (barAt (3000.0f));
    EXPECT_TRUE (barAt (18000.0f));
    EXPECT_FALSE (barAt (21000.0f));
}

/** Two periods of 48 samples of the 0.5 test sine, and an output made from it. */
SineCapture captureOf (float (*shape) (float))
{
    SineCapture c;
    c.sampleRate = rate;
    c.frequency = 1000.0;
    c.amplitude = 0.5f;
    // 96 samples are two periods of 48; at 48 kHz, 48 samples make 1 kHz, which matches frequency.
    // Using k % 48 makes the second period repeat the first exactly.
    for (int k = 0; k < 96; ++k)
    {
        c.input.push_back (0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * (k % 48) / 48.0)));
        c.output.push_back (shape (c.input.back()));
    }
    // Harmonic levels are H1 at 0 dB, H3 at -20 dB and every other harmonic, H2 included, at -140.
    std::fill (std::begin (c.harmonicsDb), std::end (c.harmonicsDb), -140.0f);
    c.harmonicsDb[0] = 0.0f;
    c.harmonicsDb[2] = -20.0f;
    c.fundamentalDb = -6.0f;
    return c;
}

TEST (SineCaptureDisplayTest, LiveLevelRisesAtOnceAndDecaysWithAThirdOfASecond)
{
    LookAndFeel lnf { Theme() };
    WaveshaperDisplay shaper (lnf);
    std::vector<MeterFrame> frames (2);
    // Within one feed the level takes the largest frame peak at once: 0.2 and 0.4 give 0.4.
    frames[0].inPeak = 0.2f;
    frames[1].inPeak = 0.4f;
    UiFeed feed;
    feed.frames = frames.data();
    feed.frameCount = 2;
    feed.dt = 0.3f;
    shaper.feed (feed);
    EXPECT_FLOAT_EQ (shaper.liveLevel, 0.4f);
    frames[0].inPeak = frames[1].inPeak = 0.0f;
    shaper.feed (feed);
    // With zero peaks and dt 0.3 s, the level falls by exp(-0.3 / 0.3) = exp(-1), about 0.147 from
    // 0.4, which is a time constant of 0.3 s.
    EXPECT_NEAR (shaper.liveLevel, 0.4f * std::exp (-1.0f), 1e-6f);
    // A tick with no frames keeps the level even though dt is still 0.3.
    feed.frameCount = 0;
    shaper.feed (feed);
    EXPECT_NEAR (shaper.liveLevel, 0.4f * std::exp (-1.0f), 1e-6f) << "a tick without frames changes nothing";
}

TEST (SineCaptureDisplayTest, LiveDotClimbsTheRisingQuarterAndStopsAtItsTop)
{
    LookAndFeel lnf { Theme() };
    WaveshaperDisplay shaper (lnf);
    EXPECT_EQ (shaper.liveDot(), std::make_pair (0.0f, 0.0f)) << "no capture yet";
    shaper.capture = captureOf ([] (float x) { return 0.8f * x; });

    struct Case { float live; float input; };
    // Sample 6 is 0.5·sin(π/4), about 0.354, and sample 7 is about 0.397. A live level of 0.36
    // therefore lands on sample 6.
    const float sample6 = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 6 / 48.0));
    // The cases fit a dot placed at the last rising-quarter sample not above the live level. It is
    // held at sample 0 when the level is below it (-1 gives 0) and at the top of 0.5 when the
    // level is above it (0.9 gives 0.5).
    for (const auto& c : { Case { -1.0f, 0.0f }, Case { 0.36f, sample6 }, Case { 0.5f, 0.5f }, Case { 0.9f, 0.5f } })
    {
        shaper.liveLevel = c.live;
        const auto [in, out] = shaper.liveDot();
        EXPECT_FLOAT_EQ (in, c.input) << c.live;
        // The dot's output is the output sample at the same index, which is 0.8 times the input
        // for this shape.
        EXPECT_FLOAT_EQ (out, 0.8f * c.input) << c.live;
    }
}

TEST (SineCaptureDisplayTest, BarsWithoutTheHarmonicsTraceShowOnlyTheFundamental)
{
    LookAndFeel lnf { Theme() };
    std::map<juce::String, juce::var> view;
    DisplayContext context (lnf);
    // Each view key returns the value stored in the map, or the fallback when the key is absent,
    // so the test can switch the harmonics trace on and off.
    context.getView = [&] (const juce::Identifier& key, const juce::var& fallback)
    { return view.count (key.toString()) ? view[key.toString()] : fallback; };
    HarmonicBarsDisplay bars (context);
    bars.setBounds (0, 0, 320, 196);
    bars.capture = captureOf ([] (float x) { return x; });

    const auto area = HarmonicBarsDisplay::barArea (bars.glass());
    const auto litAt = [&] (const juce::Image& image, int n) {
        const auto bar = HarmonicBarsDisplay::barFor (area, n, bars.capture.harmonicsDb[n - 1]);
        // A bar counts as drawn when the pixel 3 pixels above the bar area's bottom, at the bar's
        // centre, has alpha above 100.
        return image.getPixelAt (juce::roundToInt (bar.getCentreX()), juce::roundToInt (area.getBottom() - 3.0f)).getAlpha() > 100;
    };
    const auto on = render (bars);
    EXPECT_TRUE (litAt (on, 1));
    EXPECT_TRUE (litAt (on, 3));
    EXPECT_FALSE (litAt (on, 2)) << "an absent harmonic has no bar";
    // With traceHarm false, H3's -20 dB bar disappears and only the fundamental is drawn.
    view["traceHarm"] = false;
    const auto off = render (bars);
    EXPECT_TRUE (litAt (off, 1));
    EXPECT_FALSE (litAt (off, 3));
}

} // namespace
