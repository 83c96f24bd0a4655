/*
 * Runs the update conversation of one plug-in editor as a state machine on the message thread,
 * with each network or disk step done by a single worker Job at a time. checkNow, startDownload
 * and openInstaller each set a busy state, show the card and hand a lambda to startJob. The lambda
 * works only on copies it captured and reports back through post, which runs the callback on the
 * message thread and drops it once the checker is gone or the job's generation is stale. Results
 * land in checked, showProgress, hashRefused or fail, which set the state and call showCard;
 * card() and progressText() turn that state into texts. An installer is hashed again right before
 * it is opened.
 */
#include "UpdateChecker.h"

#include "UpdateCheckerJob.h"
#include "UpdateCheckerOverlay.h"
#include "UpdateFiles.h"
#include "UpdateKey.h"
#include "UpdateUrl.h"

#include <utility>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace quillmoor::update
{
namespace
{
// The single horizontal-ellipsis character, appended to the titles of the busy cards.
const juce::String ellipsis = juce::String::charToString (0x2026);
const juce::String couldNotCheck = "Couldn't check for updates";

/** The operating-system word of the texts for a platform key. */
juce::String osWord (const juce::String& platform)
{
    // Matching is by prefix, so any key that starts with neither "mac" nor "linux", an empty one
    // included, reads as Windows.
    if (platform.startsWith ("mac"))
        return "macOS";

    if (platform.startsWith ("linux"))
        return "Linux";

    return "Windows";
}

/** True when the file has exactly the signed size and SHA-256. Reads in pieces and gives up as soon
    as shouldStop says so, so a stop request never waits for a whole large file. */
bool matchesSigned (const juce::File& file, const Installer& installer, const std::function<bool()>& shouldStop)
{
    // The cheap size test comes first, so a file of the wrong length is refused without being
    // hashed.
    if (! file.existsAsFile() || file.getSize() != installer.size)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    Sha256 hash;
    // At most 64 KiB is read per turn, and shouldStop is polled before each piece, so a stop waits
    // for one piece's read at most.
    juce::HeapBlock<char> piece (65536);

    while (! in.isExhausted())
    {
        if (shouldStop())
            return false;

        const auto got = in.read (piece.get(), 65536);

        // A read that yields nothing before the stream reports exhaustion counts as a mismatch, so
        // a partial hash is never accepted.
        if (got <= 0)
            return false;

        hash.add (piece.get(), static_cast<size_t> (got));
    }

    // The signed digest is lowercased before it is compared with the computed hex, so its letter
    // case is not what decides a match.
    return hash.toHex() == installer.sha256.toLowerCase();
}

#if ! JUCE_WINDOWS
/** True when an executable of that name is in one of the folders of PATH. */
bool onSearchPath (const juce::String& program)
{
    // PATH is split on ':' and relative entries such as "." are skipped, so only absolute folders
    // count; access with X_OK tests that the current user may execute the file. An empty or unset
    // PATH gives false.
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File::isAbsolutePath (folder)
            && ::access (juce::File (folder).getChildFile (program).getFullPathName().toRawUTF8(), X_OK) == 0)
            return true;
    return false;
}
#endif

/** Deletes every earlier download folder of the product. */
void removeEarlierDownloads (const juce::String& productCode)
{
    // The search is not recursive and matches folders named with the product code, a hyphen, then
    // anything, directly inside the updates folder.
    for (const auto& folder : updatesFolder().findChildFiles (juce::File::findDirectories, false, productCode + "-*"))
        folder.deleteRecursively();
}
} // namespace

juce::String launchInstaller (const juce::File& file)
{
   #if JUCE_WINDOWS
    // The shell opens it as a double-click does, asking for elevation when the installer wants it.
    return file.startAsProcess() ? juce::String() : juce::String ("Windows would not open the installer");
   #else
    // Starting a program that is not there still succeeds (the fork does), so a desktop without
    // xdg-open would be told the installer opened.
    if (! onSearchPath ("xdg-open"))
        return "Linux would not open the installer, as xdg-open is missing";

    // Flags of 0 mean none of the child's output is read; a true result means xdg-open started,
    // not that the installer itself ran.
    juce::ChildProcess process;
    return process.start (juce::StringArray { "xdg-open", file.getFullPathName() }, 0)
               ? juce::String()
               : juce::String ("Linux would not open the installer");
   #endif
}

