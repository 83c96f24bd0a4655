// The EQ curve display on its own parameters: band texts, stepped and
// kilohertz bands, the drag's mapping of height onto gain, which node a
// click takes, and the strip that only tall glasses show.

#include "support/MouseEvents.h"
#include "HwEqCurveDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
using namespace quillmoor::hw;
using quillmoor::testing::eventAt;

// Fills only the name, tag, colour and the two parameter ids. The tag is the name's first
// character, so "Low" gives "L". An empty id matches none of the fixture's parameters, which is
// how the tests make a band with no gain ("Cut") or with no parameters at all ("Fixed").
FaceSpec::EqBand band (const char* name, const char* freq, const char* gain)
{
    FaceSpec::EqBand b;
    b.name = name;
    b.tag = juce::String (name).substring (0, 1);
    b.colour = juce::Colours::orange;
    b.freqParam = freq;
    b.gainParam = gain;
    return b;
}

/** A display with a flat measured response and parameters of every sort the bands can name. */
class EqCurveDisplayTest : public ::testing::Test
{
protected:
    // Every test starts from a built display with no bands; tests that need bands call setBands,
    // which replaces the display.
    EqCurveDisplayTest() { setBands ({}); }

    /** Makes the display anew for a face with these bands and range. */
    void setBands (std::vector<FaceSpec::EqBand> bands, float range = 18.0f)
    {
        // The face is a fixture member, so the context built next refers to these bands and range.
        // Any reference a test takes to `display->bands` must be taken after the last setBands.
        face.eqBands = std::move (bands);
        face.eqRangeDb = range;
        DisplayContext context (lnf, face);
        // Looks the id up by a linear search over the fixture's eight parameters. An unknown or
        // empty id gives nullptr.
        context.findParam = [this] (const juce::String& id) -> juce::RangedAudioParameter* {
            const std::initializer_list<juce::RangedAudioParameter*> all { &hz, &khz, &steps, &gain, &dial, &q, &shape, &enable };
            for (auto* p : all)
                if (p->getParameterID() == id)
                    return p;
            return nullptr;
        };
        // Reads the `view` map on every call, so a change made after the display is built
        // (traceCurve in the overlap test) takes effect at once. A missing key gives the caller's
        // fallback.
        context.getView = [this] (const juce::Identifier& key, const juce::var& fallback)
        { return view.count (key.toString()) ? view[key.toString()] : fallback; };
        display = std::make_unique<EqCurveDisplay> (context);
        // A height of 220 keeps the glass under the 300 points at which the strip appears, so
        // plotArea() is the glass less 46.
        display->setBounds (0, 0, 600, 220);
        // A flat 0 dB response over the audio band, so a dial band's measured gain reads 0 dB
        // until a test sets another response.
        display->setResponse ({ { 20.0f, 0.0f }, { 20000.0f, 0.0f } });
    }

    // Presses on node i's centre, makes one move straight to `to`, then releases. Only the end
    // point sets the parameters, and dragBand is back at -1 afterwards.
    void drag (int i, juce::Point<float> to)
    {
        const auto from = display->nodeArea (i).getCentre();
        display->mouseDown (eventAt (*display, from));
        display->mouseDrag (eventAt (*display, to));
        display->mouseUp (eventAt (*display, to));
    }

    LookAndFeel lnf { Theme() };
    FaceSpec face;
    std::unique_ptr<EqCurveDisplay> display;
    std::map<juce::String, juce::var> view;
    // Covers 20 Hz to 20 kHz in 1 Hz steps with a 0.25 skew. The tests set exact hertz through
    // convertTo0to1 rather than raw normalised values.
    juce::AudioParameterFloat hz { "hz", "Hz", { 20.0f, 20000.0f, 1.0f, 0.25f }, 1000.0f };
    // Its "kHz" label makes the display read it in kilohertz, so the default of 2.5 is taken as
    // 2500 Hz.
    juce::AudioParameterFloat khz { "khz", "kHz", { 0.02f, 20.0f, 0.01f }, 2.5f, juce::AudioParameterFloatAttributes().withLabel ("kHz") };
    // A plain 0..1 value that a stepped band maps onto its freqSteps. With five steps, each step
    // is 0.25 apart.
    juce::AudioParameterFloat steps { "steps", "Steps", 0.0f, 1.0f, 0.0f };
    // The 0.5 step is what snaps a dragged gain to half decibels, e.g. -4.2 to -4.0.
    juce::AudioParameterFloat gain { "gain", "Gain", { -12.0f, 12.0f, 0.5f }, 0.0f };
    juce::AudioParameterFloat dial { "dial", "Dial", 0.0f, 10.0f, 5.0f };
    juce::AudioParameterFloat q { "q", "Q", 0.5f, 4.0f, 1.0f };
    juce::AudioParameterBool shape { "shape", "Shape", true };
    juce::AudioParameterBool enable { "enable", "Enable", true };
};

