#pragma once

// Lets plug-in editors open on a bare X server, such as the virtual display
// the tests run under.
//
// A desktop's window manager creates the WM_PROTOCOLS family of atoms. A bare
// server has none of them, and JUCE 7.0.5 sets window properties with those
// atoms without checking that they exist, which is a fatal X error in this
// process and in every JUCE plug-in it hosts.

namespace quillmoor::host
{

/** Creates the window-manager atoms when there is a display; does nothing on a desktop that has them. */
void provideWindowManagerAtoms();

} // namespace quillmoor::host