juce::String UpdateChecker::manifestAddress()
{
    // The host comes from the QUILLMOOR_HOST build macro and is joined to the literal at compile
    // time.
    return "https://" QUILLMOOR_HOST "/updates/manifest.json";
}

// Chosen at compile time: every build that is neither a Mac nor a Windows build reports the Linux
// key.
juce::String UpdateChecker::platformKey()
{
   #if JUCE_MAC
    return "mac-universal";
   #elif JUCE_WINDOWS
    return "win-x64";
   #else
    return "linux-x86_64";
   #endif
}

bool UpdateChecker::urlAllowedForManifest (const juce::String& address, bool allowLoopbackHttp)
{
    // The only allowed host is the address's own lowercased domain, so the host list always passes
    // and urlAllowed's other checks decide the result.
    const juce::StringArray ownHost { toLowerCaseAscii (juce::URL (address).getDomain()) };
    return urlAllowed (address, ownHost, allowLoopbackHttp);
}

CheckerSettings UpdateChecker::settingsForThisBuild()
{
    // allowLoopbackHttp stays false and openPage stays empty, so openDownloadPage does nothing
    // until a caller supplies openPage.
    CheckerSettings settings;
    settings.manifestAddress = manifestAddress();
    settings.key = kUpdatePublicKey;
    settings.platform = platformKey();
    settings.systemVersion = thisOsVersion();
    settings.launch = launchInstaller;
    return settings;
}

UpdateChecker::UpdateChecker (const juce::String& code, const juce::String& version, juce::Component& editorToCover,
                              juce::LookAndFeel* look, CheckerSettings checkerSettings)
    : productCode (code), thisVersion (version), editor (editorToCover), lookAndFeel (look),
      settings (std::move (checkerSettings))
{
    // The listener lets componentMovedOrResized keep the card fitted to the editor; the destructor
    // removes it again.
    editor.addComponentListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // The order matters: stopJob waits for the worker to end, then clearing the weak reference
    // makes any callback already queued find no owner and do nothing, and only then are the
    // listener and the overlay detached.
    stopJob();
    masterReference.clear();
    editor.removeComponentListener (this);

    if (overlay != nullptr)
        editor.removeChildComponent (overlay.get());
}

bool UpdateChecker::isBusy() const noexcept
{
    return state == checking || state == downloading || state == verifying;
}

bool UpdateChecker::isJobRunning() const
{
    // The Job object outlives its thread until the next startJob or stopJob, so the thread itself
    // is asked.
    return job != nullptr && job->isThreadRunning();
}

