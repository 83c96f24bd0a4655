// The file and system helpers of an update: hashes, the system version,
// installer names and the private download folders.

#include "UpdateFiles.h"

#include "support/ScopedVariable.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace quillmoor::update;
using namespace quillmoor::test;

namespace
{
/** Points the system's temporary folder and the user's cache folder into a fresh scratch folder. */
class ScratchTemp : public ::testing::Test
{
protected:
    // SetUp creates only temp; cache stays absent, so each test decides whether and how it exists.
    void SetUp() override
    {
        ASSERT_TRUE (temp.createDirectory().wasOk());
        // TMPDIR and XDG_CACHE_HOME are pointed into scratch through ScopedVariable objects held
        // until TearDown.
        tempVariable = std::make_unique<ScopedVariable> ("TMPDIR", temp);
        cacheVariable = std::make_unique<ScopedVariable> ("XDG_CACHE_HOME", cache);
    }

    // The variables are reset before scratch is deleted, so the folders they name are removed only
    // once the variables no longer point at them.
    void TearDown() override
    {
        tempVariable.reset();
        cacheVariable.reset();
        scratch.deleteRecursively();
    }

    // This member is set when the fixture is built, before SetUp changes TMPDIR, so scratch lies
    // in the system's own temporary folder and holds both temp and cache.
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("quillmoor-files-test-" + juce::String::toHexString (juce::Random().nextInt()));
    const juce::File temp = scratch.getChildFile ("tmp");
    const juce::File cache = scratch.getChildFile ("cache");
    std::unique_ptr<ScopedVariable> tempVariable, cacheVariable;
};

using UpdateFiles = ScratchTemp;

/** The folder's owner and permission bits, or nothing when it is not a real folder. */
std::optional<struct stat> folderStatus (const juce::File& folder)
{
    struct stat info {};

    // lstat does not follow links, so a symbolic link to a folder gives nothing, as do a missing
    // path and a plain file.
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return std::nullopt;

    return info;
}

/** True when the download folder is new, empty, a real folder, and usable by this user only. */
void expectPrivateAndEmpty (const DownloadFolder& made)
{
    ASSERT_TRUE (made.made) << made.error;
    EXPECT_TRUE (made.error.isEmpty());
    // findFilesAndDirectories counts both kinds of entry, so any leftover fails the check.
    EXPECT_EQ (made.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto own = folderStatus (made.folder);
    const auto parent = folderStatus (made.folder.getParentDirectory());
    ASSERT_TRUE (own.has_value() && parent.has_value());

    // Either the folder or the folder holding it keeps everyone else out.
    EXPECT_EQ (own->st_uid, ::geteuid());
    // Passes when the folder itself is 0700, or when its parent is ours and 0700; a folder with
    // wider bits is accepted only inside such a private parent.
    EXPECT_TRUE ((own->st_mode & 0777) == 0700 || (parent->st_uid == ::geteuid() && (parent->st_mode & 0777) == 0700));
}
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
    // 200001 bytes, each the low eight bits of i * 7; the expected hash comes from juce::SHA256
    // over the same block.
    juce::MemoryBlock bytes (200001);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (i * 7);
    ASSERT_TRUE (large.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (sha256Of (large), juce::SHA256 (bytes).toHexString());

    // A missing file and a folder both give an empty string instead of a hash.
    EXPECT_EQ (sha256Of (scratch.getChildFile ("missing")), "");
    EXPECT_EQ (sha256Of (scratch), "");
}

TEST_F (UpdateFiles, NamesInstallersByPlatform)
{
    // value() throws if parse returns nothing, so a failed parse ends the test with an exception.
    const auto version = Version::parse ("v1.2.0").value();

    EXPECT_EQ (installerFileName ("hwcorvanecomp", version, "linux-x86_64"), "hwcorvanecomp-1.2.0-linux-x86_64.tar.gz");
    EXPECT_EQ (installerFileName ("hwcorvanecomp", version, "mac-universal"), "hwcorvanecomp-1.2.0.pkg");
    EXPECT_EQ (installerFileName ("hwcorvanecomp", version, "win-x64"), "hwcorvanecomp-1.2.0-Setup.exe");
}

TEST_F (UpdateFiles, FindsTheVersionInASystemName)
{
    // The nullptr cases expect no version: a name with no number, one with five dotted parts, and
    // an empty name; "Some System 2 Release 5.1" expects the later number, 5.1.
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

TEST_F (UpdateFiles, MakesNewEmptyPrivateDownloadFoldersInTheUsersCache)
{
    const auto first = makeDownloadFolder ("hwcorvanecomp");
    const auto second = makeDownloadFolder ("hwcorvanecomp");

    // The updates folder is expected inside the cache folder that SetUp pointed XDG_CACHE_HOME at.
    EXPECT_EQ (updatesFolder(), cache.getChildFile ("Quillmoor Updates"));
    EXPECT_NE (first.folder, second.folder);

    for (const auto& made : { first, second })
    {
        expectPrivateAndEmpty (made);
        EXPECT_EQ (made.folder.getParentDirectory(), updatesFolder());
        EXPECT_TRUE (made.folder.getFileName().startsWith ("hwcorvanecomp-"));
        // "hwcorvanecomp-" is 14 characters, so substring (14) is the part after the dash, which
        // must be lower-case hex only.
        EXPECT_TRUE (made.folder.getFileName().substring (14).containsOnly ("0123456789abcdef"));
    }

    const auto parent = folderStatus (updatesFolder());
    ASSERT_TRUE (parent.has_value());
    // The updates folder itself must carry mode 0700.
    EXPECT_EQ (parent->st_mode & 0777, 0700u);
}

// Another user who makes the folder first, or puts a link or a file in its
// place, must neither receive the installer nor stop downloads for good.
TEST_F (UpdateFiles, GoesRoundAnUpdatesFolderThatIsNotReallyOurs)
{
    // An id 4242 above the effective user id, so it never matches this user.
    const auto otherUser = ::geteuid() + 4242;
    const auto sharedInTemp = temp.getChildFile ("Quillmoor Updates");
    const auto inCache = cache.getChildFile ("Quillmoor Updates");
    const auto elsewhere = scratch.getChildFile ("elsewhere");

    // The folder is created, handed to that id and set to 01777, writable by all with the sticky
    // bit.
    const auto ownedByOther = [otherUser] (const juce::File& folder) {
        return folder.createDirectory().wasOk()
            && ::chown (folder.getFullPathName().toRawUTF8(), otherUser, otherUser) == 0
            && ::chmod (folder.getFullPathName().toRawUTF8(), 01777) == 0;
    };

    // inUpdatesFolder says where the download folder must land: in updatesFolder() when only the
    // shared temporary folder is taken, in temp itself otherwise; squatted is the folder that must
    // stay untouched, left empty in the file case.
    const struct { const char* what; std::function<bool()> squat; juce::File squatted; bool inUpdatesFolder; } cases[] = {
        { "the shared temporary folder made by another user", [&] { return ownedByOther (sharedInTemp); }, sharedInTemp, true },
        { "the cache folder made by another user", [&] { return ownedByOther (inCache); }, inCache, false },
        { "a link to another folder", [&] { return elsewhere.createDirectory().wasOk() && cache.createDirectory().wasOk()
                                                   && elsewhere.createSymbolicLink (inCache, false); }, elsewhere, false },
        { "a file", [&] { return cache.createDirectory().wasOk() && inCache.replaceWithText ("not a folder"); }, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.squat());
        const auto before = folderStatus (c.squatted);

        const auto made = makeDownloadFolder ("hwcorvanecomp");
        expectPrivateAndEmpty (made);
        EXPECT_EQ (made.folder.getParentDirectory(), c.inUpdatesFolder ? updatesFolder() : temp);

        // The file case has no folder to inspect, so these checks are skipped.
        if (c.squatted != juce::File())
        {
            EXPECT_FALSE (made.folder.isAChildOf (c.squatted));
            EXPECT_EQ (c.squatted.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            const auto after = folderStatus (c.squatted);
            ASSERT_TRUE (before.has_value() && after.has_value());
            // An unchanged mode shows the squatted folder's permissions were left alone.
            EXPECT_EQ (after->st_mode, before->st_mode) << "the other user's folder was changed";
        }

        // Each case starts with no cache, no elsewhere and an empty temp; cache is left absent for
        // the next case to create.
        ASSERT_TRUE (cache.deleteRecursively() && temp.deleteRecursively() && elsewhere.deleteRecursively());
        ASSERT_TRUE (temp.createDirectory().wasOk());
    }
}

TEST_F (UpdateFiles, SaysWhenNoPrivateFolderCanBeMade)
{
    // With cache and temp both plain files no folder can be made, and the error must name the
    // temporary folder.
    ASSERT_TRUE (cache.replaceWithText ("not a folder"));
    ASSERT_TRUE (temp.deleteRecursively() && temp.replaceWithText ("not a folder either"));

    const auto made = makeDownloadFolder ("hwcorvanecomp");
    EXPECT_FALSE (made.made);
    EXPECT_EQ (made.error, "could not create a private folder for the download in " + temp.getFullPathName());
}
