#pragma once

// The engine's per-frame loops take their channel count as a compile-time
// constant: the loops over channels then unroll, and each channel's filter and
// detector states stay in registers from one frame to the next instead of
// going through memory, which would lengthen every recursion.

#include "BrevitorEngine.h"

#include <cstddef>
#include <type_traits>

namespace qx
{

/** A channel count known to the compiler. */
template <int Count>
using ChannelCount = std::integral_constant<int, Count>;

/** An array bound from a channel count, such as one slot per channel. */
template <int Count>
constexpr std::size_t slots = static_cast<std::size_t> (Count);

/** Calls fn (ChannelCount<channels>{}) for a channel count of 1 to maxChannels. */
template <typename Fn>
void withChannelCount (int channels, Fn&& fn)
{
    static_assert (BrevitorEngine::maxChannels == 8, "one case per channel count");

    switch (channels)
    {
        case 1:  fn (ChannelCount<1> {}); break;
        case 2:  fn (ChannelCount<2> {}); break;
        case 3:  fn (ChannelCount<3> {}); break;
        case 4:  fn (ChannelCount<4> {}); break;
        case 5:  fn (ChannelCount<5> {}); break;
        case 6:  fn (ChannelCount<6> {}); break;
        case 7:  fn (ChannelCount<7> {}); break;
        default: fn (ChannelCount<8> {}); break;
    }
}

} // namespace qx