void UpdateChecker::checkNow()
{
    // A click of the user's opens the card; it may take the keyboard only from the editor.
    focusOnShow = editor.hasKeyboardFocus (true);

    // A click while busy only reopens the card; the running job is neither restarted nor stopped.
    if (isBusy())
    {
        showCard();
        return;
    }

    const auto version = Version::parse (thisVersion);

    // A build version that does not parse fails at once, before any request is made.
    if (! version)
    {
        fail (couldNotCheck, "This build's version (" + thisVersion + ") is not a version number.");
        return;
    }

    // Clearing everything from an earlier check means no later card can show a stale release,
    // installer, host list or file.
    release = {};
    installer = {};
    allowedHosts.clear();
    downloadedFile.clear();
    state = checking;
    showCard();

    // Everything the worker needs is captured by value, so the worker thread reads no member of
    // the checker.
    startJob ([address = settings.manifestAddress, key = settings.key, loopback = settings.allowLoopbackHttp,
               platform = settings.platform, system = settings.systemVersion, product = productCode,
               current = *version] (Job& running)
    {
        // Nothing is fetched from an address that is not allowed.
        Connection::Got got;

        if (urlAllowedForManifest (address, loopback))
            got = running.connection.get (address, manifestByteLimit);
        else
            got.error = "the update address is not https";

        // A stopped job posts nothing, not even a failure.
        if (running.stopped())
            return;

        if (got.status != 200 || ! got.succeeded())
        {
            // The reason leads the sentence: "No answer from the update server: check ...".
            postFailure (running, couldNotCheck,
                         got.error.substring (0, 1).toUpperCase() + got.error.substring (1)
                             + ": check your internet connection and try again, or get the latest version from the download page.");
            return;
        }

        // openManifest checks the body against the configured public key; only an accepted
        // manifest goes on to evaluate.
        const auto opened = openManifest (got.body.toString(), key, loopback);

        if (! opened.accepted())
        {
            postFailure (running, couldNotCheck,
                         "The update information could not be verified (" + opened.message + "), so nothing was "
                         "downloaded. Please get the latest version from the download page.");
            return;
        }

        // evaluate runs on the worker thread inside the init-capture, so only the finished verdict
        // and the manifest's host list cross to the message thread; startDownload later checks the
        // installer's address against those hosts.
        post (running, [verdict = evaluate (opened.manifest, product, current, platform, system),
                        hosts = opened.manifest.allowedHosts, platform, system] (UpdateChecker& checker)
        {
            checker.allowedHosts = hosts;
            checker.checked (verdict, platform, system);
        });
    });
}

void UpdateChecker::checked (const Verdict& verdict, const juce::String& platform,
                             const std::optional<Version>& systemVersion)
{
    // Release and installer are kept for every verdict, so the failed cards' texts and
    // openDownloadPage's page can use them.
    release = verdict.release;
    installer = verdict.installer;
    const auto os = osWord (platform);
    const auto version = release.version.toString();

    switch (verdict.kind)
    {
        case Verdict::Kind::updateAvailable:
            state = available;
            break;

        case Verdict::Kind::noInstaller:
            errorTitle = "Version " + version + " is available";
            errorBody = "There is no installer for " + os + " in this update yet. Please get it from the download page.";
            state = failed;
            break;

        case Verdict::Kind::needsNewerOs:
            errorTitle = "Version " + version + " needs a newer " + os;
            // The system's version is added only when it is known; otherwise the sentence names
            // just the required minimum.
            errorBody = "It needs " + os + " " + installer.minOs + " or later"
                        + (systemVersion ? ", and this computer has " + systemVersion->toString() : juce::String())
                        + ". The version you have keeps working.";
            state = failed;
            break;

        case Verdict::Kind::upToDate:
        // An unknown product is shown as up to date rather than as an error.
        case Verdict::Kind::unknownProduct:
            state = upToDate;
            break;
    }

    showCard();
}

