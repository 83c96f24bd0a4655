#pragma once

// Counts heap allocations, frees, locks and blocking system calls made by the
// current thread while a guard is alive, so a test can prove that an audio
// callback does none of them.

#include <cstddef>
#include <string>

namespace quillmoor::testing
{

/** What the guarded thread did while the guard was alive. */
struct RealtimeViolations
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
    std::size_t locks = 0;           ///< mutexes and reader/writer locks
    std::size_t blockingCalls = 0;   ///< sleeps, waits, yields, file and device i/o, raw system calls

    bool none() const noexcept { return allocations == 0 && frees == 0 && locks == 0 && blockingCalls == 0; }

    /** "2 allocations, 0 frees, 0 locks, 1 blocking calls", for failure messages. */
    std::string describe() const;
};

/** Watches the constructing thread until destroyed. */
class RealtimeGuard
{
public:
    /** False in sanitizer builds, whose runtime owns the allocator and the locks. */
    static bool canWatch() noexcept;

    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    /** What happened so far. */
    RealtimeViolations violations() const noexcept;
};

} // namespace quillmoor::testing

/** Skips a test that needs the guard where it cannot watch. */
#define QUILLMOOR_REQUIRE_REALTIME_GUARD()                                          \
    if (! quillmoor::testing::RealtimeGuard::canWatch())                            \
        GTEST_SKIP() << "a sanitizer build cannot watch allocations and locks"
