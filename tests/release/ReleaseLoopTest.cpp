// The release on this machine: the archive made from the built bundles, the
// same bytes on every run; install.sh and uninstall.sh; and the whole update
// loop, from a newer release's archive and its signed manifest on a loopback
// server, through the plug-in's update card, to the downloaded archive
// installed into a home of its own and loaded by qmhost.
//
// Run with: quillmoor_release_tests --product-env build/release/product.env --qmhost build/bin/qmhost

#include "ManifestSigner.h"
#include "UpdateChecker.h"
#include "UpdateFiles.h"
#include "support/LoopbackServer.h"
#include "support/ScopedVariable.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace quillmoor::update;

namespace
{
// Both are set by main from --product-env and --qmhost, resolved against the working directory;
// SetUpTestSuite refuses to go on unless both name existing files.
juce::File productEnv, qmhost;

// Bounds each child process's wait in run and each state wait in the update loop test.
constexpr int waitMs = 60000;
constexpr const char* entryTime = "1700000000";     // the entries' date: 2023-11-14 22:13:20 UTC
// The card titles end with this single ellipsis character, not three dots, so the expected titles
// are built with it.
const juce::String ellipsis = juce::String::charToString (0x2026);

/** What a command printed and how it ended. */
struct Ran
{
    // Stays -1 when the command could not be started.
    int exitCode = -1;
    juce::String output;    ///< standard output and error together
};

// Output is read to its end before the wait, so a child that prints a lot is not left blocked on a
// full pipe while this side waits for it to finish.
Ran run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + command[0] };

    Ran ran;
    ran.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (waitMs);
    ran.exitCode = static_cast<int> (process.getExitCode());
    return ran;
}

/** The assignments of the build's product.env file. */
juce::StringPairArray readProductEnv()
{
    // A later line with the same name replaces the earlier value.
    juce::StringPairArray values;

    // Lines without '=' are skipped. For name="Foo Bar" the key is name and, once unquoted, the
    // value is Foo Bar; only the first '=' splits, so a value may itself hold '='.
    for (const auto& line : juce::StringArray::fromLines (productEnv.loadFileAsString()))
        if (line.contains ("="))
            values.set (line.upToFirstOccurrenceOf ("=", false, false),
                        line.fromFirstOccurrenceOf ("=", false, false).unquoted());

    return values;
}

/** The version after this build's: its last part plus one. */
juce::String nextVersion (const juce::String& version)
{
    // For example 2.0.9 gives parts 2, 0 and 9, and the result is 2.0.10; a last part that is not
    // a number reads as 0 and becomes 1.
    auto parts = juce::StringArray::fromTokens (version, ".", "");
    parts.set (parts.size() - 1, juce::String (parts[parts.size() - 1].getIntValue() + 1));
    return parts.joinIntoString (".");
}

