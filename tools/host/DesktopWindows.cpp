// The Windows side of DesktopAtoms.h. Windows has no window-manager atoms to
// provide, and its windows take turns on the one desktop through a named
// mutex of this user's session.

#include "DesktopAtoms.h"

#include <windows.h>

namespace quillmoor::host
{

void provideWindowManagerAtoms() {}

DisplayTurn::DisplayTurn()
{
    auto* mutex = ::CreateMutexW (nullptr, FALSE, L"Local\\quillmoor-display");
    if (mutex == nullptr)
        return;
    // An abandoned mutex (its holder ended without releasing it) is ours all the same.
    const auto waited = ::WaitForSingleObject (mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
    {
        ::CloseHandle (mutex);
        return;
    }
    handle = mutex;
}

DisplayTurn::~DisplayTurn()
{
    if (handle == nullptr)
        return;
    ::ReleaseMutex (handle);
    ::CloseHandle (handle);
}

} // namespace quillmoor::host
