// A user's mouse on the knobs: a drag turns a knob as far as the drag goes,
// Shift makes it a tenth as far, the wheel turns it, and nothing else moves.

#include "StandaloneApp.h"

namespace e2e
{
namespace
{
// Dial detents a vertical drag of this many screen pixels turns at zoom 1: the
// whole range of 11 detents takes 180 design points on this panel.
float detentsFor (int pixelsUp, bool fine) { return static_cast<float> (pixelsUp) * 11.0f / 180.0f * (fine ? 0.1f : 1.0f); }

// One notch of the wheel as JUCE reads it from X (50/256) turns a knob by 0.12 of that of its range.
constexpr float detentsPerNotch = 50.0f / 256.0f * 0.12f * 11.0f;

// A screen pixel more or less, in detents.
constexpr float halfPixel = 11.0f / 180.0f / 2.0f;

// The advanced strip under the display area's glass, and its Mix knob (the strip's second slot), in design points.
const juce::Rectangle<float> stripArea { 78.0f, 536.0f, 1044.0f, 64.0f };
const juce::Point<float> mixCentre { 272.0f, 566.0f };
} // namespace

using KnobGestures = StandaloneApp;

TEST_F (KnobGestures, DragShiftDragAndWheelMoveOnlyTheirParameters)
{
    ASSERT_EQ (editorArea().getWidth(), 1200) << "the window opens at zoom 1";

    struct Drag
    {
        const char* control;
        const char* param;
        int pixelsUp;
        bool fine;
    };
    const Drag drags[] = { { "l_threshold", "threshold", 33, false },
                           { "r_ratio", "ratio", -33, false },
                           { "l_attack", "attack", -330, true },
                           { "l_gr_limit", "grLimit", -330, true } };

    auto expected = defaults();
    for (const auto& d : drags)
    {
        const auto before = grabTop();
        const auto from = controlCentre (d.control);
        ASSERT_TRUE (drag (from, from - juce::Point<int> (0, d.pixelsUp), d.fine ? "shift" : ""));
        ASSERT_TRUE (waitForChangeFrom (before)) << d.control << " did not move";
        expected[d.param] += detentsFor (d.pixelsUp, d.fine);
    }

    // Wheel notches up on Release, down on EQ Freq.
    const auto before = grabTop();
    ASSERT_TRUE (click (controlCentre ("l_release"), 4, 8));
    ASSERT_TRUE (click (controlCentre ("r_eq_freq"), 5, 8));
    ASSERT_TRUE (waitForChangeFrom (before));
    expected["release"] += 8 * detentsPerNotch;
    expected["eqFreq"] -= 8 * detentsPerNotch;

    closeWindow();
    const auto saved = savedValues();
    ASSERT_EQ (saved.size(), expected.size()) << "the saved settings hold every parameter and the bypass";
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (saved.at (id), value, halfPixel) << id;
}

// The strip's Mix knob and the faceplate's knobs take the same drag per turn, at every zoom: the same
// drag turns Mix by the same share of its travel as Threshold at 100 % and Attack at 200 %.
TEST_F (KnobGestures, MixTurnsAsFarAsThePanelsKnobsForTheSameDrag)
{
    constexpr float designPoints = 40.0f;
    const auto grabStrip = [this]
    {
        const auto from = screenPoint (stripArea.getTopLeft()), to = screenPoint (stripArea.getBottomRight());
        return session().grab (juce::Rectangle<int>::leftTopRightBottom (from.x, from.y, to.x, to.y));
    };
    struct Step
    {
        int percent;
        const char* control;
        float up;   ///< the faceplate knob's drag, up positive; Mix is dragged down as far
    };
    for (const Step& step : { Step { 100, "l_threshold", designPoints }, Step { 200, "r_attack", -designPoints } })
    {
        if (step.percent != 100)
            chooseWindowSize (step.percent);
        const auto pixels = juce::roundToInt (step.up * static_cast<float> (zoom()));
        const auto top = grabTop();
        const auto knob = controlCentre (step.control);
        ASSERT_TRUE (drag (knob, knob - juce::Point<int> (0, pixels)));
        ASSERT_TRUE (waitForChangeFrom (top)) << step.control << " did not move";

        const auto strip = grabStrip();
        const auto mix = screenPoint (mixCentre);
        ASSERT_TRUE (drag (mix, mix + juce::Point<int> (0, std::abs (pixels))));
        ASSERT_TRUE (waitUntil ([&] { return ! samePicture (grabStrip(), strip); }, 5000))
            << "Mix did not move at " << step.percent << " %; see " << keepPicture (grabEditor(), "mix-drag").getFullPathName();
    }

    closeWindow();
    const auto saved = savedValues();
    const auto start = defaults();
    const float panelShare = (std::abs (saved.at ("threshold") - start.at ("threshold")) + std::abs (saved.at ("attack") - start.at ("attack"))) / 11.0f;
    const float mixShare = (start.at ("mix") - saved.at ("mix")) / 100.0f;
    EXPECT_NEAR (panelShare, 2.0f * designPoints / 180.0f, 2.0f * halfPixel / 11.0f) << "the panel's knobs turned as far as their drags";
    EXPECT_NEAR (mixShare, panelShare, 0.02f) << "Mix " << saved.at ("mix") << " %";
}

} // namespace e2e
