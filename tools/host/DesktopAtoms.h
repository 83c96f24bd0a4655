#pragma once

// Lets plug-in editors open on a bare X server, such as the virtual display
// the tests run under. On Windows (DesktopWindows.cpp) there is nothing to
// provide, and windows take turns through a named mutex instead of a lock file.
//
// A desktop's window manager creates the WM_PROTOCOLS family of atoms. A bare
// server has none of them, and JUCE 7.0.5 sets window properties with those
// atoms without checking that they exist, which is a fatal X error in this
// process and in every JUCE plug-in it hosts.

namespace quillmoor::host
{

/** Creates the window-manager atoms when there is a display; does nothing on a desktop that has them. */
void provideWindowManagerAtoms();

/** Holds the display for this process while it shows a window, waiting for any other holder.

    With no window manager, a window that appears takes the keyboard focus from
    whatever another program has open, and an open popup menu closes when its
    program loses the focus. Programs that open windows on the same display
    (the validator's editor check, screenshots, the window tests) take turns
    through a lock file named after the display. Does nothing without a display.
*/
class DisplayTurn
{
public:
    DisplayTurn();
    ~DisplayTurn();

    DisplayTurn (const DisplayTurn&) = delete;
    DisplayTurn& operator= (const DisplayTurn&) = delete;

private:
#ifdef _WIN32
    void* handle = nullptr;
#else
    int lockFile = -1;
#endif
};

} // namespace quillmoor::host
