// The curve displays: the ratio and threshold read from a transfer curve, the
// level trail, and the scale of the shared spectrum analysis.

#include "HwCurveDisplays.h"
#include "HwCorvaneCompLaws.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace quillmoor::hw;

/** A transfer curve in 1 dB steps from -60 to 0 dBFS: unity below the knee, the given output slope above. */
Curve kneeCurve (float kneeDb, float outputSlope)
{
    Curve c;
    for (int i = -60; i <= 0; ++i)
    {
        const auto in = static_cast<float> (i);
        c.emplace_back (in, in <= kneeDb ? in : kneeDb + (in - kneeDb) * outputSlope);
    }
    return c;
}

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

class CurveDisplayTest : public ::testing::Test
{
protected:
    LookAndFeel lnf { Theme() };
    TransferDisplay transfer { lnf };
};

TEST_F (CurveDisplayTest, RatioOfEachOfTheTwelveRatioSettings)
{
    // The engine's output slope above the knee is 1 - s; beyond the limit it falls.
    const char* expected[12] = { "1.2:1", "1.3:1", "1.6:1", "2.0:1", "2.8:1", "5.0:1", "10:1",
                                 "\xe2\x88\x92" "3.3:1", "\xe2\x88\x92" "1.0:1", "\xe2\x88\x92" "0.5:1",
                                 "\xe2\x88\x92" "0.3:1", "\xe2\x88\x92" "0.3:1" };
    for (int dial = 0; dial < 12; ++dial)
    {
        const double s = hwcorvanecomp::laws::slope[dial];
        transfer.setCurve (kneeCurve (-30.0f, static_cast<float> (1.0 - s)));
        EXPECT_EQ (transfer.measuredRatio(), utf8 (expected[dial])) << "dial " << dial;
        // The gain has fallen by 1 dB at 1 / s above the knee; the reading is the point before.
        ASSERT_TRUE (transfer.measuredThreshold().has_value()) << "dial " << dial;
        EXPECT_GE (*transfer.measuredThreshold(), -30.0f) << "dial " << dial;
        EXPECT_LE (*transfer.measuredThreshold(), -30.0f + 1.0 / s) << "dial " << dial;
    }
}

TEST_F (CurveDisplayTest, RatioAndThresholdAtTheEdges)
{
    struct Case { Curve curve; const char* ratio; bool threshold; };
    const Case cases[] = {
        { kneeCurve (0.0f, 1.0f), "", false },                 // a straight line of slope 1
        { kneeCurve (-30.0f, 0.0f), "\xe2\x88\x9e:1", true },  // a flat top
        { kneeCurve (-30.0f, 0.0001f), "\xe2\x88\x9e:1", true },
        { kneeCurve (-30.0f, 0.25f), "4.0:1", true },
        { kneeCurve (-30.0f, 1.0f / 12.0f), "12:1", true },
        { kneeCurve (-30.0f, 0.95f), "", true },               // less than 1.1:1 reports nothing
        { Curve { { -60.0f, -60.0f }, { 0.0f, -20.0f } }, "", false },
        { Curve { { -3.0f, -3.0f }, { -2.0f, -2.0f }, { 0.0f, -1.0f } }, "", false },
    };
    for (const auto& c : cases)
    {
        transfer.setCurve (c.curve);
        EXPECT_EQ (transfer.measuredRatio(), utf8 (c.ratio)) << c.ratio;
        EXPECT_EQ (transfer.measuredThreshold().has_value(), c.threshold) << c.ratio;
        EXPECT_EQ (transfer.caption(), transfer.measuredRatio());
    }
}

TEST_F (CurveDisplayTest, TrailTakesLoudTicksAndKeepsTheLastNinety)
{
    MeterFrame frame;
    frame.numSamples = 512;
    UiFeed feed;
    feed.frames = &frame;
    feed.frameCount = 1;

    frame.inMeanSquare = frame.outMeanSquare = std::pow (10.0f, -95.0f / 10.0f);
    transfer.feed (feed);
    EXPECT_EQ (transfer.dotCount, 0);

    for (int i = 0; i < 100; ++i)
    {
        frame.inMeanSquare = std::pow (10.0f, (-40.0f + static_cast<float> (i) * 0.1f) / 10.0f);
        frame.outMeanSquare = std::pow (10.0f, -50.0f / 10.0f);
        transfer.feed (feed);
    }
    EXPECT_EQ (transfer.dotCount, TransferDisplay::trailLength);
    ASSERT_TRUE (transfer.newestDot().has_value());
    EXPECT_NEAR (transfer.newestDot()->first, -30.1f, 0.01f);
    EXPECT_NEAR (transfer.newestDot()->second, -50.0f, 0.01f);
}

/** The bin of a frequency and the level there, for a sine of the given peak. */
std::pair<int, float> sinePeak (double sampleRate, double hz, float peak)
{
    std::vector<float> sine (Spectrum::size);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = peak * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (i) / sampleRate));
    Spectrum spectrum;
    std::vector<float> bins (Spectrum::bins);
    spectrum.analyse (sine.data(), static_cast<int> (sine.size()), bins.data());
    const auto top = std::max_element (bins.begin(), bins.end());
    return { static_cast<int> (top - bins.begin()), *top };
}

TEST (SpectrumTest, FullScaleSinePeaksAtZeroDbfsInItsBin)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto [bin, level] = sinePeak (rate, 1000.0, 1.0f);
        EXPECT_NEAR (bin, std::lround (1000.0 * Spectrum::size / rate), 1) << rate;
        // A Hann window loses at most 1.42 dB between bins; the bin nearest the sine is within that.
        EXPECT_LE (level, 0.05f) << rate;
        EXPECT_GE (level, -1.5f) << rate;
    }
    // A sine centred on a bin reads its peak level exactly.
    EXPECT_NEAR (sinePeak (48000.0, 48000.0 * 100 / Spectrum::size, 0.1f).second, -20.0f, 0.05f);
}

TEST (SpectrumTest, SilenceAndShortInputsStayOnTheFloor)
{
    Spectrum spectrum;
    std::vector<float> bins (Spectrum::bins, 1.0f);
    spectrum.analyse (nullptr, 0, bins.data());
    for (float b : bins)
        ASSERT_EQ (b, -140.0f);
}

TEST (SpectrumTest, TraceOfASteady1kHzSinePeaksInBands33And34AndFallsAfter)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        std::vector<float> history (8192);
        for (size_t i = 0; i < history.size(); ++i)
            history[i] = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * static_cast<double> (i) / rate));
        UiFeed feed;
        feed.sampleRate = rate;
        feed.dt = 1.0f / 30.0f;
        feed.outMid = history.data();
        feed.historyLength = static_cast<int> (history.size());
        feed.newSamples = 1470;

        SpectrumTrace trace;
        for (int i = 0; i < 5; ++i)
            trace.feed (feed);
        const auto top = std::max_element (trace.bands.begin(), trace.bands.end()) - trace.bands.begin();
        EXPECT_TRUE (top == 33 || top == 34) << rate << " band " << top;
        const float held = trace.bands[static_cast<size_t> (top)];
        EXPECT_NEAR (trace.at (1000.0f), held, 3.0f);

        feed.newSamples = 0;
        feed.dt = 1.0f;
        trace.feed (feed);
        EXPECT_NEAR (trace.bands[static_cast<size_t> (top)], held - 12.0f, 1e-4f) << rate;
    }
}

} // namespace
