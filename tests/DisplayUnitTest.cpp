// The product's display unit on a real processor: its displays, caption and
// trace switches, the Floor key and Mix knob of the advanced strip, the mode
// line, and the transfer curve measured again on the tick after a knob moves.

#include "FaceRig.h"
#include "support/MouseEvents.h"
#include "HwDisplayUnit.h"
#include "HwProcessCurveDisplay.h"
#include "HwTransferDisplay.h"

#include <gtest/gtest.h>

#include <limits>

#include <chrono>
#include <thread>

namespace
{
using namespace quillmoor;

using quillmoor::testing::eventAt;

class DisplayUnitTest : public ::testing::Test
{
protected:
    DisplayUnitTest()
    {
        unit->setSize (1200, juce::roundToInt (unit->preferredHeight()));
    }

    /** Editor ticks of the display unit until its transfer curve differs from before; false after 60 s. */
    bool tickUntilNewCurve (hw::Curve before)
    {
        hw::UiFeed feed;
        feed.sampleRate = 48000.0;
        for (int i = 0; i < 6000; ++i)
        {
            unit->feed (feed);
            if (unit->hasMeasurements() && transfer().curve != before)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    hw::TransferDisplay& transfer() { return *unit->findDisplay<hw::TransferDisplay>(); }

    facerig::Rig rig;
    hw::Analyser analyser { rig.unit };
    std::unique_ptr<hw::DisplayUnit> unit = std::make_unique<hw::DisplayUnit> (rig.processor, rig.host, rig.lnf, rig.layout,
                                                                               rig.unit.face.displays, analyser);
};

TEST_F (DisplayUnitTest, ShowsTheUnitsFourDisplaysWithTheirCaptionAndTraceSwitches)
{
    ASSERT_EQ (unit->getDisplays().size(), 4u);
    EXPECT_NE (unit->findDisplay<hw::TransferDisplay>(), nullptr);
    EXPECT_EQ (unit->measurementCount(), 1u) << "the transfer curve is all the displays measure";
    EXPECT_EQ (unit->getCaption(), juce::String (juce::CharPointer_UTF8 ("GAIN REDUCTION HISTORY \xc2\xb7 TRANSFER \xc2\xb7 METER")));
    ASSERT_EQ (unit->getTraceKeys().size(), 3u);
    EXPECT_EQ (unit->getTraceKeys()[0].label, "INPUT");
    EXPECT_EQ (unit->getTraceKeys()[2].key, hw::view::traceGr);
    EXPECT_LT (unit->getTraceKeys()[0].chip.getRight(), unit->getTraceKeys()[1].chip.getX());
    EXPECT_FLOAT_EQ (unit->getTraceKeys()[2].chip.getRight(), 1200.0f - rig.lnf.theme.earWidth - 18.0f);
    EXPECT_FLOAT_EQ (unit->preferredHeight(), rig.lnf.theme.unitHeader + rig.lnf.theme.displayHeight + rig.lnf.theme.advancedHeight);

    // Side by side inside the glass, without overlapping.
    const auto screen = unit->screenArea();
    for (size_t i = 0; i < unit->getDisplays().size(); ++i)
    {
        const auto b = unit->getDisplays()[i]->getBounds().toFloat();
        EXPECT_TRUE (screen.contains (b)) << i;
        if (i > 0)
        {
            EXPECT_LE (unit->getDisplays()[i - 1]->getRight(), unit->getDisplays()[i]->getX()) << i;
        }
    }
}

TEST_F (DisplayUnitTest, TraceSwitchFlipsItsViewPropertyWhichSurvivesAStateRoundTrip)
{
    const auto chip = unit->getTraceKeys()[2].chip.getCentre();
    unit->mouseDown (eventAt (*unit, chip));
    EXPECT_FALSE (static_cast<bool> (rig.processor.getViewProperty ("traceGr", true)));
    EXPECT_FALSE (unit->getDisplays()[1]->traceOn ("traceGr")) << "the history display reads the same property";

    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);
    hw::Processor restored (hwcorvanecomp::makeUnit());
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FALSE (static_cast<bool> (restored.getViewProperty ("traceGr", true)));
    EXPECT_TRUE (static_cast<bool> (restored.getViewProperty ("traceIn", true)));

    unit->mouseDown (eventAt (*unit, chip));
    EXPECT_TRUE (static_cast<bool> (rig.processor.getViewProperty ("traceGr", false)));
}

TEST_F (DisplayUnitTest, FloorKeyDrivesNoiseFloorAsOneUndoStep)
{
    ASSERT_GE (unit->getStripKeys().size(), 2u);
    auto& key = *unit->getStripKeys()[0];
    EXPECT_EQ (key.controlSpec().param, "noiseFloor");
    EXPECT_EQ (key.controlSpec().label, "FLOOR");
    EXPECT_EQ (key.pressStyle, hw::StripKey::toggle);
    EXPECT_EQ (key.caption(), "ON");
    EXPECT_TRUE (unit->stripArea().contains (key.getBounds().toFloat()));

    auto* floor = rig.processor.parameterTree().getParameter ("noiseFloor");
    const float before = floor->getValue();
    auto& undo = rig.processor.undoHistory();
    const auto points = undo.numUndoPoints();
    const auto centre = key.getLocalBounds().toFloat().getCentre();
    key.mouseDown (eventAt (key, centre));
    key.mouseUp (eventAt (key, centre));
    EXPECT_NE (floor->getValue(), before);
    EXPECT_EQ (undo.numUndoPoints(), points + 1);
    undo.undo();
    EXPECT_EQ (floor->getValue(), before);
}

TEST_F (DisplayUnitTest, MixKnobSitsBesideFloorAndTurnsAsOneUndoStepWithItsLearnMenu)
{
    ASSERT_GE (unit->getStripKeys().size(), 2u);
    const auto& floorKey = *unit->getStripKeys()[0];
    auto& knob = *unit->getStripKeys()[1];
    EXPECT_EQ (knob.controlSpec().param, "mix");
    EXPECT_EQ (knob.controlSpec().label, "MIX");
    EXPECT_EQ (knob.controlSpec().kind, hw::ControlSpec::Kind::knob);
    EXPECT_EQ (knob.pressStyle, hw::StripKey::turn);
    EXPECT_TRUE (unit->stripArea().contains (knob.getBounds().toFloat()));
    EXPECT_GT (knob.getX(), floorKey.getRight()) << "after Floor, in parameter order";

    // Dragged down from 100 %, in one gesture and one undo step.
    auto* mix = rig.processor.parameterTree().getParameter ("mix");
    auto& undo = rig.processor.undoHistory();
    const auto points = undo.numUndoPoints();
    const auto centre = knob.getLocalBounds().toFloat().getCentre();
    knob.mouseDown (eventAt (knob, centre));
    knob.mouseDrag (eventAt (knob, centre.translated (0.0f, 40.0f)));
    knob.mouseDrag (eventAt (knob, centre.translated (0.0f, 100.0f)));
    knob.mouseUp (eventAt (knob, centre.translated (0.0f, 100.0f)));
    EXPECT_LT (mix->getValue(), 0.95f);
    EXPECT_GT (mix->getValue(), 0.0f);
    EXPECT_EQ (undo.numUndoPoints(), points + 1);
    undo.undo();
    EXPECT_EQ (mix->getValue(), 1.0f);

    knob.mouseDown (eventAt (knob, centre, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (rig.host.menus.contains ("advanced.mix"));
}

TEST_F (DisplayUnitTest, MixKnobShowsItsValueAsAnArcInsideItsBounds)
{
    auto& knob = *unit->getStripKeys()[1];
    rig.set ("mix", 30.0f);
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, false);
    }

    // Along the arc's middle, in degrees clockwise from twelve o'clock: lit from
    // the start of the sweep (-135) to 30 % of it (-54), unlit beyond.
    const auto accent = rig.lnf.theme.accent;
    const auto litAt = [&] (float degrees)
    {
        const auto centre = knob.getLocalBounds().toFloat().getCentre();
        const auto radians = juce::degreesToRadians (degrees);
        const auto rho = 0.5f * static_cast<float> (knob.getWidth()) - 1.0f;
        const auto pixel = image.getPixelAt (juce::roundToInt (centre.x + rho * std::sin (radians)),
                                             juce::roundToInt (centre.y - rho * std::cos (radians)));
        return std::abs (pixel.getFloatRed() - accent.getFloatRed()) + std::abs (pixel.getFloatGreen() - accent.getFloatGreen())
                   + std::abs (pixel.getFloatBlue() - accent.getFloatBlue()) < 0.3f;
    };
    for (const float lit : { -120.0f, -90.0f, -65.0f })
        EXPECT_TRUE (litAt (lit)) << lit;
    for (const float dark : { -40.0f, 0.0f, 90.0f, 125.0f })
        EXPECT_FALSE (litAt (dark)) << dark;
}

TEST_F (DisplayUnitTest, ModeLineFillsFieldsAndDropsUnknownOnes)
{
    EXPECT_EQ (hw::expandModeLine (rig.processor, rig.unit.face.modeLine),
               juce::String (juce::CharPointer_UTF8 ("RATIO 2.8:1 \xc2\xb7 AUTO OFF")));
    rig.set ("autoFast", 1.0f);
    EXPECT_TRUE (hw::expandModeLine (rig.processor, rig.unit.face.modeLine).endsWith ("AUTO FAST"));
    EXPECT_EQ (hw::expandModeLine (rig.processor, "A{nothing}B{ratio|x"), "AB{ratio|x");
    struct Case { float threshold; const char* text; };
    for (const auto& c : { Case { 0.0f, "A" }, Case { 2.75f, "A" }, Case { 5.5f, "B" }, Case { 8.25f, "C" }, Case { 11.0f, "C" } })
    {
        rig.set ("threshold", c.threshold);
        EXPECT_EQ (hw::expandModeLine (rig.processor, "{threshold|A|B|C}"), c.text) << c.threshold;
    }
}

TEST_F (DisplayUnitTest, TurningThresholdAndRatioBringsANewCurveOnTheTick)
{
    rig.set ("threshold", 4.0f);
    rig.set ("ratio", 3.0f);
    ASSERT_TRUE (tickUntilNewCurve ({}));
    const auto first = transfer().curve;
    const auto knee = transfer().measuredThreshold();
    ASSERT_TRUE (knee.has_value());
    const float ratio = transfer().measuredRatio().getFloatValue();

    // A lower threshold bends the curve earlier; a higher ratio flattens its top.
    rig.set ("threshold", 9.0f);
    rig.set ("ratio", 5.0f);
    ASSERT_TRUE (tickUntilNewCurve (first));
    const auto lowerKnee = transfer().measuredThreshold();
    ASSERT_TRUE (lowerKnee.has_value());
    EXPECT_LT (*lowerKnee, *knee - 5.0f);
    EXPECT_GT (transfer().measuredRatio().getFloatValue(), ratio + 1.0f);

    // The host bypass measures the identity line.
    rig.processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (tickUntilNewCurve (hw::Curve (transfer().curve)));
    for (const auto& [in, out] : transfer().curve)
        EXPECT_NEAR (out, in, 0.5f) << in;
}

TEST_F (DisplayUnitTest, LoweringTheMixLiftsTheCompressedTopOfTheTransferCurve)
{
    rig.set ("threshold", 9.0f);
    rig.set ("ratio", 8.0f);
    ASSERT_TRUE (tickUntilNewCurve ({}));
    const auto full = transfer().curve;

    rig.set ("mix", 30.0f);
    ASSERT_TRUE (tickUntilNewCurve (full));
    const auto blended = transfer().curve;
    ASSERT_EQ (blended.size(), full.size());
    EXPECT_NEAR (blended.front().second, full.front().second, 0.5f) << "below the threshold the branches agree";
    EXPECT_GT (blended.back().second, full.back().second + 6.0f) << "at full level the dry signal shows through";
    for (size_t i = 0; i < blended.size(); ++i)
        EXPECT_LE (blended[i].second, blended[i].first + 0.5f) << "and never above the input at " << blended[i].first << " dB";
}

// A host may leave a parameter at a value that is not a number: the curve
// measures it at its default and shows numbers only.
TEST_F (DisplayUnitTest, AParameterThatIsNotANumberIsMeasuredAtItsDefault)
{
    rig.processor.parameterTree().getParameter ("threshold")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE (tickUntilNewCurve ({}));
    for (const auto& [in, out] : transfer().curve)
        EXPECT_TRUE (std::isfinite (in) && std::isfinite (out)) << in << " " << out;
    EXPECT_TRUE (transfer().measuredRatio().isNotEmpty());
}

// The curve is the unit's own law, so EXT SC asks for no new one; the header
// says why nothing is compressed until the host connects a side-chain input.
TEST_F (DisplayUnitTest, SideChainSwitchKeepsTheCurveAndTheHeaderSaysWhenNoKeyIsConnected)
{
    ASSERT_TRUE (tickUntilNewCurve ({}));
    EXPECT_TRUE (unit->getNotice().isEmpty());

    hw::UiFeed feed;
    feed.sampleRate = 48000.0;
    rig.set ("sideChain", 1.0f);
    unit->feed (feed);
    EXPECT_TRUE (unit->hasMeasurements()) << "no new measurement asked for";
    EXPECT_EQ (unit->getNotice(), "Ext SC is on but no side-chain input is connected, so nothing is compressed.");

    rig.processor.enableAllBuses();
    rig.processor.prepareToPlay (48000.0, 512);
    unit->feed (feed);
    EXPECT_TRUE (unit->getNotice().isEmpty());
}

// Listening to the key is not the unit's curve: no new measurement, and the
// header says what plays. Moving the key filter does change what the curve
// measures.
TEST_F (DisplayUnitTest, ListeningKeepsTheCurveAndSaysSoWhileTheKeyFilterIsMeasured)
{
    ASSERT_TRUE (tickUntilNewCurve ({}));
    const hw::Curve unitFilter (transfer().curve);

    hw::UiFeed feed;
    feed.sampleRate = 48000.0;
    rig.set ("scListen", 1.0f);
    unit->feed (feed);
    EXPECT_TRUE (unit->hasMeasurements()) << "no new measurement asked for";
    EXPECT_EQ (unit->getNotice(), "Listening to the side chain");

    rig.set ("scFilter", 5.0f);
    EXPECT_TRUE (tickUntilNewCurve (unitFilter)) << "measured again through the 400 Hz filter";
    rig.set ("scListen", 0.0f);
    unit->feed (feed);
    EXPECT_TRUE (unit->getNotice().isEmpty());
}

// Every setting without a place on the faceplate, in parameter order, each
// whole inside the strip and clear of the next.
TEST_F (DisplayUnitTest, TheStripHoldsEveryOffPanelSettingSideBySide)
{
    const auto& keys = unit->getStripKeys();
    const char* const labels[] = { "FLOOR", "MIX", "OVERSAMPLING", "SC FILTER", "SC LISTEN" };
    ASSERT_EQ (keys.size(), std::size (labels));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ (keys[i]->controlSpec().label, labels[i]);
        EXPECT_TRUE (unit->stripArea().contains (keys[i]->getBounds().toFloat())) << labels[i];
        EXPECT_GE (static_cast<float> (keys[i]->getWidth()), keys[i]->preferredWidth() - 1.0f) << labels[i] << " has room for its labels";
        if (i > 0)
        {
            EXPECT_GT (keys[i]->getX(), keys[i - 1]->getRight() + 8) << labels[i];
        }
    }
}

// Clicked from left to right, a row of segments picks each choice in turn,
// each over the width its label has, every pick one undo step.
TEST_F (DisplayUnitTest, ClickingAcrossTheSegmentsPicksEveryChoiceInOrder)
{
    auto& key = *unit->getStripKeys()[3];
    ASSERT_EQ (key.controlSpec().param, "scFilter");
    auto* filter = rig.processor.parameterTree().getParameter ("scFilter");
    auto& undo = rig.processor.undoHistory();
    juce::Array<int> picked;
    for (int x = 1; x < key.getWidth(); x += 2)
    {
        const juce::Point<float> at (static_cast<float> (x), key.getHeight() / 2.0f);
        const auto points = undo.numUndoPoints();
        key.mouseDown (eventAt (key, at));
        key.mouseUp (eventAt (key, at));
        const int choice = juce::roundToInt (filter->getValue() * 5.0f);
        if (picked.isEmpty() || picked.getLast() != choice)
        {
            picked.add (choice);
            EXPECT_EQ (undo.numUndoPoints(), points + (picked.size() > 1 ? 1 : 0)) << "choice " << choice;
        }
    }
    EXPECT_EQ (picked, juce::Array<int> ({ 0, 1, 2, 3, 4, 5 }));
}

// Once the audio has been silent long enough the editor stops feeding the displays and only
// asks the unit to follow the controls; the header must still follow the side-chain switch.
TEST_F (DisplayUnitTest, FollowingTheControlsWithoutAudioKeepsTheSideChainNoticeCurrent)
{
    rig.set ("sideChain", 1.0f);
    unit->followControls (48000.0);
    EXPECT_EQ (unit->getNotice(), "Ext SC is on but no side-chain input is connected, so nothing is compressed.");
    rig.set ("sideChain", 0.0f);
    unit->followControls (48000.0);
    EXPECT_TRUE (unit->getNotice().isEmpty());
}

TEST_F (DisplayUnitTest, FiveFlexibleDisplaysShareTheRowAndFixedOnesKeepTheirWidth)
{
    using K = hw::DisplayKind;
    hw::DisplayUnit five (rig.processor, rig.host, rig.lnf, rig.layout,
                          { K::grHistory, K::transfer, K::envelope, K::harmonics, K::processCurve }, analyser);
    // A 1088-point row: the width less the ears, their margins and the row's insets.
    five.setSize (juce::roundToInt (1088.0f + 2 * (rig.lnf.theme.earWidth + 14.0f) + 28.0f), 300);
    const auto& displays = five.getDisplays();
    ASSERT_EQ (displays.size(), 5u);
    for (size_t i = 0; i < displays.size(); ++i)
    {
        EXPECT_EQ (displays[i]->getWidth(), 200) << displays[i]->title;
        if (i > 0)
        {
            EXPECT_EQ (displays[i]->getX() - displays[i - 1]->getRight(), 22) << "a divider's gap";
        }
    }
    auto* process = five.findDisplay<hw::ProcessCurveDisplay>();
    ASSERT_NE (process, nullptr);
    EXPECT_EQ (five.measurementCount(), 1 + 1 + rig.unit.face.responseParts.size()) << "the transfer curve and the process's parts";

    EXPECT_EQ (unit->getDisplays()[3]->getWidth(), 220) << "the meter keeps its fixed width";

    // Both the transfer probe and the process probes deliver on the tick.
    ASSERT_TRUE (five.waitForMeasurements (60000));
    EXPECT_FALSE (five.findDisplay<hw::TransferDisplay>()->curve.empty());
    EXPECT_TRUE (process->hasCurves());
}

TEST_F (DisplayUnitTest, FinishKeepsAThirdOfItsSaturationAndSetsTheKeyInk)
{
    // Each channel moves 65 % of the way to the luminance 0.2126 of pure red.
    unit->setFinish (juce::Colours::red);
    EXPECT_NEAR (unit->getFinish().getFloatRed(), 0.2126f + 0.35f * 0.7874f, 0.01f);
    EXPECT_NEAR (unit->getFinish().getFloatGreen(), 0.65f * 0.2126f, 0.01f);
    EXPECT_NEAR (unit->getFinish().getFloatBlue(), 0.65f * 0.2126f, 0.01f);
    unit->setFinish (juce::Colour (0xff202830));
    EXPECT_EQ (unit->getStripKeys()[0]->getInk(), juce::Colours::white) << "a dark finish";
    unit->setFinish (juce::Colour (0xffd8d8d0));
    EXPECT_EQ (unit->getStripKeys()[0]->getInk(), juce::Colours::black) << "a light finish";
}

} // namespace
