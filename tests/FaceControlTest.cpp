// Face controls of the product's panel driven the way a user drives them:
// JUCE mouse events on real components, the processor's parameters, undo
// history and metering behind them, and a host double for the editor.

#include "FaceRig.h"
#include "HwFaceKnob.h"
#include "HwFaceMeter.h"
#include "HwViewIds.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using Kind = hw::ControlSpec::Kind;

namespace
{
// Counts the host gestures opened and closed on one parameter.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and unregisters in the destructor, so a count must not outlive
    // its parameter. Value changes are ignored.
    explicit GestureCount (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCount() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Each gesture start or end increments its own counter, so a balanced gesture leaves begun
    // equal to ended.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

    juce::AudioProcessorParameter& parameter;
    int begun = 0, ended = 0;
};

// Builds controls from the rig's layout, outside the faceplate, and drives them with hand-made
// mouse events, so each test sees one control's effect on the processor's parameters, undo history
// and the host double.
class FaceControlTest : public ::testing::Test
{
protected:
    // Sizes a control as the faceplate sizes it at scale.
    template <typename Control>
    static std::unique_ptr<Control> placed (std::unique_ptr<Control> control, float scale)
    {
        // The art scale is set first, and the bounds are the spec's extent times the same scale,
        // rounded outward to whole points.
        control->setArtScale (scale);
        control->setBounds ((control->controlSpec().extent() * scale).getSmallestIntegerContainer());
        return control;
    }

    // A control from a layout entry (possibly edited), of the kind the faceplate makes for it.
    std::unique_ptr<hw::FaceControl> make (const hw::ControlSpec& spec, float scale = 0.5f)
    {
        // makeFaceControl picks the control's class from the spec's kind; the flag and the face
        // image are passed on unchanged.
        return placed (hw::makeFaceControl (rig.model, rig.host, rig.lnf, spec, true, rig.unit.face.image), scale);
    }

    // The same, as its kind's own class.
    template <typename Control>
    std::unique_ptr<Control> makeAs (const hw::ControlSpec& spec, float scale = 0.5f)
    {
        return placed (std::make_unique<Control> (rig.model, rig.host, rig.lnf, spec, true, rig.unit.face.image), scale);
    }

    // Dereferences the layout's find result, so the id must exist in the layout.
    hw::ControlSpec spec (const juce::String& id) const { return *rig.layout.find (id); }

    // Dereferences the tree lookup, so the id must name a processor parameter.
    juce::RangedAudioParameter& param (const juce::String& id) { return *rig.processor.parameterTree().getParameter (id); }

    static juce::MouseEvent event (hw::FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1,
                                   juce::Point<float> down = {})
    {
        const auto now = juce::Time::getCurrentTime();
        // Zero pressure, orientation, rotation and tilt. The control is both the event's component
        // and its originator, the down time equals the event time, and the event is not flagged as
        // dragged.
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, down, now, clicks, false };
    }

    // Presses at the control's centre, drags through the given offsets and releases.
    static void drag (hw::FaceControl& c, const std::vector<juce::Point<float>>& offsets, juce::ModifierKeys mods = {})
    {
        // The offsets are each measured from the press point, not added one onto the next. Every
        // event carries the press point as its down position, so a control that measures travel
        // from the press sees the total. offsets must not be empty, since back() is used on
        // release.
        const auto start = c.getLocalBounds().toFloat().getCentre();
        c.mouseDown (event (c, start, mods, 1, start));
        for (const auto& o : offsets)
            c.mouseDrag (event (c, start + o, mods, 1, start));
        c.mouseUp (event (c, start + offsets.back(), mods, 1, start));
    }

    // A click with no down position; the same modifiers go on both the press and the release.
    static void click (hw::FaceControl& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        c.mouseDown (event (c, at, mods));
        c.mouseUp (event (c, at, mods));
    }

    facerig::Rig rig;
    // Shift is combined with the left button so that a Shift drag is still a left-button drag.
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
};
} // namespace

