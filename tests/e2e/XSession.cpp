/*
 * Runs the helper programs the end-to-end tests need and reads the X screen they draw on. Each
 * Program is spawned with its output appended to a log, its input from /dev/null, and its exit
 * status cached once it is reaped; run() starts one and waits for it to end. XSession::start
 * launches Xvfb, reads its display number through a pipe, points DISPLAY at it and opens a
 * connection, which the window queries and screen grabs then use. Windows are matched to a process
 * through their _NET_WM_PID property, and mouse input goes through xdotool.
 */
#include "XSession.h"

#include "DesktopAtoms.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e
{

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // With a timeout of 0 the deadline is the current count, so the condition is still tested once
    // before giving up.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

namespace
{
// The current environment with some entries replaced or added, as "NAME=value" texts.
std::vector<std::string> environmentWith (const juce::StringPairArray& extra)
{
    // An entry whose name is also in extra is skipped here and added again below, so each name
    // appears once: with HOME=/root in the environment and extra {HOME: /tmp/h}, only HOME=/tmp/h
    // is kept.
    std::vector<std::string> entries;
    for (auto** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (! extra.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            entries.emplace_back (*e);
    }
    for (const auto& key : extra.getAllKeys())
        entries.push_back ((key + "=" + extra[key]).toStdString());
    return entries;
}

std::vector<char*> pointersTo (std::vector<std::string>& texts)
{
    // The pointers point into the strings' own buffers, so the texts must outlive them and must
    // not change size; the trailing nullptr ends the list, as exec-style argv and envp require.
    std::vector<char*> pointers;
    for (auto& t : texts)
        pointers.push_back (t.data());
    pointers.push_back (nullptr);
    return pointers;
}

// Windows come and go between a look at the window tree and a question about one of them (a menu
// closing, a dialog going); Xlib's default answer to such an error ends the process, this one ignores it
// and the question returns nothing.
int ignoreXError (Display*, XErrorEvent*)
{
    // Doing nothing keeps the process alive, and the call that failed reports its failure through
    // its own return value.
    return 0;
}

int decodeStatus (int raw)
{
    // A normal exit(3) gives 3; a process ended by SIGTERM (15) gives 143.
    return WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
}
} // namespace

Program::Program (const juce::StringArray& command, const juce::StringPairArray& environment, const juce::File& log)
{
    std::vector<std::string> args;
    for (const auto& a : command)
        args.push_back (a.toStdString());
    auto argv = pointersTo (args);
    auto envTexts = environmentWith (environment);
    auto envp = pointersTo (envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto logPath = log.getFullPathName().toStdString();
    // The child applies these in order: the log opened as standard output, standard error pointed
    // at the same file, then standard input read from /dev/null.
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // posix_spawnp searches PATH when the name has no slash; a pid of -1 marks the failure for
    // id() and running().
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
}

Program::~Program()
{
    if (running())
    {
        signal (SIGKILL);
        waitForExit (5000);
    }
}

bool Program::running()
{
    // A zero timeout only checks once, reaping the process if it has already ended.
    return pid > 0 && waitForExit (0) < 0;
}

void Program::signal (int number) const
{
    if (pid > 0)
        ::kill (pid, number);
}

int Program::waitForExit (int timeoutMs)
{
    // Once a status is recorded it is returned without another waitpid, since a reaped child
    // cannot be waited for again.
    if (pid <= 0 || status >= 0)
        return status;
    waitUntil ([this]
               {
                   int raw = 0;
                   // With WNOHANG, waitpid returns 0 while the child still runs.
                   if (waitpid (pid, &raw, WNOHANG) != pid)
                       return false;
                   status = decodeStatus (raw);
                   return true;
               },
               timeoutMs);
    return status;
}

int run (const juce::StringArray& command, int timeoutMs)
{
    // When the command overruns, the -1 is returned and the Program's destructor kills the
    // process.
    Program program (command, {}, juce::File ("/dev/null"));
    if (program.id() <= 0)
        return -1;
    return program.waitForExit (timeoutMs);
}

//==============================================================================
std::unique_ptr<XSession> XSession::start (juce::String& whyNot)
{
    int fds[2];
    if (pipe (fds) != 0)
    {
        whyNot = "no pipe for the X server's display number";
        return nullptr;
    }
    // Only the read end is marked close-on-exec: Xvfb has to inherit the write end for -displayfd,
    // but neither it nor later programs should hold the read end.
    fcntl (fds[0], F_SETFD, FD_CLOEXEC);

    std::unique_ptr<XSession> session (new XSession());
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qm-e2e-xvfb.log");
    // A fixed screen big enough for the window at twice its size; no TCP, and no
    // reset when the last client leaves, so that atoms made here stay.
    session->server = std::make_unique<Program> (
        juce::StringArray { "Xvfb", "-displayfd", juce::String (fds[1]), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                            "-noreset" },
        juce::StringPairArray(), log);
    // With the parent's copy of the write end closed, a read reaches end of file if Xvfb exits
    // before it writes.
    close (fds[1]);

    // The server writes its display number and a line end once it takes connections.
    juce::String number;
    pollfd wait { fds[0], POLLIN, 0 };
    // Reading stops at the line end, at 10 s without a byte, at a failed or empty read, or at once
    // when the spawn failed.
    while (session->server->id() > 0 && ! number.endsWithChar ('\n') && poll (&wait, 1, 10000) == 1)
    {
        char c = 0;
        if (read (fds[0], &c, 1) != 1)
            break;
        number += juce::String::charToString (c);
    }
    // The read end stays open until the session is destroyed.
    session->numberPipe = fds[0];
    number = number.trim();
    if (number.isEmpty())
    {
        // An empty number with a valid pid means the wait ran out; without a pid, the spawn itself
        // failed.
        whyNot = session->server->id() > 0 ? "Xvfb gave no display within 10 s" : "Xvfb is not installed";
        return nullptr;
    }

    session->name = ":" + number;
    // The error handler is process-wide, and DISPLAY is set in this process so that every Program
    // started later, whose environment is copied from it, uses this server.
    XSetErrorHandler (ignoreXError);
    setenv ("DISPLAY", session->name.toRawUTF8(), 1);
    session->display = XOpenDisplay (session->name.toRawUTF8());
    if (session->display == nullptr)
    {
        whyNot = "the X server at " + session->name + " took no connection";
        return nullptr;
    }
    // Without a window manager JUCE's programs need these atoms to exist.
    quillmoor::host::provideWindowManagerAtoms();
    return session;
}

XSession::~XSession()
{
    if (numberPipe >= 0)
        close (numberPipe);
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
    if (server != nullptr)
    {
        server->signal (SIGTERM);
        server->waitForExit (5000);
    }
}

namespace
{
long pidOf (Display* d, Window w)
{
    // Passing True only looks the atom up; if no client has created it, no window can carry a pid.
    const auto property = XInternAtom (d, "_NET_WM_PID", True);
    if (property == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // A format-32 property comes back from Xlib as an array of longs in memory, hence the read as
    // unsigned long.
    if (XGetWindowProperty (d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data != nullptr)
    {
        if (count == 1 && format == 32)
            pid = static_cast<long> (*reinterpret_cast<unsigned long*> (data));
        XFree (data);
    }
    return pid;
}
} // namespace

WindowPlace XSession::placeOf (unsigned long window) const
{
    auto* d = static_cast<Display*> (display);
    XWindowAttributes attributes;
    // An unmapped window, or one already gone, yields an empty place with id 0.
    if (XGetWindowAttributes (d, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The window's origin in root coordinates; the child window found there is not used.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { window, { x, y, attributes.width, attributes.height } };
}

std::vector<WindowPlace> XSession::placesOf (pid_t process) const
{
    auto* d = static_cast<Display*> (display);
    std::vector<WindowPlace> places;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root window's direct children are examined.
    if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
        return places;
    for (unsigned int i = 0; i < count; ++i)
        if (pidOf (d, children[i]) == process)
            if (const auto place = placeOf (children[i]); place.id != 0)
                places.push_back (place);
    if (children != nullptr)
        XFree (children);
    return places;
}

int XSession::windowsOf (pid_t process) const
{
    return static_cast<int> (placesOf (process).size());
}

WindowPlace XSession::otherWindowOf (pid_t process, unsigned long mainWindow) const
{
    for (const auto& place : placesOf (process))
        if (place.id != mainWindow)
            return place;
    return {};
}

WindowPlace XSession::windowOf (pid_t process, int timeoutMs) const
{
    // found lives outside the poll, so the largest window seen so far survives later polls;
    // starting at 0 by 0, it needs a viewable window with some area before the wait ends.
    WindowPlace found;
    waitUntil ([&]
               {
                   for (const auto& place : placesOf (process))
                       if (place.bounds.getWidth() * place.bounds.getHeight()
                           > found.bounds.getWidth() * found.bounds.getHeight())
                           found = place;
                   return found.id != 0;
               },
               timeoutMs);
    return found;
}

juce::Image XSession::grab (juce::Rectangle<int> area) const
{
    auto* d = static_cast<Display*> (display);
    // Waits until the server has handled every request sent on this connection before the pixels
    // are read.
    XSync (d, False);
    auto* shot = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), static_cast<unsigned> (area.getWidth()),
                            static_cast<unsigned> (area.getHeight()), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // The screen's 24-bit depth puts red in bits 16 to 23: 0x336699 gives red 0x33, green
            // 0x66, blue 0x99.
            const auto p = XGetPixel (shot, x, y);
            pixels.setPixelColour (x, y, juce::Colour (static_cast<juce::uint8> ((p >> 16) & 0xff),
                                                       static_cast<juce::uint8> ((p >> 8) & 0xff),
                                                       static_cast<juce::uint8> (p & 0xff)));
        }
    XDestroyImage (shot);
    return image;
}

//==============================================================================
bool xdo (const juce::String& arguments)
{
    juce::StringArray command { "xdotool" };
    // Arguments are split at spaces, with runs of spaces dropped, so no single argument can
    // contain a space.
    command.addTokens (arguments, " ", {});
    command.removeEmptyStrings();
    return run (command) == 0;
}

bool dragMouse (juce::Point<int> from, juce::Point<int> to, const juce::String& keysHeld)
{
    // Several moves, as a hand makes, so that the program sees a drag and not a jump.
    juce::String steps;
    constexpr int count = 8;
    for (int i = 1; i <= count; ++i)
    {
        // From (0, 0) to (80, 40), step 1 lands at (10, 5) and step 8 exactly on (80, 40).
        const auto p = from + (to - from) * i / count;
        steps << " mousemove " << p.x << " " << p.y << " sleep 0.01";
    }
    // The keys go down after the pointer reaches the start and come up after the button is
    // released, so they are held for the whole drag.
    const auto down = keysHeld.isEmpty() ? juce::String() : " keydown " + keysHeld;
    const auto up = keysHeld.isEmpty() ? juce::String() : " keyup " + keysHeld;
    return xdo ("mousemove " + juce::String (from.x) + " " + juce::String (from.y) + " sleep 0.05" + down
                + " mousedown 1 sleep 0.05" + steps + " sleep 0.05 mouseup 1" + up);
}

bool clickAt (juce::Point<int> at, int button, int times)
{
    // xdotool waits 40 ms between repeated clicks.
    return xdo ("mousemove " + juce::String (at.x) + " " + juce::String (at.y) + " sleep 0.05 click --repeat "
                + juce::String (times) + " --delay 40 " + juce::String (button));
}

} // namespace e2e
