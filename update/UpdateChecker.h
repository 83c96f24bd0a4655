#pragma once

// The plug-in's update checker: it fetches and verifies the signed manifest,
// says whether a newer release exists, downloads and verifies its installer on
// one worker thread, and hands the verified installer to the desktop. Every
// result reaches the message thread only while the checker still exists.

#include "UpdateConnection.h"
#include "UpdateManifest.h"
#include "UpdateVerdict.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillmoor::update
{

/** Starts the desktop's handler for a verified installer; empty text when it started, else the error text. */
juce::String launchInstaller (const juce::File& file);

/** Where the checker looks and how it hands things to the desktop; tests replace the parts that leave
    the process. */
struct CheckerSettings
{
    juce::String manifestAddress;                                   ///< the signed manifest's address
    PublicKey key {};                                               ///< the key the manifest must verify against
    bool allowLoopbackHttp = false;                                 ///< plain-http loopback addresses (tests only)
    juce::String platform;                                          ///< the manifest's key for this build's installers
    std::optional<Version> systemVersion;                           ///< the running system's version, when known
    std::function<juce::String (const juce::File&)> launch;         ///< opens a verified installer
    std::function<void (const juce::String&)> openPage;             ///< opens a web page in the browser
};

/** The update checker of a plug-in window: the whole update conversation on one card over the editor. */
class UpdateChecker : private juce::ComponentListener
{
public:
    /** What the card shows. Checking, downloading and verifying are the busy states. */
    enum State : int
    {
        hidden = 0,
        checking,
        upToDate,
        available,
        downloading,
        verifying,
        readyToInstall,
        installerOpen,
        failed
    };

    /** The texts and pieces of the card for one state; empty texts are hidden pieces. */
    struct Card
    {
        juce::String title, body;
        bool showNotes = false;
        juce::String notes;
        bool showProgress = false;
        juce::String primary, secondary;
    };

    class Job;
    class Overlay;

    /** The largest manifest reply accepted, in bytes. */
    static constexpr size_t manifestByteLimit = 1048576;

    /** The https address of the signed manifest on the maker's download host. */
    static juce::String manifestAddress();

    /** The manifest's key for this build's installers: "linux-x86_64", "mac-universal" or "win-x64". */
    static juce::String platformKey();

    /** True when the manifest address is https (or loopback http when allowed) on the standard port,
        with nothing ambiguous in its host part. */
    static bool urlAllowedForManifest (const juce::String& address, bool allowLoopbackHttp);

    /** The settings of a shipped build: the maker's manifest, the product key, this system. */
    static CheckerSettings settingsForThisBuild();

    /** A checker for the product whose card covers the editor; made on the message thread. */
    UpdateChecker (const juce::String& productCode, const juce::String& thisVersion, juce::Component& editor,
                   juce::LookAndFeel* lookAndFeel, CheckerSettings settings = settingsForThisBuild());

    /** Stops any job and waits for it to end; results it still posts are dropped. */
    ~UpdateChecker() override;

    /** Starts a check, or shows the card again while busy. */
    void checkNow();

    /** The action of the card's primary button in the current state. */
    void primaryClicked();

    /** The action of the card's secondary button: stops a busy job and hides the card. */
    void secondaryClicked();

    /** Escape on the card; false when the key is not the card's to use in this state. */
    bool escapePressed();

    /** Starts downloading the installer of the release found. */
    void startDownload();

    /** Verifies the downloaded installer again and opens it. */
    void openInstaller();

    /** Opens the release's download page, or the maker's web site. */
    void openDownloadPage();

    /** Shows the card for the current state, or hides it. */
    void showCard();

    /** Cancels the running job and waits for its thread to end. */
    void stopJob();

    /** Turns a verdict into a state and shows its card. */
    void checked (const Verdict& verdict, const juce::String& platform, const std::optional<Version>& systemVersion);

    /** Shows that a download did not match the signed size and hash. */
    void hashRefused();

    /** What the card shows now. */
    State getState() const noexcept { return state; }

    /** The card's texts and pieces for the current state. */
    Card card() const;

    /** The status line under the progress bar and the bar's value (negative while verifying). */
    std::pair<juce::String, double> progressText() const;

    /** The verified installer waiting to be opened, or empty. */
    juce::String getDownloadedFile() const { return downloadedFile; }

    /** The card component, once it was first shown. */
    Overlay* getOverlay() const noexcept { return overlay.get(); }

    /** Draws the card at the window's zoom, as large against the plug-in at every size. */
    void setCardScale (float newScale);

    /** True while a job's thread is running. */
    bool isJobRunning() const;

    /** How many jobs were started so far. */
    int jobsStarted() const noexcept { return startedJobs; }

private:
    using Body = std::function<void (Job&)>;
    using Callback = std::function<void (UpdateChecker&)>;

    void startJob (Body body);
    static void post (Job& job, Callback callback);
    static void postFailure (Job& job, const juce::String& title, const juce::String& body);
    void fail (const juce::String& title, const juce::String& body);
    void hide();
    void showProgress (juce::int64 size);
    bool isBusy() const noexcept;
    juce::String releaseName() const;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void placeOverlay();

    const juce::String productCode, thisVersion;
    juce::Component& editor;
    float cardScale = 1.0f;
    juce::LookAndFeel* lookAndFeel;
    const CheckerSettings settings;
    State state = hidden;
    Release release;
    Installer installer;
    juce::StringArray allowedHosts;
    juce::String downloadedFile;
    double progress = 0.0;
    juce::int64 receivedBytes = 0;
    juce::String errorTitle, errorBody;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Job> job;
    unsigned int generation = 0;
    int startedJobs = 0;
    bool focusOnShow = false;   // the card being shown was opened by a click while the editor had the keyboard

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    // Made on the message thread in the constructor, then only copied: the
    // worker never creates the shared reference itself.
    const juce::WeakReference<UpdateChecker> self { this };
};

} // namespace quillmoor::update