TEST_F (FaceControlTest, KnobDragsCoverTheRangeByTravelAndScale)
{
    struct Case
    {
        const char* name;
        float scale;
        std::vector<juce::Point<float>> path;
        bool fine;
        float expected;
    };
    std::vector<juce::Point<float>> fineSteps;
    for (int i = 1; i <= 10; ++i)
        fineSteps.push_back ({ 0.0f, -250.0f * static_cast<float> (i) });
    const std::vector<Case> cases {
        { "250 points up at half scale", 0.5f, { { 0.0f, -125.0f }, { 0.0f, -250.0f } }, false, 1.0f },
        { "125 points up is half way", 0.5f, { { 0.0f, -125.0f } }, false, 0.5f },
        { "1000 points right count a quarter", 0.5f, { { 500.0f, 0.0f }, { 1000.0f, 0.0f } }, false, 1.0f },
        { "Shift: 2500 points up, accumulated", 0.5f, fineSteps, true, 1.0f },
        { "Shift: 250 points up is a tenth", 0.5f, { { 0.0f, -250.0f } }, true, 0.1f },
        { "tiny scale keeps a 62.5 point range", 0.1f, { { 0.0f, -62.5f } }, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        // Resetting threshold before each case makes every expected position an absolute travel
        // from the bottom. A new knob and a new counter are made per case.
        rig.set ("threshold", 0.0f);
        auto knob = make (spec ("l_threshold"), c.scale);
        GestureCount gestures (param ("threshold"));
        // Shift drags at a tenth of the speed: 250 points gives 0.1, against 1.0 without Shift.
        // Horizontal travel counts a quarter, so 1000 points right acts like 250 up.
        drag (*knob, c.path, c.fine ? shift : left);
        EXPECT_NEAR (knob->position(), c.expected, 1.0e-3) << c.name;
        // However many moves a drag has, it opens and closes exactly one host gesture.
        EXPECT_EQ (gestures.begun, 1) << c.name;
        EXPECT_EQ (gestures.ended, 1) << c.name;
    }
}

TEST_F (FaceControlTest, WheelBurstIsOneGestureEndedOnTheTickAfter650Ms)
{
    // The faceplate's own knob, its gesture ended by the faceplate's per-tick call. The ticks'
    // times are set against the counter read around the burst, so no real time has to pass.
    rig.set ("gain", 0.0f);
    auto& knob = *rig.faceplate->control ("l_gain");
    GestureCount gestures (param ("gain"));
    const auto pointsBefore = rig.processor.undoHistory().numUndoPoints();
    juce::MouseWheelDetails wheel { 0.0f, 0.25f, false, false, false };
    const auto burstStart = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 6; ++i)
        knob.mouseWheelMove (event (knob, knob.getLocalBounds().toFloat().getCentre()), wheel);
    const auto burstEnd = juce::Time::getMillisecondCounterHiRes();
    EXPECT_NEAR (knob.position(), 6 * 0.25f * 0.12f, 1.0e-3);
    // Every move came after burstStart, so burstStart + 649 is under 650 ms after the last one and
    // the gesture must stay open.
    rig.faceplate->endIdleGestures (burstStart + 649.0);
    EXPECT_EQ (gestures.ended, 0) << "a tick less than 650 ms after the last move leaves the gesture open";
    // The last move came no later than burstEnd, so burstEnd + 650 is at least 650 ms after it and
    // the gesture ends.
    rig.faceplate->endIdleGestures (burstEnd + 650.0);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    // The whole burst adds a single undo point.
    EXPECT_EQ (rig.processor.undoHistory().numUndoPoints(), pointsBefore + 1);
    rig.processor.undoHistory().undo();
    EXPECT_FLOAT_EQ (param ("gain").getValue(), 0.0f) << "one undo takes back the whole burst";
}

TEST_F (FaceControlTest, ControlDestroyedMidGestureEndsTheHostGesture)
{
    GestureCount gestures (param ("gain"));
    {
        auto knob = make (spec ("l_gain"));
        // The knob goes out of scope right after a wheel move, while the wheel gesture is still
        // open.
        knob->mouseWheelMove (event (*knob, {}), { 0.0f, 0.25f, false, false, false });
    }
    {
        auto knob = make (spec ("l_gain"));
        const auto centre = knob->getLocalBounds().toFloat().getCentre();
        knob->mouseDown (event (*knob, centre, left, 1, centre));
        // A drag with no mouseUp; destroying the knob at the end of the scope has to close this
        // gesture too.
        knob->mouseDrag (event (*knob, centre.translated (0.0f, -50.0f), left, 1, centre));
    }
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2) << "an editor closed right after a scroll or mid-drag leaves no gesture open";
}

