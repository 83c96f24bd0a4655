#include "DesktopAtoms.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace quillmoor::host
{

void provideWindowManagerAtoms()
{
    // The connection stays open for the life of the process: an X server
    // resets, forgetting its atoms, when its last client leaves.
    static Display* const keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        XInternAtom (keeper, name, False);
    XFlush (keeper);
}

DisplayTurn::DisplayTurn()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;

    std::string path = "/tmp/quillmoor-display-";
    for (const char* c = display; *c != 0; ++c)
        path += (*c == '/' ? '_' : *c);
    path += ".lock";

    lockFile = open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFile >= 0)
        flock (lockFile, LOCK_EX);
}

DisplayTurn::~DisplayTurn()
{
    // Closing the file releases the lock; so does the process ending, however it ends.
    if (lockFile >= 0)
        close (lockFile);
}

} // namespace quillmoor::host
