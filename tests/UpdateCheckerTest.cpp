// The update checker against a server of our own on the loopback address, with
// manifests signed by the signing tool and a test key: what each check result
// shows, the download with its progress and verification, the installer
// handed to a recorded launcher, refusals, cancellation and a checker that
// goes away while its job runs. Nothing here contacts any other address.

#include "HwLookAndFeel.h"
#include "ManifestSigner.h"
#include "UpdateChecker.h"
#include "UpdateCheckerOverlay.h"
#include "UpdateFiles.h"
#include "support/FakeXdgOpen.h"
#include "support/LoopbackServer.h"
#include "support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace quillmoor::update;

namespace
{
// This is the time-out, in milliseconds, for every wait on the message loop.
constexpr int waitMs = 10000;
const juce::String ellipsis = juce::String::charToString (0x2026);

/** What the manifest's hwcorvanecomp release holds; the installer lives at installerUrl. */
struct Offer
{
    // These defaults make a release newer than the checker's 1.0.1 for its own platform, needing
    // an OS (11) that the checker's system version (12) meets.
    juce::String version = "1.1.0";
    juce::String notes = "Steadier meters.";
    juce::String platform = "linux-x86_64";
    juce::String minOs = "11";
    juce::MemoryBlock signedBytes = someBytes (60000);
};

// The size and sha256 are computed from `signedBytes`, so only an installer identical to those
// bytes passes verification.
juce::String payloadFor (const Offer& offer, const juce::String& installerUrl)
{
    return juce::String (R"({
  "schema": 1,
  "issued": "2024-05-01",
  "allowed_hosts": ["dl.example.test"],
  "products": {
    "hwcorvanecomp": {
      "name": "QM-K7 Corvane Comp",
      "notes": "NOTES",
      "version": "VERSION",
      "platforms": {
        "PLATFORM": { "url": "URL", "size": SIZE, "sha256": "SHA", "min_os": "MIN_OS" }
      }
    }
  }
}
)")
        .replace ("NOTES", offer.notes)
        .replace ("VERSION", offer.version)
        .replace ("PLATFORM", offer.platform)
        .replace ("URL", installerUrl)
        .replace ("SIZE", juce::String (offer.signedBytes.getSize()))
        .replace ("SHA", hashOf (offer.signedBytes))
        .replace ("MIN_OS", offer.minOs);
}

class UpdateCheckerFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loopback server must be reached directly, never through a proxy,
        // and downloads go to this test's own cache folder.
        ::setenv ("no_proxy", "*", 1);
        ::setenv ("NO_PROXY", "*", 1);
        // Each fixture gets its own scratch folder, which TearDown deletes.
        ASSERT_TRUE (scratch.createDirectory().wasOk());
        cacheVariable = std::make_unique<ScopedVariable> ("XDG_CACHE_HOME", scratch);
        editor.setSize (600, 420);
    }

    void TearDown() override
    {
        // The checker is destroyed first, while its servers and cache folder still exist.
        checker.reset();
        manifestServer.reset();
        installerServer.reset();
        cacheVariable.reset();
        scratch.deleteRecursively();
    }

    /** Serves the offer's manifest, and the installer as given (the signed bytes unless told otherwise). */
    void serve (const Offer& offer, std::optional<LoopbackServer::Reply> installer = std::nullopt)
    {
        // The installer server is made first because the manifest needs its address.
        installerServer = std::make_unique<LoopbackServer> (installer ? *installer : answer (offer.signedBytes));
        const auto text = payloadFor (offer, installerServer->url ("/k7.tar.gz"));
        // The manifest is signed with the fixture's key pair, whose public key `makeChecker` gives
        // to the checker.
        const auto manifest = signing::signManifest ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, keys);
        manifestServer = std::make_unique<LoopbackServer> (answer ({ manifest.toRawUTF8(), manifest.getNumBytesAsUTF8() }));
        // Each call replaces both servers and the checker, so a test may call `serve` again to
        // start afresh with a new job count.
        makeChecker (manifestServer->url ("/updates/manifest.json"));
    }

    void makeChecker (const juce::String& manifestAddress, bool allowLoopbackHttp = true)
    {
        CheckerSettings settings;
        settings.manifestAddress = manifestAddress;
        settings.key = keys.publicKey;
        settings.allowLoopbackHttp = allowLoopbackHttp;
        settings.platform = "linux-x86_64";
        settings.systemVersion = Version::parse ("12");
        // The launcher records the path and returns `launchError`. An empty text leads to the
        // installer-open state, and a non-empty one to the failed state.
        settings.launch = [this] (const juce::File& file)
        {
            launched.add (file.getFullPathName());
            return launchError;
        };
        settings.openPage = [this] (const juce::String& page) { pagesOpened.add (page); };
        // `look` stays null unless a derived fixture sets it before the checker is made.
        checker = std::make_unique<UpdateChecker> ("hwcorvanecomp", "1.0.1", editor, look.get(), settings);
    }

    /** Runs the message loop until the condition holds; false after the time-out. */
    static bool waitFor (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + waitMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // The loop runs in 5 ms slices so results the job posts to the message thread get
            // delivered between checks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    bool waitForState (UpdateChecker::State state)
    {
        return waitFor ([this, state] { return checker->getState() == state; });
    }

    /** Checks and downloads up to the verified installer. */
    void downloadVerified()
    {
        checker->checkNow();
        ASSERT_TRUE (waitForState (UpdateChecker::available));
        checker->primaryClicked();
        // If the wait fails, the card's title and body are printed to show where the flow stopped.
        ASSERT_TRUE (waitForState (UpdateChecker::readyToInstall)) << checker->card().title << checker->card().body;
    }

    /** Starts a download from a server that stops after its first kilobyte until released. */
    void startStalledDownload()
    {
        Offer offer;
        auto stalled = answer (offer.signedBytes);
        // The installer server sends the first 1000 bytes and then holds the rest until released.
        stalled.stallAfter = 1000;
        serve (offer, stalled);

        checker->checkNow();
        ASSERT_TRUE (waitForState (UpdateChecker::available));
        checker->primaryClicked();
        // Waiting for the request means the download has reached the server before the test goes
        // on.
        ASSERT_TRUE (installerServer->waitForRequest());
    }

    /** The download folders left in the user's cache. */
    juce::Array<juce::File> downloadFolders() const
    {
        // Only direct children named with the product prefix are counted.
        return updatesFolder().findChildFiles (juce::File::findDirectories, false, "hwcorvanecomp-*");
    }

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("quillmoor-checker-test-" + juce::String::toHexString (juce::Random().nextInt()));
    // A fresh key pair is made for each fixture.
    const signing::KeyPair keys = signing::makeKeyPair();
    std::unique_ptr<ScopedVariable> cacheVariable;
    std::unique_ptr<juce::LookAndFeel> look;
    juce::Component editor;
    std::unique_ptr<LoopbackServer> installerServer, manifestServer;
    std::unique_ptr<UpdateChecker> checker;
    juce::StringArray launched, pagesOpened;
    juce::String launchError;
};
} // namespace