TEST_F (FaceControlTest, DoubleClickLandsOnTheDefaultShownInverted)
{
    auto inverted = spec ("l_gain");
    // Inverting the knob flips its position but not the parameter: after a double click the
    // parameter holds its default, and the position reads 1 minus it.
    inverted.invert = true;
    auto knob = make (inverted);
    rig.set ("gain", 9.0f);
    knob->mouseDoubleClick (event (*knob, knob->getLocalBounds().toFloat().getCentre(), left, 2));
    const auto defaultValue = param ("gain").getDefaultValue();
    EXPECT_FLOAT_EQ (param ("gain").getValue(), defaultValue);
    EXPECT_NEAR (knob->position(), 1.0f - defaultValue, 1.0e-6);

    rig.host.learning = true;
    rig.set ("gain", 9.0f);
    // In learn mode a double click leaves the value at 9 instead of resetting it.
    knob->mouseDoubleClick (event (*knob, {}, left, 2));
    EXPECT_NEAR (param ("gain").convertFrom0to1 (param ("gain").getValue()), 9.0f, 1.0e-4) << "learn mode takes the click";
}

TEST_F (FaceControlTest, LeverStepsByHalvesAndStopsAtItsEndsWithoutAGesture)
{
    // A three-position lever: the right half steps up, the left half down.
    auto lever = spec ("l_auto_fast");
    // The l_auto_fast entry is turned into a three-position lever on ratio. Its positions sit at
    // normalised 0, 0.5 and 1.
    lever.kind = Kind::lever;
    lever.param = "ratio";
    lever.positions = 3;
    lever.angles.clear();
    lever.strip = {};
    auto control = make (lever);
    ASSERT_EQ (control->numPositions(), 3);
    // Points at 90% and 10% of the width, 5 points down, fall in the right and left halves.
    const juce::Point<float> rightHalf (0.9f * static_cast<float> (control->getWidth()), 5.0f);
    const juce::Point<float> leftHalf (0.1f * static_cast<float> (control->getWidth()), 5.0f);
    GestureCount gestures (param ("ratio"));

    // Setting ratio to 11 puts it at normalised 1.0, the top detent, which the assertion below
    // checks.
    rig.set ("ratio", 11.0f);
    click (*control, rightHalf, left);
    EXPECT_EQ (gestures.begun, 0) << "at the top detent the right half changes nothing";
    // A step that would go past an end neither opens a gesture nor changes the value.
    EXPECT_FLOAT_EQ (param ("ratio").getValue(), 1.0f);

    click (*control, leftHalf, left);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_FLOAT_EQ (param ("ratio").getValue(), 0.5f);

    rig.set ("ratio", 0.0f);
    click (*control, leftHalf, left);
    EXPECT_EQ (gestures.begun, 1) << "at the bottom detent the left half changes nothing";
}

TEST_F (FaceControlTest, CompanionButtonIsOneUndoStep)
{
    auto button = spec ("l_anti_log");
    // The button writes 1 to antiLog. The companion autoFast is on, so the button shows lit even
    // though antiLog is 0.
    button.onValue = 1.0f;
    button.companion = "autoFast";
    auto control = make (button);
    rig.set ("antiLog", 0.0f);
    rig.set ("autoFast", 1.0f);
    EXPECT_TRUE (control->isLit()) << "a companion that is on lights the button";

    auto& undo = rig.processor.undoHistory();
    const auto pointsBefore = undo.numUndoPoints();
    // A plain click turns antiLog on and autoFast off together, as one undo point that undo takes
    // back whole.
    click (*control, control->getLocalBounds().toFloat().getCentre(), left);
    EXPECT_FLOAT_EQ (param ("antiLog").getValue(), 1.0f);
    EXPECT_FLOAT_EQ (param ("autoFast").getValue(), 0.0f);
    EXPECT_EQ (undo.numUndoPoints(), pointsBefore + 1);
    undo.undo();
    EXPECT_FLOAT_EQ (param ("antiLog").getValue(), 0.0f) << "one undo takes back both changes";
    EXPECT_FLOAT_EQ (param ("autoFast").getValue(), 1.0f);

    rig.set ("autoFast", 0.0f);
    // A Shift click with the companion off switches the companion on.
    click (*control, control->getLocalBounds().toFloat().getCentre(), shift);
    EXPECT_FLOAT_EQ (param ("autoFast").getValue(), 1.0f) << "Shift switches the companion on";
}