/** One archive of the newer version, made once for every test here, and a scratch folder per test. */
class ReleaseOnThisMachine : public ::testing::Test
{
protected:
    // Runs once before the suite's tests. It makes the newer version's archive under umask 022,
    // which every test then reads as archive.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (productEnv.existsAsFile() && qmhost.existsAsFile()) << "give --product-env FILE and --qmhost FILE";
        product = readProductEnv();
        version = nextVersion (product["version"]);
        // createTempFile only picks an unused name, so the folder still has to be created.
        suiteFolder = juce::File::createTempFile ("quillmoor-release");
        ASSERT_TRUE (suiteFolder.createDirectory().wasOk());
        const auto made = makeArchive ("022", suiteFolder.getChildFile ("first"));
        ASSERT_EQ (made.exitCode, 0) << made.output;
        // The archive step's last line of output is the archive's path; the trim keeps a trailing
        // newline from leaving that last line empty.
        archive = juce::File (made.output.trim().fromLastOccurrenceOf ("\n", false, false));
        ASSERT_TRUE (archive.existsAsFile()) << made.output;
    }

    // Takes the shared archive with it, since it lies inside this folder.
    static void TearDownTestSuite() { suiteFolder.deleteRecursively(); }

    // Each test's scratch folder is named after the test, so tests never share files, and it goes
    // again after the test.
    void SetUp() override { ASSERT_TRUE (scratch.createDirectory().wasOk()); }
    void TearDown() override { scratch.deleteRecursively(); }

    /** Runs the archive step for the newer version under the given umask. */
    static Ran makeArchive (const juce::String& umask, const juce::File& out)
    {
        // Runs scripts/release-archive.sh from the source tree.
        const auto step = juce::File (QUILLMOOR_SOURCE_DIR).getChildFile ("scripts/release-archive.sh");
        // Inside bash -c, $0 is the step's path and "$@" its arguments: product.env, the version
        // and the output folder. The exec runs the step under the umask just set, and
        // SOURCE_DATE_EPOCH fixes the entries' time.
        return run ({ "env", juce::String ("SOURCE_DATE_EPOCH=") + entryTime, "bash", "-c",
                      "umask " + umask + " && exec bash \"$0\" \"$@\"", step.getFullPathName(),
                      productEnv.getFullPathName(), version, out.getFullPathName() });
    }

    /** Unpacks an archive into the folder; the path of the folder it holds. */
    static juce::File unpack (const juce::File& file, const juce::File& into)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE (into.createDirectory().wasOk());
        const auto ran = run ({ "tar", "-xzf", file.getFullPathName(), "-C", into.getFullPathName() });
        EXPECT_EQ (ran.exitCode, 0) << ran.output;
        // The folder the archive is expected to hold is its file name without .tar.gz: x.tar.gz
        // unpacked into d gives d/x.
        return into.getChildFile (file.getFileName().upToLastOccurrenceOf (".tar.gz", false, false));
    }

    /** Runs one of the unpacked scripts with the given home, arguments and further "NAME=value" settings. */
    static Ran runScript (const juce::File& unpacked, const char* script, const juce::File& home,
                          const juce::StringArray& args = {}, const juce::StringArray& settings = {})
    {
        // The settings come after HOME and before sh, so env passes them to the script as
        // environment.
        juce::StringArray command { "env", "HOME=" + home.getFullPathName() };
        command.addArray (settings);
        command.addArray ({ "sh", unpacked.getChildFile (script).getFullPathName() });
        command.addArray (args);
        return run (command);
    }

    // bundle (".vst3") gives the product name followed by .vst3.
    static juce::String bundle (const char* extension) { return product["name"] + extension; }

    // Set by SetUpTestSuite and shared by every test in the suite.
    inline static juce::StringPairArray product;
    inline static juce::String version;
    inline static juce::File suiteFolder, archive;

    // Read when each test's fixture is constructed, so the current test's name is known.
    const juce::File scratch = suiteFolder.getChildFile (
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
};
} // namespace

