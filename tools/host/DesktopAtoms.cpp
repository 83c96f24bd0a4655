#include "DesktopAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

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

} // namespace quillmoor::host
