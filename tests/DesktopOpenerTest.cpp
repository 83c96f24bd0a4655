// Pages and folders handed to the desktop: the desktop's opener (a fake
// xdg-open) gets the target whole, a failure is told once and only then, and
// no process is left behind as a zombie of ours; and where the manual a
// window opens is installed in each kind of bundle.

#include "HwDesktopOpener.h"
#include "HwManual.h"
#include "support/Children.h"
#include "support/FakeXdgOpen.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace quillmoor;
using hw::DesktopOpener;

/** Runs the message loop until the opener has every outcome, ten seconds at most. */
void waitForOutcomes (const DesktopOpener& opener)
{
    for (int waited = 0; waited < 10000 && opener.isWaiting(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (DesktopOpener, TellsOnlyWhenTheDesktopCouldNotOpenAndLeavesNoZombie)
{
    struct Case
    {
        const char* what;
        const char* lines;   // the fake xdg-open, alone on the PATH; none when empty
        bool told;
    };
    const Case cases[] = {
        { "opened", "exit 0", false },
        { "no browser found", "exit 3", true },
        { "the opener killed", "kill -9 $$", true },
        { "no xdg-open at all", "", true },
    };
    const auto zombiesBefore = test::zombieChildren();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const test::FakeXdgOpen fake (c.lines, true);
        DesktopOpener opener;
        int told = 0;
        opener.open ("https://downloads.quillmoor.audio/manuals/qm-k7-corvane-comp/", [&told] { ++told; });
        waitForOutcomes (opener);
        EXPECT_FALSE (opener.isWaiting());
        EXPECT_EQ (told, c.told ? 1 : 0);
        EXPECT_EQ (test::zombieChildren(), zombiesBefore);
    }
}

TEST (DesktopOpener, HandsTheTargetOverWholeSpacesAndQuotesIncluded)
{
    const test::FakeXdgOpen recording ("cd \"$(dirname \"$0\")\" && printf '%s|%s' \"$#\" \"$1\" > part && mv part got");
    for (const juce::String target : { "file:///home/me/.vst3/QM-K7%20Corvane%20Comp.vst3/Contents/Resources/manual/index.html",
                                       "/home/me/My \"Presets\" $HOME `id` folder" })
    {
        SCOPED_TRACE (target);
        recording.file ("got").deleteFile();
        DesktopOpener opener;
        opener.open (target, [] { ADD_FAILURE() << "told of a failure"; });
        waitForOutcomes (opener);
        EXPECT_EQ (recording.file ("got").loadFileAsString(), "1|" + target);
    }
}

// The watcher goes on by itself when the window closes before the browser answered: nobody is told,
// and nothing is left for this process to reap.
TEST (DesktopOpener, GoneBeforeTheOutcomeTellsNobodyAndLeavesNoZombie)
{
    const test::FakeXdgOpen slow ("cd \"$(dirname \"$0\")\" && sleep 0.3 && touch done && exit 3");
    const auto zombiesBefore = test::zombieChildren();
    auto opener = std::make_unique<DesktopOpener>();
    opener->open ("https://downloads.quillmoor.audio/", [] { ADD_FAILURE() << "told after the opener was gone"; });
    EXPECT_TRUE (opener->isWaiting());
    opener.reset();
    for (int waited = 0; waited < 10000 && ! slow.file ("done").exists(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (slow.file ("done").exists());
    EXPECT_EQ (test::zombieChildren(), zombiesBefore);
}

TEST (Manual, IsTheCopyInstalledBesideTheModuleElseTheAddress)
{
    const auto root = juce::File::createTempFile ("manual");
    const juce::String address ("https://downloads.quillmoor.audio/manuals/qm-k7-corvane-comp/");
    struct Case
    {
        const char* kind;
        const char* module;
        const char* page;   // installed, or nothing when empty
    };
    const Case cases[] = {
        { "VST3", "QM-K7 Corvane Comp.vst3/Contents/x86_64-linux/QM-K7 Corvane Comp.so",
          "QM-K7 Corvane Comp.vst3/Contents/Resources/manual/index.html" },
        { "VST3 on Windows", "QM-K7 Corvane Comp.vst3/Contents/x86_64-win/QM-K7 Corvane Comp.vst3",
          "QM-K7 Corvane Comp.vst3/Contents/Resources/manual/index.html" },
        { "LV2", "QM-K7 Corvane Comp.lv2/QM-K7 Corvane Comp.so", "QM-K7 Corvane Comp.lv2/manual/index.html" },
        { "Standalone", "hwcorvanecomp-1.0.1-linux-x86_64/QM-K7 Corvane Comp",
          "hwcorvanecomp-1.0.1-linux-x86_64/manual/index.html" },
        { "none installed", "QM-K7 Corvane Comp.lv2/QM-K7 Corvane Comp.so", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        ASSERT_TRUE (root.deleteRecursively() && root.createDirectory().wasOk());
        const auto page = root.getChildFile (c.page);
        if (*c.page != 0)
        {
            ASSERT_TRUE (page.create().wasOk());
        }
        const auto place = hw::findManual (root.getChildFile (c.module), address);
        EXPECT_TRUE (place.exists());
        if (*c.page == 0)
        {
            EXPECT_EQ (place.url(), address);
            EXPECT_EQ (place.whereabouts(), address);
            continue;
        }
        EXPECT_EQ (place.installed, page);
        EXPECT_EQ (place.url(), "file://" + page.getFullPathName().replace (" ", "%20"));
        EXPECT_EQ (place.whereabouts(), page.getFullPathName());
    }
    EXPECT_FALSE (hw::findManual (root.getChildFile ("nowhere/QM-K7 Corvane Comp.so"), {}).exists());
    root.deleteRecursively();
}

} // namespace