TEST_F (ReleaseOnThisMachine, ArchiveIsTheSameOnEveryRunWithFixedTimesOwnersAndModes)
{
    // The second run uses umask 077, so if the archive took its modes from the umask its bytes
    // would differ from the first.
    const auto again = makeArchive ("077", scratch);
    ASSERT_EQ (again.exitCode, 0) << again.output;
    juce::MemoryBlock first, second;
    ASSERT_TRUE (archive.loadFileAsData (first));
    ASSERT_TRUE (juce::File (again.output.trim().fromLastOccurrenceOf ("\n", false, false)).loadFileAsData (second));
    EXPECT_TRUE (first == second) << "a second run, under another umask, gave other bytes";
    EXPECT_EQ (archive.getFileName(), installerFileName ("hwcorvanecomp", *Version::parse (version), "linux-x86_64"))
        << "the checker would save the download under another name";

    // TZ=UTC keeps the listed times comparable to the fixed UTC text below; --numeric-owner prints
    // owner and group as numbers, hence 0/0.
    const auto listed = run ({ "env", "TZ=UTC", "tar", "--list", "--verbose", "--full-time", "--numeric-owner",
                               "-zf", archive.getFullPathName() });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    const auto top = archive.getFileName().upToLastOccurrenceOf (".tar.gz", false, false) + "/";
    const auto name = product["name"];
    std::map<juce::String, juce::String> modes;

    for (const auto& line : juce::StringArray::fromLines (listed.output.trim()))
    {
        // A line splits into mode, owner/group, size, date, time and path; empty tokens from runs
        // of spaces are dropped.
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings();
        ASSERT_GE (fields.size(), 6) << line;
        EXPECT_EQ (fields[1], "0/0") << line;
        EXPECT_EQ (fields[3] + " " + fields[4], juce::String ("2023-11-14 22:13:20")) << line;
        // The path is joined again from the sixth field on, so a name holding spaces still comes
        // out whole.
        const auto path = fields.joinIntoString (" ", 5);
        ASSERT_TRUE (path.startsWith (top)) << line;
        // Keys are relative to the archive's top folder, so the top folder itself is the empty
        // key.
        modes[path.substring (top.length())] = fields[0];
    }

    // An expected path missing from the archive reads as an empty mode below and fails its check.
    std::map<juce::String, juce::String> expected {
        { "", "drwxr-xr-x" },
        { "README.txt", "-rw-r--r--" },
        { "install.sh", "-rwxr-xr-x" },
        { "uninstall.sh", "-rwxr-xr-x" },
        { name, "-rwxr-xr-x" },
        { name + ".vst3/Contents/x86_64-linux/" + name + ".so", "-rwxr-xr-x" },
        { name + ".lv2/", "drwxr-xr-x" },
        { name + ".lv2/manifest.ttl", "-rw-r--r--" },
        { "manual/", "drwxr-xr-x" },
        { "manual/index.html", "-rw-r--r--" },
        { "manual/pictures/window.png", "-rw-r--r--" },
        { name + ".vst3/Contents/Resources/manual/index.html", "-rw-r--r--" },
        { name + ".lv2/manual/index.html", "-rw-r--r--" },
    };

    // The licence and notices go in once the source tree has them.
    for (const auto* doc : { "LICENSE", "notices/THIRD-PARTY-NOTICES.txt" })
        if (juce::File (QUILLMOOR_SOURCE_DIR).getChildFile (doc).existsAsFile())
            expected[juce::File (doc).getFileName()] = "-rw-r--r--";

    // Entries in the archive but absent here are not checked.
    for (const auto& [path, mode] : expected)
        EXPECT_EQ (modes[path], mode) << "\"" << path << "\"";

    // The binaries go out under the GPL, so their README says where this release's source is.
    const auto readme = run ({ "tar", "-xzOf", archive.getFullPathName(), top + "README.txt" });
    // The README's first words are the product name, the newer version and "for Linux".
    EXPECT_TRUE (readme.output.startsWith (name + " " + version + " for Linux")) << readme.output;
    EXPECT_TRUE (readme.output.contains ("https://" + product["host"] + "/hwcorvanecomp-" + version + "-source.tar.gz\n"))
        << readme.output;
}