TEST_F (UpdateCheckerFlow, ShowsWhatTheCheckFound)
{
    struct Case
    {
        const char* what;
        std::function<void (Offer&)> change;
        UpdateChecker::State state;
        juce::String title, body;
    };

    // Each case changes one field of the default offer. A higher `minOs` (13 against 12) and a
    // platform other than linux-x86_64 both end in the failed state, with different texts.
    const Case cases[] = {
        { "the same release", [] (Offer& o) { o.version = "1.0.1"; }, UpdateChecker::upToDate,
          "You're up to date (1.0.1)", "There is no newer version of QM-K7 Corvane Comp." },
        { "an older release", [] (Offer& o) { o.version = "1.0"; }, UpdateChecker::upToDate,
          "You're up to date (1.0.1)", "There is no newer version of QM-K7 Corvane Comp." },
        { "a newer release", [] (Offer&) {}, UpdateChecker::available, "Version 1.1.0 is available", "You have 1.0.1. What's new:" },
        { "a newer distribution needed", [] (Offer& o) { o.minOs = "13"; }, UpdateChecker::failed,
          "Version 1.1.0 needs a newer Linux",
          "It needs Linux 13 or later, and this computer has 12. The version you have keeps working." },
        { "no Linux installer", [] (Offer& o) { o.platform = "mac-universal"; }, UpdateChecker::failed,
          "Version 1.1.0 is available",
          "There is no installer for Linux in this update yet. Please get it from the download page." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Offer offer;
        c.change (offer);
        serve (offer);

        checker->checkNow();
        // The checking title is shown at once, before the job's result arrives.
        EXPECT_EQ (checker->card().title, "Checking for updates" + ellipsis);
        ASSERT_TRUE (waitFor ([this] { return checker->getState() != UpdateChecker::checking; }));

        EXPECT_EQ (checker->getState(), c.state);
        EXPECT_EQ (checker->card().title, c.title);
        EXPECT_EQ (checker->card().body, c.body);
        // `serve` makes a new checker for each case, so each case starts exactly one job.
        EXPECT_EQ (checker->jobsStarted(), 1);
    }
}

TEST_F (UpdateCheckerFlow, DownloadsWithProgressVerifiesAndOpensTheInstaller)
{
    // Four of the connection's reads, a third of a second apart.
    Offer offer;
    // 262144 bytes is about 0.26 million, which shows as "0.3 of 0.3 MB".
    offer.signedBytes = someBytes (262144);
    serve (offer, trickle (offer.signedBytes, 200000));

    checker->checkNow();
    ASSERT_TRUE (waitForState (UpdateChecker::available));
    EXPECT_TRUE (checker->card().showNotes);
    EXPECT_EQ (checker->card().notes, "Steadier meters.");
    EXPECT_EQ (checker->card().primary, "Download and install");

    checker->primaryClicked();
    EXPECT_EQ (checker->card().title, "Downloading QM-K7 Corvane Comp 1.1.0" + ellipsis);

    juce::Array<double> seen;
    // Distinct progress values are gathered on every pass while the download runs.
    ASSERT_TRUE (waitFor ([&]
    {
        if (checker->getState() == UpdateChecker::downloading)
            seen.addIfNotAlreadyThere (checker->progressText().second);

        return checker->getState() == UpdateChecker::readyToInstall;
    }));

    EXPECT_GE (seen.size(), 3) << "the bar moved in steps while the bytes arrived";
    EXPECT_EQ (checker->progressText().first, "0.3 of 0.3 MB");
    EXPECT_EQ (checker->card().title, "Close your DAW to finish");

    const juce::File file (checker->getDownloadedFile());
    // The file name is built from the product, version and platform.
    EXPECT_EQ (file.getFileName(), "hwcorvanecomp-1.1.0-linux-x86_64.tar.gz");
    EXPECT_TRUE (file.isAChildOf (updatesFolder()));

    checker->primaryClicked();
    ASSERT_TRUE (waitForState (UpdateChecker::installerOpen));
    EXPECT_EQ (launched, juce::StringArray { file.getFullPathName() });
    EXPECT_EQ (checker->card().title, "The installer is open");
}

TEST_F (UpdateCheckerFlow, RefusesAndDeletesInstallersThatAreNotTheSignedOnes)
{
    Offer offer;
    auto changed = offer.signedBytes;
    // A single bit of byte 100 is flipped, so the size still matches but the checksum does not.
    changed[100] = static_cast<char> (changed[100] ^ 1);

    SCOPED_TRACE ("changed on the server");
    serve (offer, answer (changed));
    checker->checkNow();
    ASSERT_TRUE (waitForState (UpdateChecker::available));
    checker->primaryClicked();
    ASSERT_TRUE (waitForState (UpdateChecker::failed));
    EXPECT_EQ (checker->card().title, "The download could not be verified");
    // A refused download leaves no folder behind.
    EXPECT_TRUE (downloadFolders().isEmpty());

    SCOPED_TRACE ("changed on disk before opening");
    serve (offer);
    downloadVerified();
    // The file is replaced after it was verified, so the second click must check it again before
    // launching it.
    ASSERT_TRUE (juce::File (checker->getDownloadedFile()).replaceWithData (changed.getData(), changed.getSize()));
    checker->primaryClicked();
    ASSERT_TRUE (waitForState (UpdateChecker::failed));
    EXPECT_EQ (checker->card().title, "The download could not be verified");
    EXPECT_TRUE (downloadFolders().isEmpty());
    // Neither refused installer reached the launcher.
    EXPECT_TRUE (launched.isEmpty()) << "a refused installer was opened";
}

TEST_F (UpdateCheckerFlow, SaysWhereTheInstallerIsWhenItDoesNotOpen)
{
    serve (Offer {});
    downloadVerified();
    // The error is set only after the download, so just the launch step fails.
    launchError = "Linux would not open the installer";

    checker->primaryClicked();
    ASSERT_TRUE (waitForState (UpdateChecker::failed));
    EXPECT_EQ (checker->card().title, "The installer didn't open");
    // The failed launch's text is followed by the saved path, so the user can open the file by
    // hand.
    EXPECT_EQ (checker->card().body, "Linux would not open the installer. It is saved at " + checker->getDownloadedFile()
                                         + " -- you can open it from there, or get it from the download page.");
}

// Starting a program succeeds even when there is none to run: the launcher
// must find the desktop's opener before it says the installer opened.
TEST (UpdateLauncher, SaysTheInstallerDidNotOpenWhenTheDesktopHasNoOpener)
{
    const auto installer = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("hwcorvanecomp-1.1.0-linux-x86_64.tar.gz");
    for (const bool present : { false, true })
    {
        SCOPED_TRACE (present ? "with xdg-open" : "without xdg-open");
        const FakeXdgOpen desktop (present ? "exit 0" : "", true);
        // An empty text means the launch succeeded; only the case without an opener gives the
        // missing-opener message.
        EXPECT_EQ (launchInstaller (installer),
                   present ? juce::String() : juce::String ("Linux would not open the installer, as xdg-open is missing"));
    }
}

TEST_F (UpdateCheckerFlow, ReportsADownloadCutOffMidway)
{
    Offer offer;
    juce::MemoryBlock half (offer.signedBytes.getData(), offer.signedBytes.getSize() / 2);
    // The server promises the full size but sends only half, so the download ends early.
    serve (offer, answer (half, static_cast<juce::int64> (offer.signedBytes.getSize())));

    checker->checkNow();
    ASSERT_TRUE (waitForState (UpdateChecker::available));
    checker->primaryClicked();
    ASSERT_TRUE (waitForState (UpdateChecker::failed));
    EXPECT_EQ (checker->card().title, "The download didn't finish");
    EXPECT_TRUE (checker->card().body.contains ("the download stopped part way (")) << checker->card().body;
    EXPECT_TRUE (downloadFolders().isEmpty());
}

TEST_F (UpdateCheckerFlow, CancelsASlowServerFromTheCardAndStartsNoSecondJob)
{
    ASSERT_NO_FATAL_FAILURE (startStalledDownload());

    checker->checkNow();
    EXPECT_EQ (checker->getState(), UpdateChecker::downloading) << "checkNow while busy only shows the card";
    // The check and the download count as one job each, so the second `checkNow` started none.
    EXPECT_EQ (checker->jobsStarted(), 2);

    // Cancelling hides the card and ends the job straight away, before the server is released.
    checker->secondaryClicked();
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
    EXPECT_FALSE (checker->isJobRunning());
    installerServer->release();
    // Running the loop for 200 ms gives any late result from the cancelled job time to arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden) << "a cancelled download changed the card";
    EXPECT_TRUE (downloadFolders().isEmpty());
}

TEST_F (UpdateCheckerFlow, FetchesNothingFromAnAddressThatIsNotAllowed)
{
    serve (Offer {});
    // This replaces the checker with one that refuses plain http, while pointing at the same
    // loopback address.
    makeChecker (manifestServer->url ("/updates/manifest.json"), false);

    checker->checkNow();
    ASSERT_TRUE (waitForState (UpdateChecker::failed));
    EXPECT_EQ (checker->card().body, "The update address is not https: check your internet connection and try again, "
                                     "or get the latest version from the download page.");
    // The refusal must happen before any connection, so the server saw no request.
    EXPECT_TRUE (manifestServer->requests().isEmpty()) << "the manifest was fetched before its address was checked";
}

TEST_F (UpdateCheckerFlow, SaysOnceThatTheServerDidNotAnswer)
{
    juce::StreamingSocket probe;
    // Listening on port 0 gets a free port. Closing it straight after leaves nothing listening
    // there, so the check's connection finds no server.
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto address = "http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/updates/manifest.json";
    probe.close();
    makeChecker (address);

    checker->checkNow();
    ASSERT_TRUE (waitForState (UpdateChecker::failed));
    EXPECT_EQ (checker->card().title, "Couldn't check for updates");
    EXPECT_EQ (checker->card().body, "No answer from the update server: check your internet connection and try again, "
                                     "or get the latest version from the download page.");
}

TEST_F (UpdateCheckerFlow, DropsResultsOfAJobWhoseCheckerIsGone)
{
    auto stalled = answer ({});
    // The manifest server holds its reply until released.
    stalled.stallBeforeReply = true;
    manifestServer = std::make_unique<LoopbackServer> (stalled);
    makeChecker (manifestServer->url ("/updates/manifest.json"));

    checker->checkNow();
    ASSERT_TRUE (manifestServer->waitForRequest());
    // The server is released and the checker destroyed at once, so the job may post results after
    // its checker has gone.
    manifestServer->release();
    checker.reset();

    // Whatever the job posted before it was stopped now runs against no checker.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // No child component means the card was removed from the editor.
    EXPECT_EQ (editor.getNumChildComponents(), 0) << "the card stayed on the editor";
}

TEST_F (UpdateCheckerFlow, EndsADownloadWhenTheCheckerGoesAwayAndLeavesNoFolder)
{
    // The job makes its folder before it connects, so once the server has the
    // request the download is under way: whether a progress report has come
    // through yet depends on how the network library splits its reads.
    ASSERT_NO_FATAL_FAILURE (startStalledDownload());
    // The download's folder exists while the download is stalled.
    ASSERT_FALSE (downloadFolders().isEmpty());

    checker.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    EXPECT_TRUE (downloadFolders().isEmpty()) << "the stopped download's folder stayed";
}

TEST (UpdateSystemVersion, ReadsTheDistributionsVersionFromOsRelease)
{
    // "22.04" becomes "22.4", so versions compare by number. A file without VERSION_ID, or with an
    // empty one, gives no version.
    const struct { const char* text; const char* expected; } cases[] = {
        { "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "12" },
        { "ID=ubuntu\nVERSION_ID=22.04\n", "22.4" },
        { "ID=arch\nBUILD_ID=rolling\n", "" },
        { "VERSION_ID=\"\"\n", "" },
    };

    for (const auto& c : cases)
    {
        const auto found = core_detail::osReleaseVersion (c.text);
        EXPECT_EQ (found ? found->toString() : juce::String(), c.expected) << c.text;
    }
}

namespace
{
/** The card's pieces as a person sees them: the visible texts, in order. */
juce::StringArray visibleTexts (const UpdateChecker::Overlay& card)
{
    // Collects visible texts in a fixed order: title, body, status, then notes, then the buttons
    // in brackets.
    juce::StringArray texts;

    for (const auto* label : { &card.title, &card.body, &card.status })
        if (label->isVisible())
            texts.add (label->getText());

    if (card.notes.isVisible())
        texts.add (card.notes.getText());

    for (const auto* button : { &card.primary, &card.secondary })
        if (button->isVisible())
            texts.add ("[" + button->getButtonText() + "]");

    return texts;
}

/** The card, in the editor's look, over a plain component standing in for the editor. */
class CardOverEditor : public UpdateCheckerFlow
{
protected:
    void SetUp() override
    {
        // The editor's look is set before any checker is made, so the card is drawn with it.
        look = std::make_unique<hw::LookAndFeel> (hw::Theme {});
        UpdateCheckerFlow::SetUp();
    }

    /** Writes the editor with its card to a PNG for a person to look at. */
    void snapshot (const juce::String& name)
    {
        // The folder is fixed under the temporary directory, and each snapshot overwrites the file
        // of the same name.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillmoor-update-cards");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (editor.createComponentSnapshot (editor.getLocalBounds()), out));
    }

    /** Runs the message loop until the state shows, then snapshots it. */
    void snapshotWhen (UpdateChecker::State state, const juce::String& name)
    {
        ASSERT_TRUE (waitFor ([this, state] { return checker->getState() == state; })) << name;
        snapshot (name);
        const auto& card = *checker->getOverlay();
        EXPECT_TRUE (card.isVisible());
        // The card must lie within the overlay, and every visible piece must have a non-empty size
        // that lies within the card.
        EXPECT_TRUE (card.getLocalBounds().contains (card.getCard())) << name;

        for (auto* piece : card.getChildren())
            EXPECT_TRUE (! piece->isVisible() || (! piece->getBounds().isEmpty() && card.getCard().contains (piece->getBounds())))
                << name << " " << piece->getComponentID();
    }
};
} // namespace

TEST_F (CardOverEditor, ShowsEveryStatesPiecesAndRendersThem)
{
    Offer offer;
    offer.notes = "Steadier meters.\nThe gain-reduction needle settles faster after long releases.";
    // 16 << 20 is 16777216 bytes, which shows as "16.8 MB", so the progress text counts a million
    // bytes to the MB.
    offer.signedBytes = someBytes (16 << 20);   // hashing it twice keeps the card on its verifying state a while
    auto stalled = answer (offer.signedBytes);
    // The stall comes after 6291456 bytes, about 0.37 of the file, so progress rests above 0.1
    // while the download state is snapshotted.
    stalled.stallAfter = 6 << 20;
    serve (offer, stalled);

    checker->checkNow();
    snapshotWhen (UpdateChecker::checking, "1-checking");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()),
               (juce::StringArray { "Checking for updates" + ellipsis, "Asking the Quillmoor update server for the latest version.", "[Cancel]" }));

    snapshotWhen (UpdateChecker::available, "3-available");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()),
               (juce::StringArray { "Version 1.1.0 is available", "You have 1.0.1. What's new:", offer.notes,
                                    "[Download and install]", "[Later]" }));

    checker->primaryClicked();
    ASSERT_TRUE (installerServer->waitForRequest());
    // The test waits until the bar has moved past a tenth so the downloading snapshot shows real
    // progress.
    ASSERT_TRUE (waitFor ([this] { return checker->progressText().second > 0.1; }));
    snapshotWhen (UpdateChecker::downloading, "4-downloading");
    const auto [status, value] = checker->progressText();
    EXPECT_EQ (visibleTexts (*checker->getOverlay()),
               (juce::StringArray { "Downloading QM-K7 Corvane Comp 1.1.0" + ellipsis, "You can keep working while it downloads.",
                                    status, "[Cancel]" }));
    EXPECT_TRUE (status.endsWith (" of 16.8 MB")) << status;
    // The bar's text is the progress as a rounded percentage.
    EXPECT_EQ (checker->getOverlay()->bar.getText(), juce::String (juce::roundToInt (value * 100.0)) + "%");
    // Cancelling ends the stalled download before TearDown.
    checker->secondaryClicked();
}