TEST_F (EqCurveDisplayTest, CardsWriteFrequencyGainQAndShape)
{
    auto full = band ("Low", "hz", "gain");
    full.qParam = "q";
    full.shapeParam = "shape";
    auto dialBand = band ("Air", "khz", "dial");
    dialBand.dialGain = true;
    dialBand.enableParam = "enable";
    setBands ({ full, dialBand, band ("Cut", "hz", ""), band ("Fixed", "", "") });
    const auto& b = display->bands;
    // The separator the display puts between the fields of a band's detail text.
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

    struct Case { float hz; const char* text; };
    // Up to 1 kHz the text is plain hertz; from there on it is in k with trailing zeros dropped:
    // 1000 gives "1k Hz", 2500 gives "2.5k Hz", 12500 gives "12.5k Hz".
    for (const auto& c : { Case { 250.0f, "250 Hz" }, Case { 1000.0f, "1k Hz" }, Case { 2500.0f, "2.5k Hz" },
                           Case { 12000.0f, "12k Hz" }, Case { 12500.0f, "12.5k Hz" } })
    {
        hz.setValueNotifyingHost (hz.convertTo0to1 (c.hz));
        EXPECT_EQ (display->bandValue (b[0]), c.text) << c.hz;
    }
    EXPECT_FLOAT_EQ (display->bandHz (b[1]), 2500.0f) << "a kHz parameter reads in kilohertz";
    EXPECT_FLOAT_EQ (display->bandHz (b[3]), 1000.0f) << "no frequency parameter and no fixed frequency";

    gain.setValueNotifyingHost (gain.convertTo0to1 (3.0f));
    // The fields come in a fixed order: signed gain to one decimal, then the Q parameter's own
    // text, then the shape. Shape true reads BELL and false reads SHELF, and zero gain has no
    // sign.
    EXPECT_EQ (display->bandDetail (b[0]), "+3.0 dB" + dot + "Q " + q.getCurrentValueAsText() + dot + "BELL");
    gain.setValueNotifyingHost (gain.convertTo0to1 (-2.5f));
    shape.setValueNotifyingHost (0.0f);
    EXPECT_TRUE (display->bandDetail (b[0]).startsWith ("-2.5 dB")) << display->bandDetail (b[0]);
    EXPECT_TRUE (display->bandDetail (b[0]).endsWith ("SHELF"));
    gain.setValueNotifyingHost (gain.convertTo0to1 (0.0f));
    EXPECT_TRUE (display->bandDetail (b[0]).startsWith ("0.0 dB"));

    // A dial band reads the measured gain at its frequency, then its own dial text.
    display->setResponse ({ { 20.0f, 4.0f }, { 20000.0f, 4.0f } });
    EXPECT_EQ (display->bandDetail (b[1]), "+4.0 dB" + dot + "DIAL " + dial.getCurrentValueAsText());
    // A band with no gain parameter shows only whether it is in.
    EXPECT_EQ (display->bandDetail (b[2]), "IN");
    enable.setValueNotifyingHost (0.0f);
    // Switching enable off makes the detail "OFF", empties the node and drops the band from the
    // count, so three of the four bands are shown.
    EXPECT_EQ (display->bandDetail (b[1]), "OFF");
    EXPECT_TRUE (display->nodeArea (1).isEmpty()) << "a band switched off has no node";
    EXPECT_EQ (display->bandsShown(), 3);
}

