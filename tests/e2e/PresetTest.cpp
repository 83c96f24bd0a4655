// Presets as a user handles them: a user preset saved through the file
// chooser with its name typed in, loaded again from the presets menu, and
// stepped on from with the menu bar's arrow to the factory program.

#include "StandaloneApp.h"

namespace e2e
{
namespace
{
// The preset group's keys with a body (MENU, SAVE, PREV, NEXT), found on a row of the menu bar left of the
// A key: each is a run of bright pixels at least 20 points wide. Their place follows the title's width.
std::vector<juce::Range<int>> presetKeyRuns (const juce::Image& bar, double zoom)
{
    std::vector<juce::Range<int>> runs;
    const auto y = juce::roundToInt (14 * zoom);
    int start = -1;
    for (int x = juce::roundToInt (200 * zoom); x < bar.getWidth(); ++x)
    {
        const auto bright = bar.getPixelAt (x, y).getPerceivedBrightness() >= 33.0f / 255.0f;
        if (bright && start < 0)
            start = x;
        if (! bright && start >= 0)
        {
            if (x - start >= juce::roundToInt (20 * zoom))
                runs.emplace_back (start, x);
            start = -1;
        }
    }
    return runs;
}
} // namespace

using Presets = StandaloneApp;

TEST_F (Presets, SavedThroughTheChooserLoadedFromTheMenuAndSteppedOn)
{
    const auto area = editorArea();
    const auto bar = session().grab (area.withSize (juce::roundToInt (748 * zoom()), juce::roundToInt (52 * zoom())));
    const auto runs = presetKeyRuns (bar, zoom());
    ASSERT_EQ (runs.size(), 4u) << "MENU, SAVE, PREV and NEXT on the menu bar";
    const auto key = [&] (int index)
    { return area.getPosition() + juce::Point<int> (runs[(size_t) index].getStart() + runs[(size_t) index].getLength() / 2,
                                                     juce::roundToInt (26 * zoom())); };
    const auto save = key (1), prev = key (2), next = key (3);
    const juce::Point<int> presetBox ((save.x + prev.x) / 2, save.y);
    const auto factory = grabFace();

    // A setting saved as a user preset, its name typed into the chooser.
    const auto threshold = controlCentre ("l_threshold");
    ASSERT_TRUE (drag (threshold, threshold - juce::Point<int> (0, 66)));
    ASSERT_TRUE (clickAt (save));
    WindowPlace chooser;
    ASSERT_TRUE (waitUntil ([&] { return (chooser = session().otherWindowOf (app->id(), window.id)).id != 0; }, 5000))
        << "no save chooser opened";
    ASSERT_TRUE (waitForStill());
    // The file name box runs along the chooser's foot, above its buttons.
    const juce::Point<int> nameBox (chooser.bounds.getCentreX(), chooser.bounds.getBottom() - 62);
    ASSERT_TRUE (click (nameBox));
    ASSERT_TRUE (xdo ("key --delay 40 ctrl+a type --delay 20 E2EMine"));
    keepPicture (session().grab (chooser.bounds), "save-chooser");
    ASSERT_TRUE (xdo ("key Return"));
    const auto folder = home.getChildFile ("Documents/Quillmoor/QM-K7/Presets");
    const auto file = folder.getChildFile ("E2EMine.hwcorvanecomppreset");
    ASSERT_TRUE (waitUntil ([&] { return file.existsAsFile(); }, 5000)) << "no preset file in " << folder.getFullPathName();
    ASSERT_TRUE (waitUntil ([this] { return session().windowsOf (app->id()) == 1; }, 5000)) << "the chooser stayed open";
    ASSERT_TRUE (waitForStill());
    const auto saved = grabFace();

    // Another setting, then the user preset from the presets menu: the factory presets, then the "User" submenu.
    ASSERT_TRUE (drag (threshold, threshold + juce::Point<int> (0, 33)));
    ASSERT_TRUE (clickAt (presetBox));
    ASSERT_TRUE (waitUntil ([this] { return session().windowsOf (app->id()) > 1; }, 5000)) << "no presets menu opened";
    ASSERT_TRUE (waitForStill()) << "the menu is drawn and takes keys";
    // "User" is the menu's last entry, below the programs and their groups.
    ASSERT_TRUE (xdo ("key --delay 60 Up Right Return"));
    ASSERT_TRUE (park());
    EXPECT_TRUE (waitUntil ([&] { return pixelsApart (grabFace(), saved) <= samePanel; }, 5000))
        << "loading the preset brought its setting back: " << pixelsApart (grabFace(), saved);
    ASSERT_TRUE (waitUntil ([this] { return session().windowsOf (app->id()) == 1; }, 5000)) << "the menu stayed open";

    closeWindow();
    const auto values = savedValues();
    ASSERT_FALSE (values.empty()) << "the application saved no settings";
    EXPECT_NEAR (values.at ("threshold"), 66.0f * 11.0f / 180.0f, 0.03f) << "the loaded preset's Threshold";

    // The file carries the name typed into the chooser.
    const auto preset = juce::XmlDocument::parse (file);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("presetName"), "E2EMine");

    // Reopened on the user preset, the next-preset arrow steps on to the factory program.
    launch();
    EXPECT_LE (pixelsApart (grabFace(), saved), samePanel) << "the reopened window shows the user preset";
    const auto before = grabTop();
    ASSERT_TRUE (click (next));
    ASSERT_TRUE (waitForChangeFrom (before)) << "the next-preset arrow changed nothing";
    EXPECT_LE (pixelsApart (grabFace(), factory), samePanel) << "the factory program's panel";
    closeWindow();
    EXPECT_EQ (savedValues(), defaults()) << "the factory program is the defaults";
}

} // namespace e2e
