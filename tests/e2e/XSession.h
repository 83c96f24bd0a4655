#pragma once

// What the end-to-end tests need to act as a user at an X desktop: a private
// virtual X server, programs started on it with a home folder of their own,
// their top-level windows found and photographed, and mouse and keyboard
// input sent through the server with xdotool.

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

namespace e2e
{

/** Polls the condition every 20 ms until it holds or the time is up; true when it held. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs);

/** A program started in the background, killed when this goes if it still runs. */
class Program
{
public:
    /** Starts the program (found on PATH when the name has no slash) with these extra environment entries,
        its output going to the log file; running() says whether it started. */
    Program (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& log);
    ~Program();

    pid_t id() const { return pid; }
    bool running();

    /** Sends the signal. */
    void signal (int number) const;

    /** Waits for the program to end; its exit status (128 + signal when killed), or -1 when it still runs. */
    int waitForExit (int timeoutMs);

private:
    pid_t pid = -1;
    int status = -1;
};

/** Runs a command to its end within the time limit; its exit status, or -1 when it could not run or overran. */
int run (const juce::StringArray& command, int timeoutMs = 10000);

/** A window's place on the screen. */
struct WindowPlace
{
    unsigned long id = 0;
    juce::Rectangle<int> bounds;
};

/** A virtual X server of our own with a connection to it. */
class XSession
{
public:
    /** Starts the server; nullptr, with the reason, when none could be started. */
    static std::unique_ptr<XSession> start (juce::String& whyNot);
    ~XSession();

    /** The display name, for example ":5". */
    juce::String displayName() const { return name; }

    /** The largest viewable top-level window of the process, waiting up to the time limit for one. */
    WindowPlace windowOf (pid_t process, int timeoutMs = 15000) const;

    /** How many viewable top-level windows the process has: its main window, and its menus while they are open. */
    int windowsOf (pid_t process) const;

    /** A viewable top-level window of the process other than the one given (a menu or a dialog), or none. */
    WindowPlace otherWindowOf (pid_t process, unsigned long mainWindow) const;

    /** The window's current place, or an empty one when it is gone or not viewable. */
    WindowPlace placeOf (unsigned long window) const;

    /** What the screen shows in the area, in screen pixels. */
    juce::Image grab (juce::Rectangle<int> area) const;

private:
    XSession() = default;
    std::vector<WindowPlace> placesOf (pid_t process) const;

    std::unique_ptr<Program> server;
    juce::String name;
    int numberPipe = -1;
    void* display = nullptr;
};

/** Sends xdotool this command (for example "mousemove 10 20 click 1"); true when it ran. */
bool xdo (const juce::String& arguments);

/** Drags with the left button from one screen point to another in steps, with the keys held (for example "shift"). */
bool dragMouse (juce::Point<int> from, juce::Point<int> to, const juce::String& keysHeld = {});

/** Clicks at a screen point with the button (1 left, 3 right, 4 and 5 the wheel), this many times. */
bool clickAt (juce::Point<int> at, int button = 1, int times = 1);

} // namespace e2e
