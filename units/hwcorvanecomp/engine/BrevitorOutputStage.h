#pragma once

// The output stage's per-sample laws: the saturating gain stage and the tilt
// equaliser, both run at the oversampled rate.

#include "BrevitorFastMath.h"

namespace qx::outputstage
{

/** Gain of the stage's input divider. */
constexpr float inputScale = 0.53379613f;
/** The stage's bias: it sits off centre, which makes its curve asymmetric and adds even harmonics. */
constexpr float inputBias = 0.0042942055f;
/** Output level of the stage's rails, 1.87 times full scale. */
constexpr float outputScale = 1.8715274f;

/** Samples through the saturating gain stage, one float or a vector of them:
    the biased, driven input through a rational tanh b (b^2 + 27) / (9 b^2 + 27)
    that reaches +-1 at b = +-3 and stays there, scaled to the rails, less the
    DC correction. The ramped loop and every build of the inner loops run this
    one definition. */
template <typename Samples>
[[gnu::always_inline]] inline Samples saturator (Samples x, float drive, float offset) noexcept
{
    const Samples b = (x * inputScale + inputBias) * drive;
    const Samples b2 = b * b;
    const Samples curve = b * (b2 + 27.0f) * fastmath::reciprocal (9.0f * b2 + 27.0f);
    const Samples rail = b < 0.0f ? fastmath::splat<Samples> (-1.0f) : fastmath::splat<Samples> (1.0f);
    const Samples y = b2 > 9.0f ? rail : curve;
    return y * outputScale - offset;
}

/** One sample through the tilt equaliser: a first-order all-pass with
    coefficient a and state z, subtracted g times from its input. The response
    1 - g (a + 1/z) / (1 + a/z) is 1 - g at DC and 1 + g at the Nyquist frequency. */
inline float tilt (float x, float a, float g, float& z) noexcept
{
    const float allPass = a * x + z;
    z = x - a * allPass;
    return x - g * allPass;
}

} // namespace qx::outputstage
