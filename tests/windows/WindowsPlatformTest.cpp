// What the Windows build asks of Windows itself, checked under Wine: the
// update checker's platform and the system version it compares min_os with,
// where downloads and presets go, and how an installer is named.

#include "HwPresetFile.h"
#include "UpdateChecker.h"
#include "UpdateFiles.h"

#include <gtest/gtest.h>

namespace
{
using namespace quillmoor::update;

TEST (WindowsPlatform, TheUpdateCheckerAsksForTheWindowsInstaller)
{
    EXPECT_EQ (UpdateChecker::platformKey(), "win-x64");
    EXPECT_EQ (UpdateChecker::settingsForThisBuild().platform, "win-x64");
    EXPECT_EQ (installerFileName ("hwcorvanecomp", *Version::parse ("1.0.2"), UpdateChecker::platformKey()),
               "hwcorvanecomp-1.0.2-Setup.exe");
}

// Windows 10 and 11 both number themselves 10.0.BUILD; their names say 10 and
// 11, which a min_os such as 10.0.17763 would find older than itself.
TEST (WindowsPlatform, TheSystemVersionIsTheSystemsOwnNumber)
{
    const auto version = thisOsVersion();
    ASSERT_TRUE (version.has_value());
    EXPECT_EQ (version->parts.size(), 3u) << version->toString();
    EXPECT_GE (version->compare (*Version::parse ("6.1")), 0) << version->toString();
}

TEST (WindowsPlatform, DownloadsAndPresetsGoWhereThisUserKeepsThem)
{
    const auto download = makeDownloadFolder ("hwcorvanecomp");
    ASSERT_TRUE (download.made) << download.error;
    EXPECT_TRUE (download.folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_TRUE (download.folder.deleteRecursively());

    quillmoor::hw::ProductInfo product;
    product.shortName = "QM-K7";
    EXPECT_TRUE (quillmoor::hw::PresetFile::defaultFolder (product).isAChildOf (
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)));
}
} // namespace