TEST_F (EqCurveDisplayTest, SteppedBandShowsOffAtAZeroStepAndSnapsToTheNearestStepOnALogScale)
{
    auto stepped = band ("Hi", "steps", "");
    // A step of 0 Hz stands for the band being out: the value 0 selects index 0, reading "OFF",
    // and leaves no node.
    stepped.freqSteps = { 0.0f, 3000.0f, 5000.0f, 8000.0f, 12000.0f };
    setBands ({ stepped });
    EXPECT_EQ (display->bandValue (display->bands[0]), "OFF");
    EXPECT_FALSE (display->bandIn (display->bands[0]));
    EXPECT_TRUE (display->nodeArea (0).isEmpty());

    steps.setValueNotifyingHost (0.25f);
    // A value of 0.25 selects index 1, i.e. 3000 Hz.
    EXPECT_EQ (display->bandValue (display->bands[0]), "3k Hz");
    // 6.3 kHz is nearer 5 kHz than 8 kHz on a log scale, though nearer 8 kHz in hertz.
    struct Case { float hz; float value; };
    // Snapping compares log distances. For 6300: ln(6300/5000)=0.231 and ln(8000/6300)=0.239, so
    // it takes 5000 (value 0.5). For 6400: 0.247 against 0.223, so it takes 8000 (value 0.75). 100
    // Hz lands on 3000 Hz rather than the 0 Hz off step, and 20 kHz clamps to 12000.
    for (const auto& c : { Case { 6300.0f, 0.5f }, Case { 6400.0f, 0.75f }, Case { 100.0f, 0.25f }, Case { 20000.0f, 1.0f } })
    {
        display->moveBand (0, { display->xFor (c.hz), display->plotArea().getCentreY() });
        EXPECT_FLOAT_EQ (steps.get(), c.value) << c.hz;
    }
}

TEST_F (EqCurveDisplayTest, DraggingSetsFrequencyInTheParametersUnitsAndGainFromTheHeight)
{
    auto dialBand = band ("Air", "khz", "dial");
    dialBand.dialGain = true;
    // A 9 dB range, which is smaller than the gain parameter's ±12.
    setBands ({ band ("Low", "hz", "gain"), dialBand }, 9.0f);
    const auto plot = display->plotArea();

    // A dB band: the top sets +range, limited to the parameter's +12 only when the range exceeds it.
    drag (0, { display->xFor (440.0f), plot.getY() });
    EXPECT_NEAR (hz.get(), 440.0f, 1.0f);
    EXPECT_FLOAT_EQ (gain.get(), 9.0f);
    drag (0, { display->xFor (440.0f), display->yFor (-4.2f) });
    EXPECT_FLOAT_EQ (gain.get(), -4.0f) << "snapped to the parameter's half-decibel steps";

    // A kHz band gets kilohertz; a dial band maps the plot's height onto the dial's whole range.
    drag (1, { display->xFor (5000.0f), plot.getY() });
    EXPECT_NEAR (khz.get(), 5.0f, 0.011f);
    EXPECT_FLOAT_EQ (dial.get(), 10.0f);
    // A point 40 below the plot clamps to the dial's minimum rather than going past it.
    drag (1, { display->xFor (5000.0f), plot.getBottom() + 40.0f });
    EXPECT_FLOAT_EQ (dial.get(), 0.0f);
    EXPECT_EQ (display->dragBand, -1) << "the drag has ended";
}