void UpdateChecker::startDownload()
{
    // The address is judged on the message thread and passed in as a flag, so a refusal reaches
    // the user after the downloading card is already showing.
    const auto allowed = urlAllowed (installer.url, allowedHosts, settings.allowLoopbackHttp);
    progress = 0.0;
    receivedBytes = 0;
    state = downloading;
    showCard();

    startJob ([chosen = installer, product = productCode, version = release.version, platform = settings.platform,
               allowed] (Job& running)
    {
        if (! allowed)
        {
            postFailure (running, "Download refused", "The installer's address is not one we trust.");
            return;
        }

        // Folders left by earlier downloads of this product are deleted before a new one is made,
        // so old installers don't pile up.
        removeEarlierDownloads (product);
        const auto made = makeDownloadFolder (product);

        if (! made.made)
        {
            postFailure (running, "The download didn't finish",
                         "The update could not be downloaded (" + made.error + "). Nothing was installed. Try again, "
                         "or get the installer from the download page.");
            return;
        }

        const auto file = made.folder.getChildFile (installerFileName (product, version, platform));
        // At most one progress report waits in the message queue, and it shows the
        // newest count when it runs: the queue is never flooded, and a transfer
        // that pauses never leaves the bar behind the bytes that arrived.
        const auto got = running.connection.download (chosen.url, file, chosen.size, chosen.sha256,
                                                      [&running, size = chosen.size] (juce::int64 bytes)
        {
            if (running.threadShouldExit())
                return false;

            running.receivedSoFar = bytes;

            // exchange returns the old flag, so a report is posted only when none is waiting;
            // showProgress clears the flag, letting the next one be queued.
            if (! running.progressQueued.exchange (true))
                post (running, [size] (UpdateChecker& checker) { checker.showProgress (size); });

            return true;
        });

        // Every exit path after the folder exists deletes it, so a stopped, refused or failed
        // download leaves no file behind.
        if (running.stopped())
        {
            made.folder.deleteRecursively();
            return;
        }

        // A hash mismatch is tested before the status, so it gets the verification card rather
        // than the generic download error.
        if (got.hashMismatch)
        {
            made.folder.deleteRecursively();
            post (running, [] (UpdateChecker& checker) { checker.hashRefused(); });
            return;
        }

        if (got.status != 200 || ! got.succeeded())
        {
            made.folder.deleteRecursively();
            postFailure (running, "The download didn't finish",
                         "The update could not be downloaded (" + got.error + "). Nothing was installed. Try again, "
                         "or get the installer from the download page.");
            return;
        }

        post (running, [] (UpdateChecker& checker) { checker.state = verifying; checker.showCard(); });

        // The file on disk is hashed again; matchesSigned also returns false when stopped, which
        // is why a stop is told apart from a mismatch before anything is posted.
        if (! matchesSigned (file, chosen, [&running] { return running.threadShouldExit(); }))
        {
            made.folder.deleteRecursively();

            if (! running.stopped())
                post (running, [] (UpdateChecker& checker) { checker.hashRefused(); });

            return;
        }

        // The path reaches the checker only after verification passed, so downloadedFile never
        // names an unverified file.
        post (running, [path = file.getFullPathName()] (UpdateChecker& checker)
        {
            checker.downloadedFile = path;
            checker.state = readyToInstall;
            checker.showCard();
        });
    });
}

void UpdateChecker::showProgress (juce::int64 size)
{
    // Only the running job's reports get here: a stopped job's are dropped by post.
    job->progressQueued = false;
    // Example: 25,000,000 of 50,000,000 bytes gives 0.5; a size below 1 gives 0 instead of a
    // division by zero.
    receivedBytes = job->receivedSoFar;
    progress = size < 1 ? 0.0 : static_cast<double> (receivedBytes) / static_cast<double> (size);

    if (overlay != nullptr)
        overlay->refreshProgress();
}

void UpdateChecker::hashRefused()
{
    fail ("The download could not be verified",
          "It did not match the signed update information, so it was deleted and not opened. Try again, or get the "
          "installer from the download page.");
}

void UpdateChecker::openInstaller()
{
    state = verifying;
    showCard();

    // The file is hashed again here because it may have changed on disk since it was downloaded.
    startJob ([file = juce::File (downloadedFile), chosen = installer] (Job& running)
    {
        const auto verified = matchesSigned (file, chosen, [&running] { return running.threadShouldExit(); });

        if (running.stopped())
            return;

        post (running, [file, verified] (UpdateChecker& checker)
        {
            if (! verified)
            {
                // The whole download folder goes, not just the file, and downloadedFile is cleared
                // so the stale path is not offered again.
                file.getParentDirectory().deleteRecursively();
                checker.downloadedFile.clear();
                checker.hashRefused();
                return;
            }

            // launch runs on the message thread inside the posted callback; an empty text means it
            // started.
            const auto error = checker.settings.launch (file);

            if (error.isEmpty())
            {
                checker.state = installerOpen;
                checker.showCard();
                return;
            }

            // The launcher's text opens the sentence, followed by where the installer was saved,
            // so the user can open it by hand.
            checker.fail ("The installer didn't open",
                          error + ". It is saved at " + file.getFullPathName()
                              + " -- you can open it from there, or get it from the download page.");
        });
    });
}

