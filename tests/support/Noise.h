#pragma once

// A repeatable white noise for tests that compare what comes out of a unit
// with what went in.

#include <vector>

namespace quillmoor::testing
{

/** n samples of uniform noise in [-0.5, 0.5), the same for the same seed. */
inline std::vector<float> noise (int n, unsigned seed)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (auto& s : x)
    {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float> (static_cast<int> (seed >> 8) - (1 << 23)) / static_cast<float> (1 << 24);
    }
    return x;
}

} // namespace quillmoor::testing
