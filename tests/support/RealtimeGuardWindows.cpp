// The real-time guard on Windows: a program there cannot put its own
// functions in place of the C library's for the DLLs it loads, so the guard
// watches nothing and the tests that need it skip themselves.

#include "RealtimeGuard.h"

namespace quillmoor::testing
{

bool RealtimeGuard::sanitized() noexcept
{
    return false;
}

bool RealtimeGuard::platformWatches() noexcept
{
    return false;
}

std::string RealtimeGuard::installProblem()
{
    return "Windows lets no program interpose the C library's functions";
}

bool RealtimeGuard::canWatch() noexcept
{
    return false;
}

RealtimeGuard::RealtimeGuard() = default;

RealtimeGuard::~RealtimeGuard() = default;

RealtimeViolations RealtimeGuard::violations() const noexcept
{
    return {};
}

} // namespace quillmoor::testing