TEST_F (EqCurveDisplayTest, OverlappingNodesGiveTheClickToTheLaterBandAndAHiddenCurveGivesItToNone)
{
    // Both bands use the same frequency, and gain is 0 while Second has no gain parameter, so the
    // two nodes coincide.
    setBands ({ band ("First", "hz", "gain"), band ("Second", "hz", "") });
    ASSERT_EQ (display->nodeArea (0), display->nodeArea (1));
    const auto centre = display->nodeArea (0).getCentre();
    // Twelve points off centre is still inside both nodes; the later band takes the click.
    display->mouseDown (eventAt (*display, centre + juce::Point<float> (12.0f, 0.0f)));
    EXPECT_EQ (display->dragBand, 1);
    display->mouseUp (eventAt (*display, centre));

    // Hiding the curve through the view empties every node, so neither a click on the old centre
    // nor a drag moves any parameter.
    view["traceCurve"] = false;
    EXPECT_TRUE (display->nodeArea (0).isEmpty());
    const float before = hz.get();
    display->mouseDown (eventAt (*display, centre));
    display->mouseDrag (eventAt (*display, centre + juce::Point<float> (80.0f, -30.0f)));
    EXPECT_EQ (display->dragBand, -1);
    EXPECT_EQ (hz.get(), before);
    // A hidden node is an empty box at the origin; a click there takes nothing either.
    display->mouseDown (eventAt (*display, { 1.0f, 1.0f }));
    EXPECT_EQ (display->dragBand, -1);
}

TEST_F (EqCurveDisplayTest, SpectraHoldTheirPeaksAndFallOneAndAHalfDecibelsPerTick)
{
    std::vector<float> tone (8192), silence (8192, 0.0f);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1500.0 * static_cast<double> (i) / 48000.0));
    UiFeed feed;
    feed.sampleRate = 48000.0;
    feed.inMid = tone.data();
    feed.historyLength = static_cast<int> (tone.size());
    // 1600 new samples is one 1/30 s tick at 48 kHz.
    feed.newSamples = 1600;

    // Without an output history the output reads as silence.
    display->feed (feed);
    ASSERT_TRUE (display->hasSpectrum);
    const auto peak = static_cast<size_t> (std::max_element (display->pre.begin(), display->pre.end()) - display->pre.begin());
    // Bin 128 for 1500 Hz implies bins 48000/4096 Hz wide.
    EXPECT_EQ (peak, 128u) << "1.5 kHz sits on bin 128 at 48 kHz";
    EXPECT_NEAR (display->pre[peak], -6.0f, 0.1f);
    // With no output history, the post spectrum sits at its -140 floor everywhere.
    EXPECT_EQ (*std::max_element (display->post.begin(), display->post.end()), -140.0f);

    feed.newSamples = 0;
    display->feed (feed);
    // A tick with zero new samples leaves both spectra untouched rather than letting them fall.
    EXPECT_NEAR (display->pre[peak], -6.0f, 0.1f) << "a tick without samples leaves the spectra alone";
    feed.newSamples = 1600;
    // Silence on both inputs for two ticks: the held -6 peak falls 1.5 dB per tick, to -9.
    feed.inMid = feed.outMid = silence.data();
    display->feed (feed);
    display->feed (feed);
    EXPECT_NEAR (display->pre[peak], -9.0f, 0.1f);
}

TEST_F (EqCurveDisplayTest, StripOnlyInATallGlassAndThePlotMakesRoomForIt)
{
    setBands ({ band ("Low", "hz", "gain") });
    // At the fixture's 220 height the glass is under 300 points, so there is no strip and the plot
    // is the glass less 46.
    EXPECT_TRUE (display->stripArea().isEmpty()) << "a glass under 300 points";
    EXPECT_FLOAT_EQ (display->plotArea().getHeight(), display->glass().getHeight() - 46.0f);

    display->setBounds (0, 0, 600, 420);
    const auto glass = display->glass();
    ASSERT_GE (glass.getHeight(), 300.0f);
    // In a glass at least 300 tall, the strip is the bottom 74 points at full width, and the plot
    // ends 42 points above it.
    EXPECT_EQ (display->stripArea(), juce::Rectangle<float> (glass.getX(), glass.getBottom() - 74.0f, glass.getWidth(), 74.0f));
    EXPECT_FLOAT_EQ (display->plotArea().getBottom(), display->stripArea().getY() - 42.0f);

    // setBands rebuilds the display at 600 by 220, so the tall bounds have to be set again before
    // the strip is checked.
    setBands ({});
    display->setBounds (0, 0, 600, 420);
    EXPECT_TRUE (display->stripArea().isEmpty()) << "no bands, no strip";
}

} // namespace
