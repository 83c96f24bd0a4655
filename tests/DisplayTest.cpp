// The display base, the factory and what each level display shows for a known feed.

#include "HwDisplayFactory.h"
#include "HwEnvelopeDisplay.h"
#include "HwGrHistoryDisplay.h"
#include "HwNeedleDisplay.h"
#include "HwParamReadoutsDisplay.h"
#include "HwReadoutsDisplay.h"
#include "HwStereoScopeDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using namespace quillmoor::hw;

/** A tick of frames, each of one block of 512 samples at steady levels. */
struct Tick
{
    // Each frame is default-constructed and one tick spans dt seconds, 1/30 s by default. A count
    // of 0 gives a feed with no frames, which the tests use to check that an empty tick changes
    // nothing.
    explicit Tick (int count = 1, float dt = 1.0f / 30.0f) : frames (static_cast<size_t> (count)) { feed.dt = dt; }

    /** Sets every frame's gain reduction, RMS levels in dBFS and bypass flag. */
    Tick& with (float grDb, float inRmsDb, float outRmsDb, bool bypassed = false, float thresholdDb = 0.0f)
    {
        // Every frame gets the same values, so a tick of several frames reads the same as a tick
        // of one.
        for (auto& f : frames)
        {
            f.grDb = grDb;
            // A dBFS RMS level becomes a mean square as 10^(dB/10). For example, -20 dBFS gives
            // 0.01.
            f.inMeanSquare = std::pow (10.0f, inRmsDb / 10.0f);
            f.outMeanSquare = std::pow (10.0f, outRmsDb / 10.0f);
            // For a sine the peak is sqrt(2) times the RMS, so the peak sits 3.0103 dB above the
            // RMS level. For example, -10 dBFS RMS gives a peak of about -6.99 dB, which the
            // history test expects.
            f.inPeak = std::sqrt (f.inMeanSquare * 2.0f);
            f.outPeak = std::sqrt (f.outMeanSquare * 2.0f);
            f.numSamples = 512;
            f.bypassed = bypassed;
            f.thresholdDb = thresholdDb;
        }
        return *this;
    }

    // The frame pointer is refreshed on every call, so the feed always points at this Tick's own
    // vector. A Tick must outlive any use of the feed it returns; a temporary Tick lasts to the
    // end of the full expression, which covers the feed call made in that expression.
    const UiFeed& operator()()
    {
        feed.frames = frames.data();
        feed.frameCount = static_cast<int> (frames.size());
        return feed;
    }

    // These are the frames the returned feed points into.
    std::vector<MeterFrame> frames;
    // The feed is reused across calls; only its frame pointer and count change.
    UiFeed feed;
};

// Displays made with a face, view properties in a map and, where a test gives one, a parameter lookup.
class DisplayTest : public ::testing::Test
{
protected:
    // getView returns the fixture's map entry or the caller's fallback. With writable false,
    // setView stays unset, so a display has nowhere to store a view property. findParam is copied
    // when this is called, so a test must set the lookup before building its display.
    DisplayContext context (bool writable = true)
    {
        DisplayContext c (lnf, face);
        c.findParam = findParam;
        // The lambda captures this, so a display built from this context reads the fixture's map
        // live and must not outlive the fixture.
        c.getView = [this] (const juce::Identifier& name, const juce::var& fallback)
        { return view.count (name.toString()) ? view[name.toString()] : fallback; };
        if (writable)
            c.setView = [this] (const juce::Identifier& name, const juce::var& value) { view[name.toString()] = value; };
        return c;
    }

    // The theme's font size is also read by the layout checks.
    LookAndFeel lnf { Theme() };
    // Tests change the face before calling context(), so each display sees the face settings
    // chosen for it.
    FaceSpec face;
    std::map<juce::String, juce::var> view;
    // The lookup is empty unless a test assigns one; the parameter readouts test relies on that.
    DisplayContext::ParamLookup findParam;
};

