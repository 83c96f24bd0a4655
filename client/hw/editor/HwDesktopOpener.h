#pragma once

// Hands an address or a file to the desktop, which opens it in the web
// browser or the file manager. A plug-in lives in the host's process, so
// nothing it starts may stay behind there: on Linux and macOS the process it
// starts starts a watcher and ends at once, and is reaped at once; the
// watcher, no child of the host, runs the desktop's opener (xdg-open, open),
// waits for it and sends its outcome back through a pipe, which a timer reads
// on the message thread. When nothing could open the target, the caller is
// told, so that it can say where the page is instead.

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace quillmoor::hw
{

/** Opens addresses and files on the desktop and reports those it could not open. */
class DesktopOpener : private juce::Timer
{
public:
    DesktopOpener() = default;

    /** Stops listening; a watcher still waiting ends on its own and is no process of ours. */
    ~DesktopOpener() override;

    /** Opens an address or a file. When the desktop could not open it, whenNotOpened runs on the message
        thread while this opener exists: later, once the desktop's opener gave up, or at once when no
        process could be started. */
    void open (const juce::String& target, std::function<void()> whenNotOpened);

    /** True while some outcome has not come back yet. */
    bool isWaiting() const noexcept { return ! pending.empty(); }

private:
    struct Pending
    {
        int pipe = -1;
        std::function<void()> whenNotOpened;
    };

    void timerCallback() override;

    std::vector<Pending> pending;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};

} // namespace quillmoor::hw
