#include "HwDesktopOpener.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <csignal>
 #include <string>

 #include <fcntl.h>
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace quillmoor::hw
{
namespace
{
#if ! JUCE_WINDOWS
constexpr int pollMs = 100;
constexpr unsigned char opened = 0;
constexpr unsigned char notOpened = 255;

#if JUCE_MAC
constexpr const char* desktopOpener = "open";
#else
constexpr const char* desktopOpener = "xdg-open";
#endif

// Between fork and exec only calls that are safe in a signal handler are made: the host's other
// threads may have held any lock at the fork.

/** Waits for a child to end, through interruptions by signals; its wait status, or -1. */
int waitFor (pid_t child)
{
    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

/** The desktop's opener, quiet, with no signal blocked and none of the host's files open. */
[[noreturn]] void runOpener (char* const argv[])
{
    sigset_t none;
    ::sigemptyset (&none);
    ::sigprocmask (SIG_SETMASK, &none, nullptr);
    const auto devNull = ::open ("/dev/null", O_RDWR);
    for (const int stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        ::dup2 (devNull, stream);
   #ifdef SYS_close_range
    ::syscall (SYS_close_range, 3u, ~0u, 0u);
   #endif
    ::execvp (argv[0], argv);
    ::_exit (127);
}

/** Runs the opener, waits for it and writes one byte, its outcome, into the pipe. The host's own
    handler of ended children, copied by the fork, must not take the opener's status. */
[[noreturn]] void watch (char* const argv[], int report)
{
    ::signal (SIGCHLD, SIG_DFL);
    unsigned char outcome = notOpened;
    const auto opener = ::fork();
    if (opener == 0)
        runOpener (argv);
    if (opener > 0)
    {
        const auto status = waitFor (opener);
        if (status >= 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0)
            outcome = opened;
    }
    [[maybe_unused]] const auto written = ::write (report, &outcome, 1);
    ::_exit (0);
}

/** Starts the watcher through a go-between that ends at once and is reaped here, so that the watcher
    is no child of the host's; the end of the pipe to read its outcome from, or -1. */
int startWatcher (char* const argv[])
{
    int ends[2] = {};
    if (::pipe (ends) != 0)
        return -1;
    for (const int end : ends)
        ::fcntl (end, F_SETFD, FD_CLOEXEC);

    const auto goBetween = ::fork();
    if (goBetween == 0)
    {
        // A session of its own: the host's terminal and the signals to its group pass the watcher by.
        ::close (ends[0]);
        ::setsid();
        if (::fork() == 0)
            watch (argv, ends[1]);
        ::_exit (0);
    }
    ::close (ends[1]);
    if (goBetween < 0)
    {
        ::close (ends[0]);
        return -1;
    }
    waitFor (goBetween);
    ::fcntl (ends[0], F_SETFL, O_NONBLOCK);
    return ends[0];
}
#endif
} // namespace

DesktopOpener::~DesktopOpener()
{
    stopTimer();
   #if ! JUCE_WINDOWS
    for (const auto& p : pending)
        ::close (p.pipe);
   #endif
}

void DesktopOpener::open (const juce::String& target, std::function<void()> whenNotOpened)
{
   #if JUCE_WINDOWS
    // The shell opens it without a process of ours to wait for.
    if (! juce::Process::openDocument (target, {}))
        whenNotOpened();
   #else
    std::string program (desktopOpener), argument (target.toStdString());
    char* const argv[] = { program.data(), argument.data(), nullptr };
    const auto pipe = startWatcher (argv);
    if (pipe < 0)
    {
        whenNotOpened();
        return;
    }
    pending.push_back ({ pipe, std::move (whenNotOpened) });
    startTimer (pollMs);
   #endif
}

void DesktopOpener::timerCallback()
{
    std::vector<std::function<void()>> failed;
   #if ! JUCE_WINDOWS
    for (auto p = pending.begin(); p != pending.end();)
    {
        unsigned char outcome = notOpened;
        const auto got = ::read (p->pipe, &outcome, 1);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
        {
            ++p;
            continue;
        }
        // A watcher that ended without a word could not have opened anything.
        ::close (p->pipe);
        if (got != 1 || outcome != opened)
            failed.push_back (std::move (p->whenNotOpened));
        p = pending.erase (p);
    }
   #endif
    if (pending.empty())
        stopTimer();
    // Last, as a caller may open something else from here.
    for (auto& tell : failed)
        tell();
}

} // namespace quillmoor::hw