TEST_F (DisplayTest, FactoryMakesEveryKindWithItsTitleAndWidth)
{
    // Kinds are the raw integers cast to DisplayKind, so this table also fixes the enum's order 0
    // to 12. A width of 0 is the expected preferredWidth for those kinds.
    struct Case { int kind; const char* title; float width; bool titleRow; bool samples; };
    const Case cases[] = {
        { 0, "Gain reduction", 132, false, false }, { 1, "Gain reduction history", 0, true, false },
        { 2, "Transfer", 0, true, false },          { 3, "Response", 0, false, true },
        { 4, "Envelope", 0, true, false },          { 5, "Harmonics", 0, true, true },
        { 6, "Meter", 220, true, false },           { 7, "Process curve", 0, true, true },  
        { 8, "Stereo", 210, true, true },           { 9, "Readouts", 150, false, false },
        { 10, "Waveform", 0, true, false },         { 11, "Transfer", 220, true, false },
        { 12, "Harmonics", 320, true, false },
    };
    for (const auto& c : cases)
    {
        const auto display = makeDisplay (static_cast<DisplayKind> (c.kind), context());
        ASSERT_NE (display, nullptr) << c.kind;
        EXPECT_EQ (display->title, c.title);
        EXPECT_EQ (display->preferredWidth(), c.width) << c.title;
        EXPECT_EQ (display->hasTitleRow(), c.titleRow) << c.title;
        EXPECT_EQ (display->wantsSamples(), c.samples) << c.title;
    }
    // One past the last kind and a negative value both give no display, not a crash.
    EXPECT_EQ (makeDisplay (static_cast<DisplayKind> (13), context()), nullptr);
    EXPECT_EQ (makeDisplay (static_cast<DisplayKind> (-1), context()), nullptr);
}

TEST_F (DisplayTest, NeedleSourceSetsModeAndRestPoint)
{
    struct Case { const char* source; int mode; float pos; };
    // An empty source acts like "gr": mode 1, resting at the same point as a gain-reduction needle
    // with no reduction. "in" and "out" rest at 0.
    for (const auto& c : { Case { "in", 0, 0.0f }, Case { "out", 2, 0.0f }, Case { "gr", 1, 0.6857143f }, Case { "", 1, 0.6857143f } })
    {
        face.needleSource = c.source;
        auto display = makeDisplay (DisplayKind::needle, context());
        auto* needle = dynamic_cast<NeedleDisplay*> (display.get());
        ASSERT_NE (needle, nullptr);
        EXPECT_EQ (needle->mode(), c.mode) << c.source;
        EXPECT_EQ (needle->pos, c.pos) << c.source;
    }
}

TEST_F (DisplayTest, GlassLeavesRoomForTheTitleRow)
{
    GrHistoryDisplay history (context());
    history.setBounds (0, 0, 300, 180);
    // With a title row the glass starts 24 px down. Both glasses keep 2 px at each side and end at
    // 176, 4 px above the bottom edge.
    EXPECT_EQ (history.glass(), juce::Rectangle<float> (2, 24, 296, 152));
    ReadoutsDisplay untitled (context());
    untitled.setBounds (0, 0, 300, 180);
    EXPECT_EQ (untitled.glass(), juce::Rectangle<float> (2, 8, 296, 168));
    untitled.setBounds (0, 0, 3, 10);
    // At 3 by 10 px the insets exceed the size, and width and height clamp to 0 instead of going
    // negative.
    EXPECT_EQ (untitled.glass(), juce::Rectangle<float> (2, 8, 0, 0));
}

TEST_F (DisplayTest, TracesAreOnUntilAViewPropertySaysOtherwise)
{
    // A display built from the look and feel alone has no view getter, so every trace reads as on.
    EXPECT_TRUE (GrHistoryDisplay (lnf).traceOn (view::traceGr));
    GrHistoryDisplay history (context());
    EXPECT_TRUE (history.traceOn ("traceGr"));
    // The trace is read from the map at each call, not cached when the display is built, so this
    // change shows at once.
    view["traceGr"] = false;
    EXPECT_FALSE (history.traceOn ("traceGr"));
    // Switching off one trace leaves the other keys on.
    EXPECT_TRUE (history.traceOn ("traceIn"));
}

