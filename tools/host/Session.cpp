// session: the plug-in as a DAW runs it while a person works on a project.
// Its editor opens in a window of its own while silence runs through it at the
// real-time pace; closing the window (or SIGTERM, SIGINT) saves the plug-in's
// state into the project, which opens the next session where this one ended.

#include "Commands.h"
#include "DesktopAtoms.h"
#include "HostedAudio.h"
#include "Parameters.h"
#include "PluginSource.h"
#include "Project.h"
#include "WindowShot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <optional>

namespace quillmoor::host
{

namespace
{
struct SessionRequest
{
    double rate = 48000.0;
    int blockSize = 512;
    juce::File project;
};

std::optional<juce::String> readRequest (Arguments& args, SessionRequest& request)
{
    for (const auto& outcome : { takeRateAndBlock (args, request.rate, request.blockSize),
                                 args.expectPositionals (2, "PLUGIN PROJECT"), args.checkAllTaken() })
        if (! outcome.ok)
            return outcome.message;

    request.project = juce::File::getCurrentWorkingDirectory().getChildFile (args.positionals()[1]);
    // Found out now, not after an hour's work that could not be saved.
    if (! request.project.getParentDirectory().isDirectory())
        return "The folder of the project \"" + request.project.getFullPathName() + "\" does not exist.";
    return std::nullopt;
}

PluginIdentity identityOf (const PluginSource& source)
{
    return { source.formatName(), source.description().name, source.description().uniqueId };
}

// Set from a signal handler, read by the message thread's timer.
std::atomic<bool> endRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free);

extern "C" void requestEnd (int)
{
    endRequested.store (true);
}

void endOnSignals()
{
   #if JUCE_WINDOWS
    // Windows has no sigaction; Ctrl+C arrives as SIGINT all the same.
    for (const int signal : { SIGTERM, SIGINT })
        std::signal (signal, requestEnd);
   #else
    struct sigaction action {};
    action.sa_handler = requestEnd;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT })
        sigaction (signal, &action, nullptr);
   #endif
}

// Blocks of silence through the plug-in, each when a sound card would ask for
// it: silence keeps the meters still, so the faceplate changes only when the
// user changes something.
class AudioPump : private juce::Thread
{
public:
    AudioPump (juce::AudioProcessor& hosted, double rate, int block)
        : juce::Thread ("qmhost audio"),
          plugin (hosted),
          blockMs (1000.0 * block / rate),
          audio (bufferChannels (hosted), block)
    {
        startThread (juce::Thread::Priority::high);
    }

    ~AudioPump() override { stopThread (5000); }

private:
    void run() override
    {
        auto due = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            audio.clear();
            processBlock (plugin, audio, 0, audio.getNumSamples());
            due += blockMs;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // After a stall (the machine busy elsewhere) the pace restarts from now, as a sound card's does.
            if (due < now - 10.0 * blockMs)
                due = now;
            if (due > now)
                wait (juce::roundToInt (due - now));
        }
    }

    juce::AudioProcessor& plugin;
    const double blockMs;
    juce::AudioBuffer<float> audio;
};

// The host's window around the editor; its close box, or a signal, ends the session.
class SessionWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    SessionWindow (const juce::String& title, juce::Component& editor)
        : juce::DocumentWindow (title, juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
        startTimer (50);
    }

    void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }

private:
    void timerCallback() override
    {
        if (endRequested.load())
            closeButtonPressed();
        // While the plug-in's window settles in, it is asked to draw now and then (see redrawEmbeddedWindows).
        if (++ticks % redrawEveryTicks == 0 && ticks <= redrawForTicks)
            redrawEmbeddedWindows (*this);
    }

    static constexpr int redrawEveryTicks = 10;
    static constexpr int redrawForTicks = 100;
    int ticks = 0;
};

// Runs the audio and shows the editor until the window is closed or a signal ends the session;
// false when the plug-in has no editor.
bool runUntilClosed (juce::AudioPluginInstance& plugin, const SessionRequest& request, const juce::String& title)
{
    plugin.setNonRealtime (false);
    plugin.prepareToPlay (request.rate, request.blockSize);
    bool shown = false;
    {
        AudioPump pump (plugin, request.rate, request.blockSize);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor != nullptr)
        {
            SessionWindow window (title, *editor);
            juce::MessageManager::getInstance()->runDispatchLoop();
            shown = true;
        }
    }
    plugin.releaseResources();
    return shown;
}

Project projectOf (juce::AudioPluginInstance& plugin, const PluginSource& source)
{
    Project project { identityOf (source), source.bundle().getFullPathName(), {}, {} };
    plugin.getStateInformation (project.state);
    for (auto* parameter : hostParameters (plugin))
        project.parameters.push_back ({ shortIdOf (*parameter), parameter->getName (64),
                                        parameter->getCurrentValueAsText(), parameter->getValue() });
    return project;
}
} // namespace

int runSession (Arguments& args)
{
    SessionRequest request;
    if (const auto error = readRequest (args, request))
        return fail (*error);
    endOnSignals();

    auto opened = PluginSource::open (args.positionals()[0]);
    if (! opened.ok)
        return fail (opened.message);
    const auto& source = *opened.source;

    juce::MemoryBlock restoredState;
    if (request.project.exists())
    {
        auto read = readProject (request.project, identityOf (source));
        if (! read.ok)
            return fail (read.message);
        restoredState = std::move (read.project.state);
    }

    // Before anything talks to the display: JUCE reads the atoms once, when it connects.
    provideWindowManagerAtoms();
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("There is no display to open the window on.");

    auto created = source.create (request.rate, request.blockSize);
    if (! created.ok)
        return fail (created.message);
    auto& plugin = *created.instance;
    if (! useChannels (plugin, 2))
        return fail ("The plug-in takes no stereo layout.");
    if (! restoredState.isEmpty())
        plugin.setStateInformation (restoredState.getData(), static_cast<int> (restoredState.getSize()));

    if (! runUntilClosed (plugin, request, request.project.getFileName() + " - " + identityOf (source).describe()))
        return fail ("The plug-in made no editor.");

    const auto saved = writeProject (request.project, projectOf (plugin, source));
    if (! saved.ok)
        return fail (saved.message);
    std::cout << "saved " << request.project.getFullPathName() << "\n";
    return 0;
}

} // namespace quillmoor::host
