// The curve displays: the ratio and threshold read from a transfer curve, the
// level trail, and the scale of the shared spectrum analysis.

#include "HwProcessCurveDisplay.h"
#include "HwTransferDisplay.h"
#include "BrevitorDialLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

/** The caption a reading shows: the reading named as measured, or nothing. */
juce::String captionOf (const juce::String& ratio) { return ratio.isEmpty() ? juce::String() : "MEASURED " + ratio; }

TEST_F (CurveDisplayTest, RatioOfEachOfTheTwelveRatioSettings)
{
    // The engine's output slope above the knee is 1 - s; beyond the limit the top falls, which reads as no ratio.
    const char* expected[12] = { "1.2:1", "1.3:1", "1.6:1", "2.0:1", "2.8:1", "5.0:1", "10:1", "", "", "", "", "" };
    for (int dial = 0; dial < 12; ++dial)
    {
        const double s = qx::laws::slope[dial];
        transfer.setCurve (kneeCurve (-30.0f, static_cast<float> (1.0 - s)));
        EXPECT_EQ (transfer.measuredRatio(), utf8 (expected[dial])) << "dial " << dial;
        EXPECT_EQ (transfer.caption(), captionOf (utf8 (expected[dial]))) << "dial " << dial;
        // The gain has fallen by 1 dB at 1 / s above the knee; the reading is the point before.
        ASSERT_TRUE (transfer.measuredThreshold().has_value()) << "dial " << dial;
        EXPECT_GE (*transfer.measuredThreshold(), -30.0f) << "dial " << dial;
        EXPECT_LE (*transfer.measuredThreshold(), -30.0f + 1.0 / s) << "dial " << dial;
    }
}

/** A curve at unity up to a knee, then at an output level that no longer follows the input. */
Curve flooredCurve (float kneeDb, float floorDb)
{
    Curve c;
    for (int i = -60; i <= 0; i += 3)
        c.emplace_back (static_cast<float> (i), static_cast<float> (i) <= kneeDb ? static_cast<float> (i) : floorDb);
    return c;
}

TEST_F (CurveDisplayTest, RatioAndThresholdAtTheEdges)
{
    struct Case { Curve curve; const char* ratio; bool threshold; };
    const Case cases[] = {
        { kneeCurve (0.0f, 1.0f), "", false },                 // a straight line of slope 1
        { kneeCurve (-30.0f, 0.0f), "\xe2\x88\x9e:1", true },  // a flat top
        { kneeCurve (-30.0f, 0.0001f), "\xe2\x88\x9e:1", true },
        { kneeCurve (-30.0f, 0.049f), "\xe2\x88\x9e:1", true }, // 0.29 dB over the top 6 dB: flat within the measurement
        { kneeCurve (-30.0f, -0.049f), "\xe2\x88\x9e:1", true },
        { kneeCurve (-30.0f, 0.06f), "17:1", true },           // 0.36 dB: steep, yet a ratio
        { kneeCurve (-30.0f, -0.3f), "", true },               // a falling top reports nothing
        { kneeCurve (-30.0f, 0.25f), "4.0:1", true },
        { kneeCurve (-30.0f, 1.0f / 12.0f), "12:1", true },
        { kneeCurve (-30.0f, 0.95f), "", true },               // less than 1.1:1 reports nothing
        { flooredCurve (-12.0f, -120.0f), "", true },          // the top lies on the measurement's floor
        { flooredCurve (-12.0f, -97.0f), "", true },
        { Curve { { -60.0f, -60.0f }, { 0.0f, -20.0f } }, "", false },
        { Curve { { -3.0f, -3.0f }, { -2.0f, -2.0f }, { 0.0f, -1.0f } }, "", false },
    };
    for (const auto& c : cases)
    {
        transfer.setCurve (c.curve);
        EXPECT_EQ (transfer.measuredRatio(), utf8 (c.ratio)) << c.ratio;
        EXPECT_EQ (transfer.measuredThreshold().has_value(), c.threshold) << c.ratio;
        EXPECT_EQ (transfer.caption(), captionOf (utf8 (c.ratio))) << c.ratio;
    }
}