TEST_F (DisplayTest, ReadoutsShowGainReductionLevelsAndPeak)
{
    const auto dash = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
    struct Case { float value; juce::String text; };
    // Values get one decimal place. A value of -119 or lower reads as a dash, while -118.9 still
    // shows as a number.
    for (const auto& c : { Case { -3.04f, "-3.0" }, Case { 0.0f, "0.0" }, Case { -118.9f, "-118.9" }, Case { -119.0f, dash }, Case { -120.0f, dash } })
        EXPECT_EQ (ReadoutsDisplay::levelText (c.value), c.text);

    ReadoutsDisplay readouts (context());
    // A bypassed tick reports no gain reduction even though every frame carries -6 dB, while both
    // levels are still shown.
    readouts.feed (Tick (3).with (-6.0f, -20.0f, -26.0f, true)());
    EXPECT_EQ (readouts.grNow, 0.0f);
    // The readout shows the RMS level, not the sine peak 3 dB above it, and already reads it after
    // this first tick.
    EXPECT_NEAR (readouts.inDb, -20.0f, 1.0e-3f);
    EXPECT_NEAR (readouts.outDb, -26.0f, 1.0e-3f);

    // A falling level glides down with a 0.3 s time constant and reads a dash once at -119.
    int ticks = 0;
    // True silence: the -200 dB mean squares are zeroed, so no tiny residue stays in the frames.
    Tick silence (1);
    silence.with (0.0f, -200.0f, -200.0f);
    for (auto& f : silence.frames)
        f.inMeanSquare = f.outMeanSquare = 0.0f;
    // The 1000-tick cap turns a reading that never falls into a test failure instead of a hang.
    while (ReadoutsDisplay::levelText (readouts.inDb) != dash && ticks < 1000)
    {
        readouts.feed (silence());
        ++ticks;
    }
    // More than 30 ticks, over one second at 1/30 s, shows the fall is glided rather than
    // immediate.
    EXPECT_GT (ticks, 30);
    EXPECT_LT (ticks, 1000);

    // The peak holds the deepest reduction for 3 s; a deeper one replaces it at once.
    readouts.feed (Tick().with (-3.0f, -20.0f, -20.0f)());
    // A shallower reduction after -3 dB updates grNow, while the held peak keeps -3.
    readouts.feed (Tick().with (-1.0f, -20.0f, -20.0f)());
    EXPECT_EQ (readouts.grNow, -1.0f);
    EXPECT_EQ (readouts.peakGr, -3.0f);
    readouts.feed (Tick().with (-5.0f, -20.0f, -20.0f)());
    EXPECT_EQ (readouts.peakGr, -5.0f);
    // This ages the held peak past its 3 s hold without the test having to wait.
    readouts.peakTime -= 3001.0;
    readouts.feed (Tick().with (-1.0f, -20.0f, -20.0f)());
    // Once the hold has expired, the peak follows the current reduction, even a shallower one.
    EXPECT_EQ (readouts.peakGr, -1.0f);

    const auto before = readouts.inDb;
    // An empty tick leaves the levels where they were, so a tick without frames does not make the
    // readings decay.
    readouts.feed (Tick (0)());
    EXPECT_EQ (readouts.inDb, before);
}

TEST_F (DisplayTest, ReadoutTextsSplitIntoValueAndUnit)
{
    struct Case { const char* text; const char* label; const char* value; const char* unit; };
    const Case cases[] = {
        { "2.8:1", "", "2.8:1", "" },
        { "-6.0 dB", "dB", "-6.0", "dB" },
        { "-6.0dB", "dB", "-6.0dB", "" },
        { "150 ms", "", "150 ms", "" },
    };
    for (const auto& c : cases)
    {
        // The unit is split off only when the text ends in a space followed by the given label.
        // "-6.0dB", with no space, stays whole, and an empty label keeps "150 ms" whole.
        const auto [value, unit] = ParamReadoutsDisplay::splitValue (c.text, c.label);
        EXPECT_EQ (value, c.value) << c.text;
        EXPECT_EQ (unit, c.unit) << c.text;
    }

    const Case lines[] = { { "0.42 %", "", "0.42", "%" }, { "0.42%", "", "0.42%", "" }, { "RATIO 2.8:1", "", "RATIO", "2.8:1" } };
    for (const auto& c : lines)
    {
        // A line splits at a space, so "RATIO 2.8:1" becomes a name and a value. "0.42%", with no
        // space, keeps everything in the first part.
        const auto [value, unit] = ReadoutsDisplay::splitLine (c.text);
        EXPECT_EQ (value, c.value) << c.text;
        EXPECT_EQ (unit, c.unit) << c.text;
    }
}