TEST_F (ReleaseOnThisMachine, InstallScriptReplacesAnOlderCopyInstallsForEveryUserAndSaysWhenItCannot)
{
    const auto unpacked = unpack (archive, scratch.getChildFile ("unpacked"));
    const auto home = scratch.getChildFile ("home");
    const auto vst3 = home.getChildFile (".vst3").getChildFile (bundle (".vst3"));
    const auto stale = vst3.getChildFile ("Contents/stale.so");
    // A file in an already installed bundle that the new bundle lacks; install.sh must leave none
    // behind.
    ASSERT_TRUE (stale.create().wasOk());

    auto ran = runScript (unpacked, "install.sh", home);
    ASSERT_EQ (ran.exitCode, 0) << ran.output;
    // install.sh prints each installed bundle on its own line, indented by two spaces.
    EXPECT_TRUE (ran.output.contains ("  " + vst3.getFullPathName() + "\n")) << ran.output;
    EXPECT_FALSE (stale.exists()) << "the older copy's files stayed in the new bundle";
    EXPECT_TRUE (vst3.getChildFile ("Contents/x86_64-linux/" + bundle (".so")).existsAsFile());
    EXPECT_TRUE (home.getChildFile (".lv2").getChildFile (bundle (".lv2")).getChildFile ("manifest.ttl").existsAsFile());

    SCOPED_TRACE ("for every user");
    const auto root = scratch.getChildFile ("root");
    // The --system runs below are expected to install under this folder, as the checks on
    // usr/local/lib that follow show.
    ScopedVariable destdir ("DESTDIR", root);
    ran = runScript (unpacked, "install.sh", home, { "--system" });
    ASSERT_EQ (ran.exitCode, 0) << ran.output;
    EXPECT_TRUE (root.getChildFile ("usr/local/lib/vst3").getChildFile (bundle (".vst3")).isDirectory());
    EXPECT_TRUE (root.getChildFile ("usr/local/lib/lv2").getChildFile (bundle (".lv2")).isDirectory());

    SCOPED_TRACE ("a system folder that cannot be one");
    const auto lv2 = root.getChildFile ("usr/local/lib/lv2");
    // The lv2 system folder becomes a plain file, so the installer cannot write a bundle there.
    ASSERT_TRUE (lv2.deleteRecursively() && lv2.create().wasOk());
    ran = runScript (unpacked, "install.sh", home, { "--system" });
    EXPECT_EQ (ran.exitCode, 1);
    // The first output line is skipped; after it the output must be exactly the vst3 line and then
    // the error.
    EXPECT_EQ (ran.output.fromFirstOccurrenceOf ("\n", false, false),
               "  " + root.getChildFile ("usr/local/lib/vst3").getChildFile (bundle (".vst3")).getFullPathName()
                   + "\ninstall.sh: could not write to " + lv2.getFullPathName() + "; for --system, run it with sudo\n");

    SCOPED_TRACE ("an option it does not know");
    ran = runScript (unpacked, "install.sh", home, { "--everywhere" });
    // An unknown option ends with exit code 2 and the usage line.
    EXPECT_EQ (ran.exitCode, 2);
    EXPECT_TRUE (ran.output.startsWith ("usage: ./install.sh [--system]")) << ran.output;

    // Only root can be there through sudo.
    SCOPED_TRACE ("for you, under sudo");
    ran = runScript (unpacked, "install.sh", home, {}, { "SUDO_USER=someone" });
    // Run as root, SUDO_USER makes install.sh fail with 1; otherwise it installs normally and
    // exits 0.
    EXPECT_EQ (ran.exitCode, ::geteuid() == 0 ? 1 : 0) << ran.output;

    SCOPED_TRACE ("uninstalled twice");
    ran = runScript (unpacked, "uninstall.sh", home);
    ASSERT_EQ (ran.exitCode, 0) << ran.output;
    EXPECT_FALSE (vst3.exists());
    // A second uninstall still succeeds and says there was nothing to remove.
    ran = runScript (unpacked, "uninstall.sh", home);
    EXPECT_EQ (ran.exitCode, 0);
    EXPECT_TRUE (ran.output.contains ("nothing to remove")) << ran.output;
}