void UpdateChecker::openDownloadPage()
{
    // Only a release page that starts with https is used; any other page, an empty one included,
    // falls back to the maker's site.
    if (settings.openPage != nullptr)
        settings.openPage (release.page.startsWith ("https://") ? release.page : juce::String ("https://quillmoor.audio/"));
}

void UpdateChecker::primaryClicked()
{
    switch (state)
    {
        case available:         startDownload(); return;
        case readyToInstall:    openInstaller(); return;
        // After a failure, the primary button opens the download page and closes the card.
        case failed:            openDownloadPage(); hide(); return;
        case checking:
        case downloading:
        // A busy state stops its job before hiding, so no result arrives for a card that was
        // closed.
        case verifying:         stopJob(); hide(); return;
        case hidden:
        case upToDate:
        case installerOpen:     hide(); return;
    }
}

void UpdateChecker::secondaryClicked()
{
    if (isBusy())
        stopJob();

    hide();
}

bool UpdateChecker::escapePressed()
{
    if (state == hidden)
        return false;

    // Escape acts as the secondary button whenever the card has one; the verifying card has no
    // buttons, so Escape is taken there but the card stays.
    if (card().secondary.isNotEmpty())
        secondaryClicked();
    else if (state == checking || state == downloading)
        primaryClicked();
    else if (state != verifying)
        hide();

    return true;
}

void UpdateChecker::fail (const juce::String& title, const juce::String& body)
{
    errorTitle = title;
    errorBody = body;
    state = failed;
    showCard();
}

void UpdateChecker::hide()
{
    // Hiding does not stop a job; callers that mean to cancel call stopJob first.
    state = hidden;
    showCard();
}

juce::String UpdateChecker::releaseName() const
{
    return release.name.isNotEmpty() ? release.name : juce::String ("this plug-in");
}

UpdateChecker::Card UpdateChecker::card() const
{
    const auto name = releaseName();
    const auto version = release.version.toString();
    Card shown;

    // The Card fields go in order: title, body, showNotes, notes, showProgress, primary,
    // secondary; an empty button text hides that button, and the hidden state returns an all-empty
    // Card.
    switch (state)
    {
        case hidden:
            break;
        case checking:
            shown = { "Checking for updates" + ellipsis, "Asking the Quillmoor update server for the latest version.",
                      false, {}, false, {}, "Cancel" };
            break;
        case upToDate:
            shown = { "You're up to date (" + thisVersion + ")", "There is no newer version of " + name + ".",
                      false, {}, false, "OK", {} };
            break;
        case available:
            shown = { "Version " + version + " is available", "You have " + thisVersion + ". What's new:",
                      true, release.notes.isNotEmpty() ? release.notes : juce::String ("(No release notes.)"),
                      false, "Download and install", "Later" };
            break;
        case downloading:
            shown = { "Downloading " + name + " " + version + ellipsis, "You can keep working while it downloads.",
                      false, {}, true, {}, "Cancel" };
            break;
        case verifying:
            // Verifying has neither button, so hashing cannot be cancelled from the card.
            shown = { "Checking the download" + ellipsis, "Making sure it is exactly the signed release.",
                      false, {}, true, {}, {} };
            break;
        case readyToInstall:
            shown = { "Close your DAW to finish",
                      "The installer opens next. Save your session and quit your DAW (and any other app using " + name
                          + ") before you click Install -- a plug-in that is in use cannot be replaced.",
                      false, {}, false, "Open the installer", "Later" };
            break;
        case installerOpen:
            shown = { "The installer is open",
                      "Save your work, close your DAW, then follow the installer's steps. " + name + " " + version
                          + " is ready the next time you open your DAW.",
                      false, {}, false, "OK", {} };
            break;
        case failed:
            shown = { errorTitle, errorBody, false, {}, false, "Open download page", "Close" };
            break;
    }

    return shown;
}