TEST_F (DisplayTest, GrHistoryScrollsOnePerTickAndRescales)
{
    GrHistoryDisplay history (context());
    // A tick without frames writes no column.
    history.feed (Tick (0)());
    EXPECT_EQ (history.writeIndex, 0);

    // Four frames in one tick still write a single column. The -25 dB reduction needs a 40 dB
    // scale, whose marks are listed below.
    history.feed (Tick (4).with (-25.0f, -10.0f, -16.0f)());
    EXPECT_EQ (history.writeIndex, 1);
    EXPECT_EQ (history.gr[0], -25.0f);
    EXPECT_NEAR (history.in[0], -10.0f + 3.0103f, 1.0e-3f);   // peaks of sines of that RMS
    EXPECT_EQ (history.scale, 40.0f);
    EXPECT_EQ (history.marks(), (std::vector<int> { 0, -6, -12, -20, -40 }));

    // After this loop the -25 column is still in the ring, so the scale holds at 40 dB.
    for (int i = 0; i < GrHistoryDisplay::length - 1; ++i)
        history.feed (Tick().with (-2.0f, -30.0f, -30.0f)());
    EXPECT_EQ (history.scale, 40.0f);
    // Tick number length + 1 wraps and overwrites column 0, the last deep value. The scale then
    // shrinks to 20 dB and writeIndex returns to 1.
    history.feed (Tick().with (-2.0f, -30.0f, -30.0f)());
    EXPECT_EQ (history.scale, 20.0f);
    EXPECT_EQ (history.writeIndex, 1);

    struct Case { float range; std::vector<int> marks; };
    for (const auto& c : { Case { 20.0f, { 0, -3, -6, -10, -15, -20 } }, Case { 12.0f, { 0, -3, -6, -10 } } })
    {
        // A fixed range from the face sets the scale from construction. A -30 dB reduction then
        // does not rescale it, and the marks stop at that range.
        face.grRangeDb = c.range;
        GrHistoryDisplay fixed (context());
        EXPECT_EQ (fixed.scale, c.range) << "before the first tick too";
        fixed.feed (Tick().with (-30.0f, 0.0f, 0.0f)());
        EXPECT_EQ (fixed.scale, c.range);
        EXPECT_EQ (fixed.marks(), c.marks);
    }
}

TEST_F (DisplayTest, NeedleSettlesAtZeroVuAndStaysOnTheScale)
{
    struct Case { int mode; float grDb; float inRms; float outRms; float settle; };
    const Case cases[] = {
        { 1, 0.0f, -40.0f, -40.0f, 0.6857143f },                   // no reduction rests at 0 VU
        { 0, -10.0f, -18.0f, -40.0f, 0.6857143f },                 // -18 dBFS RMS reads 0 VU
        { 2, -10.0f, -40.0f, -38.0f, NeedleDisplay::scalePosition (-20.0f) },
        { 1, -6.0f, -10.0f, -16.0f, NeedleDisplay::scalePosition (-6.0f) },
    };
    for (const auto& c : cases)
    {
        face.needleSource = "gr";
        // The paneMeter view property overrides the face's "gr" source for the mode.
        view["paneMeter"] = c.mode;
        NeedleDisplay needle (context());
        for (int i = 0; i < 300; ++i)
            needle.feed (Tick().with (c.grDb, c.inRms, c.outRms)());
        EXPECT_NEAR (needle.pos, c.settle, 1.0e-4f) << "mode " << c.mode;
    }

    // Clearing the view lets the face's "in" source decide the mode again.
    view.clear();
    face.needleSource = "in";
    NeedleDisplay loud (context());
    float highest = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        // +12 dBFS RMS is +30 VU, well past the end of the scale. The needle pins at exactly 1.08
        // and goes no further.
        loud.feed (Tick().with (0.0f, 12.0f, 12.0f)());
        highest = std::max (highest, loud.pos);
    }
    EXPECT_EQ (highest, 1.08f);
    for (int i = 0; i < 60; ++i)
    {
        // With no frames the needle falls back, but it never swings below -0.03.
        loud.feed (Tick (0)());
        EXPECT_GE (loud.pos, -0.03f);
    }

    NeedleDisplay oneSecond (context()), quarter (context());
    oneSecond.feed (Tick (1, 1.0f).with (0.0f, -18.0f, -18.0f)());
    quarter.feed (Tick (1, 0.25f).with (0.0f, -18.0f, -18.0f)());
    // One tick of 1 s moves the needle exactly as far as one tick of 0.25 s, so a tick longer than
    // a quarter second moves it no further.
    EXPECT_EQ (oneSecond.pos, quarter.pos);
    EXPECT_GT (quarter.pos, 0.0f);
}