TEST_F (FaceControlTest, PopupAndLearnClicksGoToTheHostAndMoveNothing)
{
    auto knob = make (spec ("r_attack"));
    auto lamp = make (spec ("gr_l_3"));
    GestureCount gestures (param ("attack"));
    const auto before = param ("attack").getValue();
    const auto centre = knob->getLocalBounds().toFloat().getCentre();

    // A right click and a Ctrl+left click each ask the host for the control's menu, so the id is
    // recorded twice.
    click (*knob, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    click (*knob, centre, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    // A right click on the lamp records nothing, so only the knob's two entries appear.
    click (*lamp, {}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (rig.host.menus, juce::StringArray ({ "r_attack", "r_attack" })) << "a lamp has no parameter to learn";

    rig.host.learning = true;
    // In learn mode a drag is reported once as a learn click, opens no gesture and leaves the
    // value where it was.
    drag (*knob, { { 0.0f, -100.0f } }, left);
    EXPECT_EQ (rig.host.learnClicks, juce::StringArray ({ "r_attack" }));
    EXPECT_EQ (gestures.begun, 0);
    EXPECT_FLOAT_EQ (param ("attack").getValue(), before);
}

TEST_F (FaceControlTest, KnobHitTestIsItsPrintedCircle)
{
    auto knob = make (spec ("l_release"));
    const auto& s = knob->controlSpec();
    // The printed circle's centre is taken relative to the extent's top-left and scaled by the
    // knob's 0.5, as is its radius.
    const auto centre = (juce::Point<float> (s.cx, s.cy) - s.extent().getTopLeft()) * 0.5f;
    const auto radius = s.r * 0.5f;
    EXPECT_TRUE (knob->hitTest (juce::roundToInt (centre.x), juce::roundToInt (centre.y)));
    // A point on the rim counts as a hit; one at 1.2 radii out does not.
    EXPECT_TRUE (knob->hitTest (juce::roundToInt (centre.x + radius), juce::roundToInt (centre.y)));
    EXPECT_FALSE (knob->hitTest (juce::roundToInt (centre.x + 1.2f * radius), juce::roundToInt (centre.y)));
    EXPECT_FALSE (make (spec ("gr_l_0"))->isInteractive()) << "a gain-reduction lamp takes no clicks";
}

TEST_F (FaceControlTest, GainReductionLampLightsFromThePublishedReduction)
{
    struct Case
    {
        float reductionDb;
        bool bypassed;
        bool lit;
    };
    auto lamp = make (spec ("gr_l_3"));
    ASSERT_EQ (lamp->controlSpec().lamp.kind, hw::LampSource::Kind::reductionOver);
    ASSERT_EQ (lamp->controlSpec().lamp.threshold, 6.0f);
    // The lamp lights when the reduction is at least its 6 dB threshold and the unit is not
    // bypassed: 6 and 12 light, 5.9 and 0 do not, and bypass darkens 6.
    for (const auto& c : { Case { 6.0f, false, true }, Case { 5.9f, false, false }, Case { 12.0f, false, true },
                           Case { 6.0f, true, false }, Case { 0.0f, false, false } })
    {
        rig.set (hw::bypassId, c.bypassed ? 1.0f : 0.0f);
        hw::UiFeed feed;
        // The feed carries reduction as a negative gain, so a 6 dB reduction is -6.
        feed.grDb = -c.reductionDb;
        lamp->feed (feed);
        EXPECT_EQ (lamp->isLit(), c.lit) << c.reductionDb << " dB, bypassed " << c.bypassed;
    }
}

TEST_F (FaceControlTest, FeedRepaintsExactlyTheLampsWhoseStateChanged)
{
    // The reduction reaches the lamps the way the editor's tick hands it on: published by a
    // block, collected into the feed.
    hw::FeedCollector collector;
    const auto publish = [this] (float reductionDb)
    {
        hw::MeterFrame frame;
        frame.grDb = -reductionDb;
        // Null buffers and zero samples publish only the meter frame, which is all the lamps read.
        rig.processor.taps().tapOutput (nullptr, nullptr, 0, frame, false);
    };
    const auto repainted = [this, &collector]
    {
        juce::StringArray ids;
        // feed returns true only when a control's shown state changed, so the list holds exactly
        // the controls needing a repaint.
        const auto& feed = collector.collect (rig.processor.taps(), 48000.0, false);
        for (auto& control : rig.faceplate->controls())
            if (control->feed (feed))
                ids.add (control->controlSpec().id);
        return ids;
    };
    rig.set ("grLimitOn", 0.0f);
    publish (0.0f);
    // This first call absorbs the change from the controls' initial state, so the next call has
    // nothing left to report.
    repainted();
    EXPECT_TRUE (repainted().isEmpty()) << "nothing changed, nothing repaints";

    publish (6.0f);
    // A 6 dB reduction lights the first four lamps on each side, 0 to 3.
    EXPECT_EQ (repainted(), juce::StringArray ({ "gr_l_0", "gr_l_1", "gr_l_2", "gr_l_3", "gr_r_0", "gr_r_1", "gr_r_2", "gr_r_3" }));
    EXPECT_TRUE (repainted().isEmpty());

    rig.set ("grLimitOn", 1.0f);
    // Turning grLimitOn on lights lamp 13 on each side, without touching the eight already lit.
    EXPECT_EQ (repainted(), juce::StringArray ({ "gr_l_13", "gr_r_13" }));

    rig.set (hw::bypassId, 1.0f);
    // Bypass darkens all ten lamps lit so far, and each counts as a change.
    EXPECT_EQ (repainted().size(), 10) << "bypass darkens every lit lamp";
}

TEST_F (FaceControlTest, NeedleStepResponse)
{
    // A code-drawn VU needle on the output: 0 VU is -18 dBFS here.
    hw::ControlSpec meter;
    meter.id = "vu";
    meter.kind = Kind::vu;
    meter.meter = hw::MeterSource::parse ("out", {});
    meter.w = 200.0f;
    meter.h = 120.0f;
    meter.pivotX = 100.0f;
    meter.pivotY = 114.0f;
    meter.needle = 102.0f;
    meter.minAngle = -48.0f;
    meter.maxAngle = 48.0f;

    struct Case
    {
        const char* name;
        std::vector<std::pair<float, int>> levels;   // (dBFS, ticks of 1/30 s)
        float settles;
        float lowest;
        float highest;
    };
    // The case names put 0 VU at 0.6857 (0.9/1.3125) and the rest position at -0.0686 in the
    // needle's units.
    const float zeroVu = 0.9f / 1.3125f;
    const float rest = -0.0685714f;
    // Allows 1% of the travel from rest to 0 VU above the target. With a travel of about 0.754,
    // that is about 0.0075.
    const float overshoot = zeroVu + 0.01f * (zeroVu - rest);
    const std::vector<Case> cases {
        { "0 VU from rest settles at 0.6857, about 1 % over", { { -18.0f, 90 } }, zeroVu, rest, overshoot + 0.004f },
        { "silence after full scale holds at -0.03", { { 0.0f, 30 }, { -200.0f, 60 } }, -0.03f, -0.03f, 1.08f },
    };
    for (const auto& c : cases)
    {
        auto control = makeAs<hw::FaceMeter> (meter, 1.0f);
        EXPECT_NEAR (control->needlePosition(), rest, 1.0e-5) << c.name;
        float lowest = 10.0f, highest = -10.0f;
        for (const auto& [db, ticks] : c.levels)
        {
            hw::MeterFrame frame;
            // Mean square is 10^(dB/10), so -18 dBFS gives about 0.0158. Anything below -150 is
            // fed as exact zero, so -200 means true silence.
            frame.outMeanSquare = db < -150.0f ? 0.0f : std::pow (10.0f, db / 10.0f);
            frame.numSamples = 1600;
            hw::UiFeed feed;
            feed.frames = &frame;
            feed.frameCount = 1;
            // Each feed is one 1/30 s tick carrying a frame of 1600 samples.
            feed.dt = 1.0f / 30.0f;
            for (int i = 0; i < ticks; ++i)
            {
                control->feed (feed);
                // Lowest and highest are taken only after each feed, so the starting rest of
                // -0.0686 does not count against the second case's -0.03 floor.
                lowest = std::min (lowest, control->needlePosition());
                highest = std::max (highest, control->needlePosition());
            }
        }
        EXPECT_NEAR (control->needlePosition(), c.settles, 1.0e-3) << c.name;
        EXPECT_GE (lowest, c.lowest - 1.0e-6f) << c.name;
        EXPECT_LE (highest, c.highest + 1.0e-6f) << c.name;
        if (c.levels.size() == 1)
        {
            // With a single level, the needle must pass 0 VU by more than 0.4% of the travel, so
            // the damping is checked for its overshoot as well as its ceiling.
            EXPECT_GT (highest, zeroVu + 0.004f * (zeroVu - rest)) << c.name << ": the needle does overshoot a little";
        }
    }
}

TEST_F (FaceControlTest, GainReductionNeedleRestsAtThePrintedAngleAsAFraction)
{
    hw::ControlSpec meter;
    meter.kind = Kind::vu;
    meter.meter = hw::MeterSource::parse ("view:paneMeter", { "in", "out" });
    meter.w = 200.0f;
    meter.h = 120.0f;
    meter.minAngle = -42.0f;
    meter.maxAngle = 42.0f;
    meter.hasAngleDefault = true;
    // The angle default of -21 in a -42..42 sweep is (−21 + 42) / 84 = 0.25 of the way.
    meter.angleDefault = -21.0f;
    // Mode index 5 is past the two listed modes ("in", "out"), so the meter falls back to gain
    // reduction.
    rig.processor.setViewProperty (hw::view::paneMeter, 5);
    auto control = makeAs<hw::FaceMeter> (meter, 1.0f);
    EXPECT_EQ (control->mode().kind, hw::MeterMode::Kind::gainReduction) << "a mode index past the list shows gain reduction";
    EXPECT_FLOAT_EQ (control->restValue(), 0.25f);
    EXPECT_FLOAT_EQ (control->needlePosition(), 0.25f);
    // With no frames in the feed, the deflection target is the rest value.
    EXPECT_FLOAT_EQ (control->deflectionTarget ({}), 0.25f) << "without frames the needle rests";
}

TEST_F (FaceControlTest, KnobStripFrameFollowsTheDisplayedAngle)
{
    int knobs = 0;
    for (const auto& s : rig.layout.controls)
    {
        if (s.kind != Kind::knob)
            continue;
        ++knobs;
        auto knob = makeAs<hw::FaceKnob> (s);
        auto& p = param (s.param);
        // Every knob in the layout has eleven legend marks, which is what the midpoint check
        // between marks 5 and 6 relies on.
        ASSERT_EQ (s.legend.size(), 11u) << s.id;
        // The printed scale is straight up half way between detents 5 and 6.
        p.setValueNotifyingHost (p.convertTo0to1 (5.5f));
        EXPECT_NEAR (juce::radiansToDegrees (knob->angleFor (knob->position())), 0.0f, 1.0e-3) << s.id;
        // Straight up maps to strip frame 32, and the ends map to frames 0 and 63.
        EXPECT_EQ (knob->stripFrameFor (knob->position()), 32) << s.id;
        p.setValueNotifyingHost (0.0f);
        EXPECT_EQ (knob->stripFrameFor (knob->position()), 0) << s.id;
        p.setValueNotifyingHost (1.0f);
        EXPECT_EQ (knob->stripFrameFor (knob->position()), 63) << s.id;
    }
    // The layout has 16 knobs.
    EXPECT_EQ (knobs, 16);
}