TEST_F (CurveDisplayTest, PlotIsLabelledInDecibelsAtItsGridLines)
{
    transfer.setBounds (0, 0, 330, 196);
    juce::Image image (juce::Image::ARGB, 330, 196, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        transfer.paintEntireComponent (g, true);
    }
    const auto inked = [&image] (juce::Rectangle<float> box)
    {
        const auto b = box.getSmallestIntegerContainer();
        for (int y = b.getY(); y < b.getBottom(); ++y)
            for (int x = b.getX(); x < b.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 100)
                    return true;
        return false;
    };
    const auto q = transfer.plotArea();
    for (int db = -48; db <= 0; db += 12)
    {
        const float f = static_cast<float> (db + 60) / 60.0f;
        const float x = q.getX() + f * q.getWidth(), y = q.getBottom() - f * q.getHeight();
        EXPECT_TRUE (inked ({ x - 5.0f, q.getBottom() + 3.0f, 10.0f, 8.0f })) << db << " dB under the input axis";
        EXPECT_TRUE (inked ({ q.getX() - 14.0f, y - 2.0f, 10.0f, 4.0f })) << db << " dB beside the output axis";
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

namespace
{
using namespace quillmoor::hw;

/** A face with two parts: a low shelf tagged by its own level, and a tilt tagged by its difference. */
FaceSpec twoPartFace()
{
    FaceSpec face;
    face.eqRangeDb = 12.0f;
    face.responseParts.push_back ({ "Low", { "eqGain" }, { { "LOW", 20.0f, 200.0f, false }, { "OUT", 30000.0f, 40000.0f, false } } });
    face.responseParts.push_back ({ "Tilt", { "eqOn" }, { { "TILT", 1000.0f, 1010.0f, true }, { "BACK", 500.0f, 100.0f, true } } });
    return face;
}

class ProcessCurveTest : public ::testing::Test
{
protected:
    /** Makes the display anew, reading the view properties from the map. */
    ProcessCurveDisplay& remake()
    {
        DisplayContext context (lnf, face);
        context.getView = [this] (const juce::Identifier& key, const juce::var& fallback)
        { return view.count (key.toString()) ? view[key.toString()] : fallback; };
        made = std::make_unique<ProcessCurveDisplay> (context);
        return *made;
    }

    LookAndFeel lnf { Theme() };
    FaceSpec face = twoPartFace();
    std::map<juce::String, juce::var> view;
    std::unique_ptr<ProcessCurveDisplay> made;
    ProcessCurveDisplay& display = remake();
};

TEST_F (ProcessCurveTest, ResponseLookupInterpolatesInLogFrequencyAndHoldsItsEnds)
{
    EXPECT_EQ (display.curves.size(), 3u);
    EXPECT_FALSE (display.hasCurves());
    display.setCurve (0, { { 100.0f, 2.0f }, { 1000.0f, 4.0f }, { 10000.0f, -2.0f } });
    display.setCurve (7, { { 100.0f, 9.0f } });
    EXPECT_FLOAT_EQ (display.responseAt (0, 20.0f), 2.0f);
    EXPECT_NEAR (display.responseAt (0, std::sqrt (100.0f * 1000.0f)), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ (display.responseAt (0, 1000.0f), 4.0f);
    EXPECT_FLOAT_EQ (display.responseAt (0, 20000.0f), -2.0f);
    EXPECT_EQ (display.responseAt (1, 1000.0f), 0.0f) << "an empty curve";
    EXPECT_EQ (display.responseAt (7, 1000.0f), 0.0f) << "past the slots";
    display.setCurve (1, { { 20.0f, 0.0f } });
    display.setCurve (2, { { 20.0f, 0.0f } });
    EXPECT_TRUE (display.hasCurves());
    EXPECT_EQ (display.caption(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb1" "12 dB")));
}

TEST_F (ProcessCurveTest, TagsFindTheLargestEffectAndFallBackToTheirLowBound)
{
    EXPECT_TRUE (display.tags().empty()) << "no tags before the curves arrive";
    display.setCurve (0, { { 20.0f, 3.0f }, { 1000.0f, 3.0f }, { 20000.0f, 3.0f } });
    display.setCurve (1, { { 20.0f, 0.0f }, { 80.0f, -6.0f }, { 200.0f, 0.0f }, { 20000.0f, 0.0f } });
    display.setCurve (2, { { 20.0f, 1.0f }, { 20000.0f, 1.0f } });
    const auto tags = display.tags();
    ASSERT_EQ (tags.size(), 4u);
    EXPECT_EQ (tags[0].label, "LOW");
    EXPECT_NEAR (tags[0].hz, 80.0f, 2.0f);
    EXPECT_NEAR (tags[0].db, -6.0f, 0.2f);
    EXPECT_EQ (tags[0].curve, 1u);
    // Outside 20 Hz..20 kHz, or a low bound above the high one: the low bound, value 0.
    EXPECT_EQ (tags[1].hz, 30000.0f);
    EXPECT_EQ (tags[1].db, 0.0f);
    EXPECT_NEAR (tags[2].db, 2.0f, 1e-4f) << "the difference from the whole";
    EXPECT_EQ (tags[2].curve, 2u);
    EXPECT_EQ (tags[3].hz, 500.0f);
    EXPECT_EQ (tags[3].db, 0.0f);
}

TEST_F (ProcessCurveTest, ChipsAtNearlyTheSameFrequencyStack18Apart)
{
    const juce::Rectangle<float> plot (24.0f, 6.0f, 400.0f, 150.0f);
    const std::vector<ProcessCurveDisplay::Tag> tags = { { "ONE", 1000.0f, 0.0f, 1 }, { "TWO", 1010.0f, 0.0f, 1 },
                                                         { "FAR", 50.0f, 0.0f, 1 }, { "THREE", 990.0f, 0.0f, 2 } };
    const auto chips = display.chipAreas (plot, tags);
    ASSERT_EQ (chips.size(), 4u);
    EXPECT_EQ (chips[0].getY(), plot.getY() + 2.0f);
    EXPECT_EQ (chips[1].getY(), chips[0].getY() + 18.0f);
    EXPECT_EQ (chips[2].getY(), chips[0].getY()) << "a chip far away stays on top";
    EXPECT_EQ (chips[3].getY(), chips[0].getY() + 36.0f);
    for (const auto& c : chips)
        EXPECT_TRUE (plot.contains (c.withHeight (1.0f))) << c.toString();
}

TEST_F (ProcessCurveTest, CurvesTraceSwitchHidesThePartsButNotTheWhole)
{
    display.setCurve (0, { { 20.0f, 6.0f }, { 20000.0f, 6.0f } });
    display.setCurve (1, { { 20.0f, -6.0f }, { 20000.0f, -6.0f } });
    display.setCurve (2, { { 20.0f, -6.0f }, { 20000.0f, -6.0f } });
    display.setSize (480, 200);

    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, 480, 200, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
        return image;
    };
    const auto glass = display.glass();
    const juce::Rectangle<float> plot (glass.getX() + 24.0f, glass.getY() + 6.0f, glass.getWidth() - 28.0f, glass.getHeight() - 20.0f);
    const auto yAt = [&] (float db) { return juce::roundToInt (plot.getCentreY() - db / 12.0f * plot.getHeight() / 2); };
    const auto litAlong = [&] (const juce::Image& image, int y) {
        int lit = 0;
        for (int x = juce::roundToInt (plot.getX()) + 4; x < juce::roundToInt (plot.getRight()) - 4; ++x)
        {
            int alpha = 0;
            for (int dy = -2; dy <= 2; ++dy)
                alpha = std::max (alpha, static_cast<int> (image.getPixelAt (x, y + dy).getAlpha()));
            lit += alpha > 120 ? 1 : 0;
        }
        return lit;
    };

    auto on = render();
    EXPECT_GT (litAlong (on, yAt (6.0f)), 300);
    EXPECT_GT (litAlong (on, yAt (-6.0f)), 150) << "the dashed part curves";
    view["traceCurves"] = false;
    auto off = render();
    EXPECT_GT (litAlong (off, yAt (6.0f)), 300);
    EXPECT_LT (litAlong (off, yAt (-6.0f)), 10);
}

} // namespace