TEST_F (DisplayTest, NeedleModeIsTheViewProperty)
{
    face.needleSource = "gr";
    NeedleDisplay needle (context());
    // With no view property, the face's "gr" source gives mode 1.
    EXPECT_EQ (needle.mode(), 1);
    view["paneMeter"] = 2;
    EXPECT_EQ (needle.mode(), 2);
    // Out-of-range modes clamp, so 7 reads as 2 and -4 reads as 0.
    view["paneMeter"] = 7;
    EXPECT_EQ (needle.mode(), 2);
    view["paneMeter"] = -4;
    EXPECT_EQ (needle.mode(), 0);
    view.erase ("paneMeter");

    needle.setBounds (0, 0, 220, 180);
    const auto g = needle.glass();
    // Each mode chip is 30 by 14 px and sits 16 px above the glass bottom. Chips 0 and 2 start 72
    // px apart about the glass centre.
    EXPECT_EQ (needle.chipArea (0), juce::Rectangle<float> (g.getCentreX() - 51.0f, g.getBottom() - 16.0f, 30.0f, 14.0f));
    EXPECT_EQ (needle.chipArea (2).getX(), g.getCentreX() + 21.0f);

    // A click on a chip, or within 3 pixels of it, writes the mode; elsewhere nothing changes.
    const auto click = [] (NeedleDisplay& meter, juce::Point<float> at)
    {
        // This builds a single click at the given point, with the meter as both the event and the
        // originating component.
        const auto now = juce::Time::getCurrentTime();
        meter.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                           &meter, &meter, now, at, now, 1, false));
    };
    NeedleDisplay readOnly (context (false));
    readOnly.setBounds (needle.getBounds());
    // With no setView, clicking chip 0 leaves the face default, mode 1.
    click (readOnly, readOnly.chipArea (0).getCentre());
    EXPECT_EQ (readOnly.mode(), 1) << "nowhere to write the mode: the chips are inert";
    click (needle, needle.chipArea (0).getCentre());
    EXPECT_EQ (needle.mode(), 0);
    // This point lies 2.5 px right of and above chip 2's corner, inside the 3 px tolerance.
    click (needle, needle.chipArea (2).getTopRight() + juce::Point<float> (2.5f, -2.5f));
    EXPECT_EQ (needle.mode(), 2);
    // This point is 10 px above chip 1, outside the tolerance, so the mode stays at 2.
    click (needle, needle.chipArea (1).getTopLeft() - juce::Point<float> (0.0f, 10.0f));
    EXPECT_EQ (needle.mode(), 2);
}

// The needle's hub shows above the mode chips, and the scale over it stays on the glass.
TEST_F (DisplayTest, NeedlePivotShowsBetweenTheScaleAndTheModeChips)
{
    // The layout is checked at a tall height and a short one.
    for (const int height : { 196, 150 })
    {
        NeedleDisplay needle (context());
        needle.setBounds (0, 0, 220, height);
        const auto glass = needle.glass();
        // The hub is an 8 px square centred on the needle's pivot.
        const auto hub = juce::Rectangle<float> (8.0f, 8.0f).withCentre (needle.pivot());
        EXPECT_TRUE (glass.contains (hub)) << height;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (needle.chipArea (i).intersects (hub)) << "chip " << i << " at height " << height;
        // The top scale labels reach 1.03 radii plus 5 px above the pivot, and must still start
        // inside the glass.
        EXPECT_GE (needle.pivot().y - 1.03f * needle.scaleRadius() - 5.0f, glass.getY()) << "the top labels, " << height;
        // The scale radius must stay above 40 % of the glass height, so the short layout keeps a
        // usable dial.
        EXPECT_GT (needle.scaleRadius(), 0.4f * glass.getHeight()) << height;
    }
}

