// The guard that the real-time tests rely on must see what it claims to see.

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

TEST (RealtimeGuard, SeesAllocationsFreesLocksAndBlockingCallsOnItsThreadOnly)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    std::mutex mutex;
    auto outside = std::make_unique<int> (1);
    std::thread other ([] { std::this_thread::sleep_for (std::chrono::microseconds (10)); });

    quillmoor::testing::RealtimeGuard guard;
    EXPECT_TRUE (guard.violations().none());

    auto inside = std::make_unique<int[]> (64);
    inside.reset();
    outside.reset();
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    other.join();                                               // waits: 1
    std::this_thread::sleep_for (std::chrono::microseconds (10));   // sleeps: 1
    std::this_thread::yield();                                  // yields: 1
    const int file = ::open ("/dev/null", O_WRONLY);            // opens: 1
    EXPECT_EQ (::write (file, "x", 1), 1);                      // writes: 1
    ::close (file);

    const auto v = guard.violations();
    EXPECT_EQ (v.allocations, 1u) << v.describe();
    EXPECT_EQ (v.frees, 2u) << v.describe();
    EXPECT_EQ (v.locks, 1u) << v.describe();
    EXPECT_EQ (v.blockingCalls, 5u) << v.describe();
}