TEST_F (ReleaseOnThisMachine, UpdateLoopInstallsTheNewerArchiveThePluginDownloaded)
{
    // The download goes to this test's own cache, straight from the loopback server.
    ::setenv ("no_proxy", "*", 1);
    ::setenv ("NO_PROXY", "*", 1);
    // The downloaded archive lands under this test's scratch folder.
    ScopedVariable cache ("XDG_CACHE_HOME", scratch.getChildFile ("cache"));

    juce::MemoryBlock archiveBytes;
    ASSERT_TRUE (archive.loadFileAsData (archiveBytes));
    const juce::String archivePath = "/" + archive.getFileName();
    // The archive path answers with the archive's bytes; the entry with an empty path answers 404.
    LoopbackServer server ({ { archivePath, answer (archiveBytes) }, { {}, answerStatus ("404 Not Found") } });

    // The offer's version is the newer one and its download address is this loopback server's.
    signing::ReleaseOffer offer { "hwcorvanecomp", product["name"], version, "Steadier meters.", product["page"],
                                  UpdateChecker::platformKey(), server.url (archivePath.toRawUTF8()), "2026-12-13", {} };
    const auto payload = signing::releasePayload (offer, archive);
    ASSERT_TRUE (payload.made) << payload.error;
    // A fresh key pair signs this manifest; settings.key below is its public key, so the checker
    // opens this manifest.
    const auto keys = signing::makeKeyPair();
    const auto manifest = signing::signManifest (payload.bytes, keys);
    LoopbackServer manifestServer (answer ({ manifest.toRawUTF8(), manifest.getNumBytesAsUTF8() }));

    CheckerSettings settings;
    settings.manifestAddress = manifestServer.url ("/updates/manifest.json");
    settings.key = keys.publicKey;
    // Both servers are plain http on loopback, which the checker refuses without this.
    settings.allowLoopbackHttp = true;
    settings.platform = UpdateChecker::platformKey();
    settings.systemVersion = thisOsVersion();
    juce::StringArray launched;
    // Records the file instead of opening it, so the test can see what would have reached the
    // desktop.
    settings.launch = [&launched] (const juce::File& file) { launched.add (file.getFullPathName()); return juce::String(); };
    settings.openPage = [] (const juce::String&) {};
    juce::Component editor;
    editor.setSize (600, 420);
    // The checker runs as the built version, so the manifest's version is the newer one.
    UpdateChecker checker ("hwcorvanecomp", product["version"], editor, nullptr, settings);

    // Pumps the message loop 5 ms at a time until the state is reached; it gives up after waitMs
    // or when the loop stops dispatching, and then reports whether the state was reached.
    const auto waitFor = [&checker] (UpdateChecker::State state)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + waitMs; checker.getState() != state;)
            if (juce::Time::getMillisecondCounter() > end || ! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
                return checker.getState() == state;

        return true;
    };

    // Each primaryClicked below moves the card on: available, downloading, ready to install,
    // installer open.
    checker.checkNow();
    ASSERT_TRUE (waitFor (UpdateChecker::available)) << checker.card().title << ": " << checker.card().body;
    EXPECT_EQ (checker.card().title, "Version " + version + " is available");
    EXPECT_EQ (checker.card().notes, "Steadier meters.");

    checker.primaryClicked();
    EXPECT_EQ (checker.card().title, "Downloading " + product["name"] + " " + version + ellipsis);
    ASSERT_TRUE (waitFor (UpdateChecker::readyToInstall)) << checker.card().title << ": " << checker.card().body;
    const juce::File downloaded (checker.getDownloadedFile());
    EXPECT_EQ (downloaded.getFileName(), archive.getFileName());

    checker.primaryClicked();
    EXPECT_EQ (checker.card().title, "Checking the download" + ellipsis);
    ASSERT_TRUE (waitFor (UpdateChecker::installerOpen)) << checker.card().title << ": " << checker.card().body;
    ASSERT_EQ (launched, juce::StringArray { downloaded.getFullPathName() });
    // The progress value must have reached 1.0, a full bar.
    EXPECT_EQ (checker.progressText().second, 1.0) << "the bar did not reach the end";

    // What the desktop was handed is what a user unpacks and installs.
    const auto home = scratch.getChildFile ("home");
    // The downloaded file, not the suite's archive, is what gets installed here.
    const auto ran = runScript (unpack (downloaded, scratch.getChildFile ("unpacked")), "install.sh", home);
    ASSERT_EQ (ran.exitCode, 0) << ran.output;

    for (const auto& installed : { home.getChildFile (".vst3").getChildFile (bundle (".vst3")),
                                   home.getChildFile (".lv2").getChildFile (bundle (".lv2")) })
    {
        SCOPED_TRACE (installed.getFullPathName());
        EXPECT_TRUE (ran.output.contains (installed.getFullPathName())) << ran.output;
        // qmhost validate must pass each installed bundle with no failures.
        const auto validated = run ({ qmhost.getFullPathName(), "validate", installed.getFullPathName() });
        EXPECT_EQ (validated.exitCode, 0) << validated.output;
        EXPECT_TRUE (validated.output.contains (" passed, 0 failed")) << validated.output;
    }
}

// InitGoogleTest runs first and removes gtest's own flags from argv, so only the two path options
// are left to read.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Arguments are read in option and value pairs; an unknown option is ignored, and so is a last
    // option with no value.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto value = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i + 1]));

        if (option == "--product-env")
            productEnv = value;
        else if (option == "--qmhost")
            qmhost = value;
    }

    // Kept alive through RUN_ALL_TESTS, so the message manager that waitFor drives and the editor
    // Component exist.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