TEST_F (CardOverEditor, RendersTheFinishingAndFailedStates)
{
    Offer offer;
    offer.signedBytes = someBytes (16 << 20);
    serve (offer);

    checker->checkNow();
    ASSERT_TRUE (waitForState (UpdateChecker::available));
    checker->primaryClicked();
    snapshotWhen (UpdateChecker::verifying, "5-verifying");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()),
               (juce::StringArray { "Checking the download" + ellipsis, "Making sure it is exactly the signed release.",
                                    "Checking size and checksum" + ellipsis }));
    // The bar shows no text while the file is being verified.
    EXPECT_EQ (checker->getOverlay()->bar.getText(), "");

    snapshotWhen (UpdateChecker::readyToInstall, "6-ready");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()).joinIntoString ("|"),
               "Close your DAW to finish|The installer opens next. Save your session and quit your DAW (and any other app "
               "using QM-K7 Corvane Comp) before you click Install -- a plug-in that is in use cannot be replaced."
               "|[Open the installer]|[Later]");

    checker->primaryClicked();
    snapshotWhen (UpdateChecker::installerOpen, "7-open");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()).joinIntoString ("|"),
               "The installer is open|Save your work, close your DAW, then follow the installer's steps. QM-K7 Corvane "
               "Comp 1.1.0 is ready the next time you open your DAW.|[OK]");

    // `hashRefused` is called directly to bring up the failed card without a real mismatch.
    checker->hashRefused();
    snapshotWhen (UpdateChecker::failed, "8-failed");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()).joinIntoString ("|"),
               "The download could not be verified|It did not match the signed update information, so it was deleted and "
               "not opened. Try again, or get the installer from the download page.|[Open download page]|[Close]");

    // `checked` is called directly with a verdict whose fields are empty. With no product name in
    // it, the body says "this plug-in".
    checker->checked ({ Verdict::Kind::upToDate, {}, {}, {} }, "linux-x86_64", std::nullopt);
    snapshotWhen (UpdateChecker::upToDate, "2-up-to-date");
    EXPECT_EQ (visibleTexts (*checker->getOverlay()).joinIntoString ("|"),
               "You're up to date (1.0.1)|There is no newer version of this plug-in.|[OK]");
}

