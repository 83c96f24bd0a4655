// The guard that the real-time tests rely on must see what it claims to see.

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

TEST (RealtimeGuard, SeesAllocationsFreesAndLocksOnItsThreadOnly)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    std::mutex mutex;
    auto outside = std::make_unique<int> (1);

    quillmoor::testing::RealtimeGuard guard;
    EXPECT_TRUE (guard.violations().none());

    auto inside = std::make_unique<int[]> (64);
    inside.reset();
    outside.reset();
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }

    const auto v = guard.violations();
    EXPECT_EQ (v.allocations, 1u);
    EXPECT_EQ (v.frees, 2u);
    EXPECT_EQ (v.locks, 1u);
}
