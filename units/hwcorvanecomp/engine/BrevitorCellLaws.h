#pragma once

// The detector cell's laws that hold no memory from frame to frame: the
// overshoot that drives the capacitor and the gain its charge gives. The
// engine runs them on whole vectors of frames, in every instruction set's
// build of its inner loops, so they are written for vectors of any width.

#include "BrevitorFastMath.h"

namespace qx::cell
{

/** log2 (x) = ln (x) * log2PerNeper. */
constexpr float log2PerNeper = 1.442695f;

/** The detector never hears less than -120 dBFS, so its logarithm never sees 0. */
constexpr float quietestLevel = 1e-6f;

/** The level above threshold in log2 units, scaled by the ratio's slope; never negative. */
template <typename FloatVector>
[[gnu::always_inline]] inline FloatVector overshoot (FloatVector level, FloatVector slope, FloatVector thresholdLn) noexcept
{
    const auto x = level > quietestLevel ? level : quietestLevel;
    const auto over = slope * (fastmath::ln (x) - thresholdLn) * log2PerNeper;
    return over < 0.0f ? 0.0f : over;
}

/** The linear gain of a charge in log2 units. */
template <typename FloatVector>
[[gnu::always_inline]] inline FloatVector gainOf (FloatVector charge) noexcept
{
    return fastmath::exp2 (-charge);
}

/** A channel's gain: its own, blended towards the linked gain by `link`
    (0 own, 1 linked), and held at or above the GR limit's `floor`. */
template <typename FloatVector>
[[gnu::always_inline]] inline FloatVector channelGain (FloatVector own, FloatVector linkedGain, FloatVector link,
                                                       FloatVector floor) noexcept
{
    const FloatVector blended = own + (linkedGain - own) * link;
    return floor >= blended ? floor : blended;
}

} // namespace qx::cell
