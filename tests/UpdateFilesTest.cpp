// The file and system helpers of an update: hashes, the system version,
// installer names and the private download folders.

#include "UpdateFiles.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

#include <cstdlib>

using namespace quillmoor::update;

namespace
{
/** Points the system's temporary folder at a fresh scratch folder for the test's lifetime. */
class ScratchTemp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv ("TMPDIR"))
            oldTmpDir = old;

        ASSERT_TRUE (scratch.createDirectory().wasOk());
        ::setenv ("TMPDIR", scratch.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (oldTmpDir.has_value())
            ::setenv ("TMPDIR", oldTmpDir->c_str(), 1);
        else
            ::unsetenv ("TMPDIR");

        scratch.deleteRecursively();
    }

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("quillmoor-files-test-" + juce::String::toHexString (juce::Random().nextInt()));
    std::optional<std::string> oldTmpDir;
};

using UpdateFiles = ScratchTemp;
} // namespace

TEST_F (UpdateFiles, HashesWholeFilesInLowerCaseHex)
{
    const auto abc = scratch.getChildFile ("abc");
    ASSERT_TRUE (abc.replaceWithText ("abc"));
    EXPECT_EQ (sha256Of (abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const auto empty = scratch.getChildFile ("empty");
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_EQ (sha256Of (empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Larger than one read, so the chunks must be joined in order.
    const auto large = scratch.getChildFile ("large");
    juce::MemoryBlock bytes (200001);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (i * 7);
    ASSERT_TRUE (large.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (sha256Of (large), juce::SHA256 (bytes).toHexString());

    EXPECT_EQ (sha256Of (scratch.getChildFile ("missing")), "");
    EXPECT_EQ (sha256Of (scratch), "");
}

TEST_F (UpdateFiles, NamesInstallersByPlatform)
{
    const auto version = Version::parse ("v1.2.0").value();

    EXPECT_EQ (installerFileName ("hwcorvanecomp", version, "linux-x86_64"), "hwcorvanecomp-1.2.0-linux-x86_64.tar.gz");
    EXPECT_EQ (installerFileName ("hwcorvanecomp", version, "mac-universal"), "hwcorvanecomp-1.2.0.pkg");
    EXPECT_EQ (installerFileName ("hwcorvanecomp", version, "win-x64"), "hwcorvanecomp-1.2.0-Setup.exe");
}

TEST_F (UpdateFiles, FindsTheVersionInASystemName)
{
    const struct { const char* name; const char* version; } cases[] = {
        { "Mac OSX 13.4.1", "13.4.1" },
        { "Windows 10", "10" },
        { "Some System 2 Release 5.1", "5.1" },
        { "Linux", nullptr },
        { "Odd OS 1.2.3.4.5", nullptr },
        { "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto found = core_detail::osVersionFromName (c.name);

        if (c.version == nullptr)
            EXPECT_FALSE (found.has_value());
        else
            EXPECT_EQ (found.value_or (Version()).toString(), c.version);
    }
}

TEST_F (UpdateFiles, MakesNewEmptyPrivateDownloadFolders)
{
    const auto first = makeDownloadFolder ("hwcorvanecomp");
    const auto second = makeDownloadFolder ("hwcorvanecomp");

    ASSERT_TRUE (first.made) << first.error;
    ASSERT_TRUE (second.made) << second.error;
    EXPECT_NE (first.folder, second.folder);

    for (const auto& made : { first, second })
    {
        EXPECT_TRUE (made.folder.isDirectory());
        EXPECT_EQ (made.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (made.folder.getParentDirectory(), scratch.getChildFile ("Quillmoor Updates"));
        EXPECT_TRUE (made.folder.getFileName().startsWith ("hwcorvanecomp-"));
        EXPECT_TRUE (made.folder.getFileName().substring (14).containsOnly ("0123456789abcdef"));
    }

    struct stat info {};
    ASSERT_EQ (::stat (updatesFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (UpdateFiles, RefusesAnUpdatesFolderThatIsNotReallyOurs)
{
    const auto elsewhere = scratch.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.createSymbolicLink (updatesFolder(), false));

    const auto linked = makeDownloadFolder ("hwcorvanecomp");
    EXPECT_FALSE (linked.made);
    EXPECT_EQ (linked.error, "the folder " + updatesFolder().getFullPathName() + " is not private to this user");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ASSERT_TRUE (updatesFolder().deleteFile());
    ASSERT_TRUE (updatesFolder().replaceWithText ("not a folder"));

    const auto blocked = makeDownloadFolder ("hwcorvanecomp");
    EXPECT_FALSE (blocked.made);
    EXPECT_EQ (blocked.error, "could not create the folder " + updatesFolder().getFullPathName());
}