TEST_F (CardOverEditor, UsesEscapeAndPassesOtherKeysOn)
{
    serve (Offer {});
    checker->checked ({ Verdict::Kind::upToDate, {}, {}, {} }, "linux-x86_64", std::nullopt);
    auto& card = *checker->getOverlay();

    // Keys other than Escape return false so the host still receives them.
    EXPECT_FALSE (card.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))) << "space did not reach the host";
    EXPECT_FALSE (card.keyPressed (juce::KeyPress ('a'))) << "a letter did not reach the host";
    EXPECT_TRUE (card.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
    // Once the card is hidden, Escape is no longer used and goes on to the host.
    EXPECT_FALSE (card.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "a hidden card used Escape";
}

TEST_F (CardOverEditor, EscapeHidesAResultAndCancelsOnlyWhatItMay)
{
    const struct { const char* what; Verdict::Kind kind; } cases[] = {
        { "update available", Verdict::Kind::updateAvailable },
        { "up to date", Verdict::Kind::upToDate },
        { "no installer", Verdict::Kind::noInstaller },
    };

    serve (Offer {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each verdict kind is shown directly, without a job, before Escape hides it.
        checker->checked ({ c.kind, {}, {}, {} }, "linux-x86_64", std::nullopt);
        ASSERT_NE (checker->getState(), UpdateChecker::hidden);
        EXPECT_TRUE (checker->escapePressed());
        EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
        EXPECT_FALSE (checker->getOverlay()->isVisible());
    }

    // Escape while checking stops the check; its late result changes nothing.
    checker->checkNow();
    ASSERT_TRUE (manifestServer->waitForRequest());
    // Escape during a check ends the running job as well as hiding the card.
    EXPECT_TRUE (checker->escapePressed());
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
    EXPECT_FALSE (checker->isJobRunning());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (checker->getState(), UpdateChecker::hidden);
}