TEST_F (DisplayTest, GrHistoryWritesItsReadingBesideThePlotNotOverIt)
{
    // Both a large size and a small size must keep the reading clear of the plot.
    for (const auto& size : { juce::Point<int> (330, 196), juce::Point<int> (200, 120) })
    {
        GrHistoryDisplay history (context());
        history.setBounds ({ size.x, size.y });
        EXPECT_FALSE (history.readoutArea().intersects (history.plotArea())) << size.toString();
        EXPECT_TRUE (history.glass().contains (history.readoutArea())) << size.toString();
        // The reading area is at least one theme font line plus 2 px tall.
        EXPECT_GE (history.readoutArea().getHeight(), lnf.theme.fontSize + 2.0f) << size.toString();
        // The plot keeps more than 60 % of the glass height.
        EXPECT_GT (history.plotArea().getHeight(), 0.6f * history.glass().getHeight()) << size.toString();
    }
}

TEST_F (DisplayTest, EnvelopeKeepsPeaksAndTheLatestThreshold)
{
    EnvelopeDisplay envelope (context());
    // An unbypassed tick with a -20 dB threshold stores that threshold. The out history holds the
    // sine peak, 3.0103 dB above the RMS level.
    envelope.feed (Tick (2).with (-3.0f, -12.0f, -15.0f, false, -20.0f)());
    EXPECT_TRUE (envelope.hasThreshold);
    EXPECT_EQ (envelope.threshold, -20.0f);
    EXPECT_NEAR (envelope.out[0], -15.0f + 3.0103f, 1.0e-3f);

    // After a bypassed tick with a 0 dB threshold, no threshold is shown. writeIndex 2 means one
    // column per tick, even though each tick had two frames.
    envelope.feed (Tick (2).with (0.0f, -12.0f, -12.0f, true, 0.0f)());
    EXPECT_FALSE (envelope.hasThreshold);
    EXPECT_EQ (envelope.writeIndex, 2);
    // An empty tick does not advance the envelope.
    envelope.feed (Tick (0)());
    EXPECT_EQ (envelope.writeIndex, 2);
}

/** Output histories of a steady stereo signal: left = a sine, right = gain * left. */
struct History
{
    explicit History (float rightGain)
    {
        for (int k = 0; k < FeedCollector::historyLength; ++k)
        {
            // Left is a 0.5-amplitude sine stepping 0.05 rad per sample. Mid is (L+R)/2 and side
            // is (L-R)/2. A gain of 1 makes side zero, -1 makes mid zero, and 0 makes the two
            // equal.
            const float left = 0.5f * std::sin (0.05f * static_cast<float> (k));
            mid[static_cast<size_t> (k)] = (left + rightGain * left) * 0.5f;
            side[static_cast<size_t> (k)] = (left - rightGain * left) * 0.5f;
        }
        feed.outMid = mid.data();
        feed.outSide = side.data();
        feed.historyLength = FeedCollector::historyLength;
        // 512 new samples mark the history as fresh. With 0 the scope takes no data, as the last
        // check shows.
        feed.newSamples = 512;
        feed.dt = 1.0f;
    }

    std::array<float, FeedCollector::historyLength> mid {}, side {};
    UiFeed feed;
};

