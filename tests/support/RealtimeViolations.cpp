// What a guard saw, told for failure messages; the same on every platform.

#include "RealtimeGuard.h"

namespace quillmoor::testing
{

std::string RealtimeViolations::describe() const
{
    return std::to_string (allocations) + " allocations, " + std::to_string (frees) + " frees, "
           + std::to_string (locks) + " locks, " + std::to_string (blockingCalls) + " blocking calls"
           + (seen[0] != nullptr ? std::string (", the first by ") + seen[0] : std::string());
}

bool RealtimeViolations::saw (std::string_view name) const noexcept
{
    for (const char* s : seen)
        if (s != nullptr && name == s)
            return true;
    return false;
}

} // namespace quillmoor::testing
