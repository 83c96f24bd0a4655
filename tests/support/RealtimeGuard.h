#pragma once

// Counts heap allocations, frees, locks and blocking system calls made by the
// current thread while a guard is alive, so a test can prove that an audio
// callback does none of them.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmoor::testing
{

/** What the guarded thread did while the guard was alive. */
struct RealtimeViolations
{
    std::size_t allocations = 0;     ///< the C allocator, aligned allocation, operator new in every form, mmap
    std::size_t frees = 0;           ///< free and operator delete in every form
    std::size_t locks = 0;           ///< mutexes, reader/writer and spin locks, also tried or timed; semaphore try-waits
    std::size_t blockingCalls = 0;   ///< sleeps, waits, semaphores, yields, stdio, file and device i/o, raw system calls
    const char* seen[8] = {};        ///< the first distinct watched functions called, in order

    bool none() const noexcept { return allocations == 0 && frees == 0 && locks == 0 && blockingCalls == 0; }

    /** True when the watched function of that name was among the first eight called. */
    bool saw (std::string_view name) const noexcept;

    /** "2 allocations, 0 frees, 0 locks, 1 blocking calls, the first by malloc", for failure messages. */
    std::string describe() const;
};

/** Watches the constructing thread until destroyed. */
class RealtimeGuard
{
public:
    /** True in sanitizer builds, whose runtime owns the allocator and the locks, so the guard stays out. */
    static bool sanitized() noexcept;

    /** False where the platform lets no program interpose the C library's functions (Windows). */
    static bool platformWatches() noexcept;

    /** True when every watched function of this process is the guard's own and reaches the C library's. */
    static bool canWatch() noexcept;

    /** Why the guard could not install itself ("pthread_mutex_trylock is not interposed"); empty when it could. */
    static std::string installProblem();

    RealtimeGuard();
    ~RealtimeGuard();

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

    /** What happened so far. */
    RealtimeViolations violations() const noexcept;
};

} // namespace quillmoor::testing

/** Skips a test that needs the guard in a sanitizer build or on a platform it cannot watch, and fails it
    where the guard could not install itself. */
#define QUILLMOOR_REQUIRE_REALTIME_GUARD()                                                  \
    if (quillmoor::testing::RealtimeGuard::sanitized())                                     \
        GTEST_SKIP() << "a sanitizer build cannot watch allocations and locks";             \
    else if (! quillmoor::testing::RealtimeGuard::platformWatches())                        \
        GTEST_SKIP() << quillmoor::testing::RealtimeGuard::installProblem();                \
    else if (! quillmoor::testing::RealtimeGuard::canWatch())                               \
        FAIL() << "the real-time guard could not install itself: "                          \
               << quillmoor::testing::RealtimeGuard::installProblem()