TEST_F (DisplayTest, StereoScopeCorrelationAndDots)
{
    struct Case { float rightGain; const char* caption; juce::Point<float> direction; };
    const Case cases[] = {
        { 1.0f, "+1.00", { 0.0f, 1.0f } },      // mono: a vertical line
        { 0.0f, "0.00", { 1.0f, 1.0f } },       // left only: the upper-left diagonal
        { -1.0f, "\xe2\x88\x92" "1.00", { 1.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        StereoScopeDisplay scope (context());
        // Before any feed the caption is empty.
        EXPECT_EQ (scope.caption(), "");
        History history (c.rightGain);
        // Five feeds of the same history give the correlation caption.
        for (int i = 0; i < 5; ++i)
            scope.feed (history.feed);
        EXPECT_EQ (scope.caption(), juce::String (juce::CharPointer_UTF8 (c.caption)));

        const juce::Point<float> centre (100.0f, 100.0f);
        for (int j = 0; j < StereoScopeDisplay::length; j += 2)
        {
            // The offset is centre minus dot, so points up and to the left of the centre come out
            // positive.
            const auto offset = centre - scope.dotAt (j, centre, 80.0f);   // points up and left are positive
            // A zero cross product with the expected direction puts each dot on that line through
            // the centre.
            EXPECT_NEAR (offset.x * c.direction.y - offset.y * c.direction.x, 0.0f, 1.0e-3f) << c.caption;
            // At radius 80, |x| + |y| of each offset stays within 73.6 px, that is 0.92 × 80.
            EXPECT_LE (std::abs (offset.x) + std::abs (offset.y), 0.92f * 40.0f * 2.0f + 1.0e-3f);
        }
    }

    StereoScopeDisplay scope (context());
    History quiet (1.0f);
    // With no new samples the scope keeps hasData false.
    quiet.feed.newSamples = 0;
    scope.feed (quiet.feed);
    EXPECT_FALSE (scope.hasData);
}

TEST_F (DisplayTest, ParamReadoutsSkipUnknownParameters)
{
    // "missing" never resolves. Without a lookup, "gain" does not resolve either.
    face.readoutParams = { "missing", "gain" };
    juce::Image image (juce::Image::ARGB, 150, 180, true);
    juce::Graphics g (image);
    ParamReadoutsDisplay blind (context());
    blind.setBounds (0, 0, 150, 180);
    blind.paintEntireComponent (g, false);   // no parameters to find: nothing to draw, and nothing breaks
    juce::AudioParameterFloat gain ("gain", "Gain", 0.0f, 10.0f, 5.0f);
    // The lookup must be set before context(), because context() copies it.
    findParam = [&gain] (const juce::String& id) -> juce::RangedAudioParameter* { return id == "gain" ? &gain : nullptr; };
    ParamReadoutsDisplay readouts (context());
    readouts.setBounds (0, 0, 150, 180);
    readouts.paintEntireComponent (g, false);
    // The image was created cleared, so any alpha in the top 60 rows is ink from the readouts.
    bool anyInk = false;
    for (int y = 0; y < 60 && ! anyInk; ++y)
        for (int x = 0; x < 150 && ! anyInk; ++x)
            anyInk = image.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (anyInk);
}

} // namespace

namespace
{
/** Counts the repaints a component asks for, in place of the image cache JUCE would keep for it. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Each repaint request reaches the cache as an invalidation, and each one is counted here.
    bool invalidateAll() override { return ++count, false; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count, false; }
    void releaseResources() override {}
    int count = 0;
};
} // namespace

TEST_F (DisplayTest, LevelDisplaysRepaintOnlyWhenTheirPictureChanges)
{
    // 20 s of one steady tick settles every ballistic; the readout texts, the needle and a
    // history holding one value then stay as they are, so a repaint would only cost time.
    for (int kind : { 0, 1, 2, 6 })
    {
        // These kinds, per the factory table, are gain reduction, its history, transfer and the
        // meter.
        const auto display = makeDisplay (static_cast<DisplayKind> (kind), context());
        display->setBounds (0, 0, 220, 150);
        // The display is visible and has a size, so its repaint requests reach the cached image.
        display->setVisible (true);
        auto* counter = new RepaintCounter();
        // The component takes ownership of the counter and deletes it, so the test keeps only a
        // raw pointer.
        display->setCachedComponentImage (counter);
        Tick steady, louder;
        steady.with (-6.0f, -140.0f, -140.0f);
        louder.with (-12.0f, -10.0f, -16.0f);
        // 600 ticks at 1/30 s make the 20 s of settling.
        for (int i = 0; i < 600; ++i)
            display->feed (steady());
        // Repaints during settling are expected, so counting starts only now.
        counter->count = 0;
        for (int i = 0; i < 30; ++i)
            display->feed (steady());
        EXPECT_EQ (counter->count, 0) << display->title;
        // Deeper reduction and louder levels change the picture, so at least one repaint must
        // follow.
        display->feed (louder());
        EXPECT_GT (counter->count, 0) << display->title;
    }
}