std::pair<juce::String, double> UpdateChecker::progressText() const
{
    // A negative value stands for an indefinite bar while the checksum runs.
    if (state == verifying)
        return { "Checking size and checksum" + ellipsis, -1.0 };

    // Megabytes here are decimal with one digit after the point: 12,345,678 of 50,000,000 bytes
    // reads "12.3 of 50.0 MB".
    return { juce::String (static_cast<double> (receivedBytes) / 1000000.0, 1) + " of "
                 + juce::String (static_cast<double> (installer.size) / 1000000.0, 1) + " MB",
             progress };
}

void UpdateChecker::showCard()
{
    // The overlay is made on first use, even when the first call only hides it.
    if (overlay == nullptr)
    {
        overlay = std::make_unique<Overlay> (*this);
        overlay->setLookAndFeel (lookAndFeel);
    }

    // The focus request is used up by this call, so only the card opened by that click may take
    // the keyboard.
    overlay->takeFocus = std::exchange (focusOnShow, false);

    if (state == hidden)
    {
        overlay->setVisible (false);
        return;
    }

    // The overlay is parented before placeOverlay runs, because placeOverlay does nothing for an
    // overlay the editor does not hold.
    if (overlay->getParentComponent() != &editor)
        editor.addChildComponent (overlay.get());

    placeOverlay();
    overlay->setVisible (true);
    // toFront with false raises the card above its siblings without taking the keyboard itself.
    overlay->toFront (false);
    overlay->refresh();
}

void UpdateChecker::startJob (Body body)
{
    // Stopping first keeps at most one job; the new generation makes anything the previous job
    // still has queued fail post's generation check.
    stopJob();
    ++generation;
    ++startedJobs;
    job = std::make_unique<Job> (std::move (body), generation, self);
    job->startThread();
}

void UpdateChecker::stopJob()
{
    if (job == nullptr)
        return;

    // Both requests go out before the wait, so a job blocked in the connection is woken.
    job->signalThreadShouldExit();
    job->connection.cancel();

    // The job's waits all end on the requests above, so this ends; deleting a
    // thread that still runs would free the job under its own feet.
    job->waitForThreadToExit (-1);
    job.reset();
    // The generation is bumped again after the reset so that callbacks the stopped job already
    // queued are dropped even if no new job starts.
    ++generation;
}

void UpdateChecker::post (Job& running, Callback callback)
{
    // The weak owner and the generation are copied into the callback rather than the Job
    // reference, since the Job may be deleted before the message thread runs it.
    juce::MessageManager::callAsync ([owner = running.owner, expected = running.generation, callback = std::move (callback)]
    {
        if (auto* checker = owner.get())
            if (checker->generation == expected)
                callback (*checker);
    });
}

void UpdateChecker::postFailure (Job& running, const juce::String& title, const juce::String& body)
{
    post (running, [title, body] (UpdateChecker& checker) { checker.fail (title, body); });
}

void UpdateChecker::componentMovedOrResized (juce::Component&, bool, bool)
{
    placeOverlay();
}

void UpdateChecker::setCardScale (float newScale)
{
    // The scale is held at 0.25 or more, so placeOverlay never divides by zero or makes a huge
    // card.
    cardScale = juce::jmax (0.25f, newScale);
    placeOverlay();
}

// The card covers the whole editor, its own units scaled by the zoom.
void UpdateChecker::placeOverlay()
{
    if (overlay == nullptr || overlay->getParentComponent() != &editor)
        return;
    // Example: an 800x600 editor at scale 2 gives a 400x300 card that the transform draws back at
    // 800x600; a width of 801 gives 400.5, which is rounded up to 401.
    const auto area = editor.getLocalBounds().toFloat() / cardScale;
    overlay->setTransform (juce::AffineTransform::scale (cardScale));
    overlay->setBounds (area.getSmallestIntegerContainer());
}

} // namespace quillmoor::update
