// A user's session in the Standalone: switches flicked, A/B compared,
// undo and redo from the keyboard, and the application closed and opened
// again on the same settings.

#include "StandaloneApp.h"

namespace e2e
{

using Session = StandaloneApp;

// Flicks switches on A, edits B, checks A is unchanged, then undoes and redoes from the keyboard;
// only what stays on A and the redone Ratio drag reach the saved settings.
TEST_F (Session, SwitchesCompareSlotsAndKeyboardUndo)
{
    auto expected = defaults();
    // Each gesture must visibly change the menu bar and faceplate; an ASSERT inside this lambda
    // ends only the lambda, not the test.
    const auto step = [this] (const std::function<bool()>& gesture, const char* what)
    {
        const auto before = grabTop();
        ASSERT_TRUE (gesture());
        ASSERT_TRUE (waitForChangeFrom (before)) << what << " showed no change";
    };

    // A lever and a toggle on setting A.
    step ([this] { return click (controlCentre ("l_auto_fast")); }, "the Auto Fast lever");
    step ([this] { return click (controlCentre ("link")); }, "the Link toggle");
    // The test expects clicking the lever to set Auto Fast to 1 and clicking the toggle to set
    // Link to 0.
    expected["autoFast"] = 1.0f;
    expected["link"] = 0.0f;
    const auto settingA = grabFace();

    // Setting B starts from A; a change there leaves A as it was.
    step ([this] { return click (keyCentre ("B")); }, "the B key");
    const auto threshold = controlCentre ("l_threshold");
    // The Threshold drag is made on B and never enters expected, because the session ends back on
    // A.
    step ([&] { return drag (threshold, threshold - juce::Point<int> (0, 33)); }, "the Threshold drag on B");
    step ([this] { return click (keyCentre ("A")); }, "the A key");
    EXPECT_LE (pixelsApart (grabFace(), settingA), samePanel) << "A looks as it did before B was edited";

    // Undo and redo from the keyboard, with the window focused by the last click.
    const auto ratio = controlCentre ("r_ratio");
    // Pictures from before and after the drag are the references that undo and redo must bring
    // back.
    const auto beforeDrag = grabFace();
    step ([&] { return drag (ratio, ratio + juce::Point<int> (0, 33)); }, "the Ratio drag");
    const auto afterDrag = grabFace();
    step ([] { return xdo ("key ctrl+z"); }, "Ctrl+Z");
    EXPECT_LE (pixelsApart (grabFace(), beforeDrag), samePanel) << "undo puts Ratio back";
    step ([] { return xdo ("key ctrl+shift+z"); }, "Ctrl+Shift+Z");
    EXPECT_LE (pixelsApart (grabFace(), afterDrag), samePanel) << "redo turns Ratio again";
    // A drag of 33 pixels downward turns Ratio by 33 × 11 / 180 ≈ 2.02 detents down, and redo
    // keeps that change.
    expected["ratio"] -= 33.0f * 11.0f / 180.0f;

    closeWindow();
    const auto saved = savedValues();
    ASSERT_FALSE (saved.empty()) << "the application saved no settings";
    // The 0.03 tolerance is about half a screen pixel of drag (11 / 180 / 2 ≈ 0.031 detents).
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (saved.at (id), value, 0.03f) << id;
}

TEST_F (Session, ReopensWithTheSameSettings)
{
    const auto gain = controlCentre ("l_gain");
    // 50 pixels up at zoom 1 is 50 × 11 / 180 ≈ 3.06 detents.
    ASSERT_TRUE (drag (gain, gain - juce::Point<int> (0, 50)));
    ASSERT_TRUE (click (controlCentre ("r_eq_on")));
    ASSERT_TRUE (click (controlCentre ("r_anti_log")));
    // The clicks here skip step, so this waits for the faceplate to settle before it is grabbed.
    ASSERT_TRUE (waitForStill());
    const auto before = grabFace();
    closeWindow();
    const auto saved = savedValues();
    EXPECT_NEAR (saved.at ("gain"), 50.0f * 11.0f / 180.0f, 0.03f);
    EXPECT_EQ (saved.at ("eqOn"), 1.0f);
    EXPECT_EQ (saved.at ("antiLog"), 1.0f);

    launch();
    const auto after = grabFace();
    EXPECT_LE (pixelsApart (after, before), samePanel) << "the reopened window shows the same panel; see "
                                              << keepPicture (before, "reopen-before").getFullPathName() << " and "
                                              << keepPicture (after, "reopen-after").getFullPathName();
    closeWindow();
    // The whole map must match, so a second close that changes or drops any value fails.
    EXPECT_EQ (savedValues(), saved) << "closing again without a change keeps the settings";
}

TEST_F (Session, MidiLearnFromARightClickEndsWithEscape)
{
    // The menu bar left of the A key: the preset box shows the learn banner there.
    const auto presetSide = [this]
    {
        const auto area = editorArea();
        // The region is 748 by 52 design points, scaled by zoom.
        return session().grab (area.withSize (juce::roundToInt (748 * zoom()), juce::roundToInt (52 * zoom())));
    };
    const auto idle = presetSide();

    // Button 3 is a right click; clickAt leaves the pointer on the knob while the menu opens.
    ASSERT_TRUE (clickAt (controlCentre ("l_threshold"), 3));
    ASSERT_TRUE (waitUntil ([this] { return session().windowsOf (app->id()) > 1; }, 5000)) << "no learn menu opened";
    // Down then Return picks the menu's first entry.
    ASSERT_TRUE (xdo ("key --delay 60 Down Return"));
    ASSERT_TRUE (park());
    // The banner counts as shown once more than samePanel pixels differ from the idle bar.
    ASSERT_TRUE (waitUntil ([&] { return pixelsApart (presetSide(), idle) > samePanel; }, 5000))
        << "no learn banner in the preset box";
    keepPicture (presetSide(), "midi-learn-banner");

    ASSERT_TRUE (xdo ("key Escape"));
    EXPECT_TRUE (waitUntil ([&] { return pixelsApart (presetSide(), idle) <= samePanel; }, 5000))
        << "Escape left the banner up";

    closeWindow();
    const auto saved = savedValues();
    ASSERT_FALSE (saved.empty()) << "the application saved no settings";
    EXPECT_EQ (saved, defaults()) << "learning moved no parameter";
}

} // namespace e2e
