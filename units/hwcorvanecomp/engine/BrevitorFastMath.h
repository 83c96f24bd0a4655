#pragma once

// The engine's fast approximations: a polynomial log2 and exp2 for the
// detector, and the saturator's rational tanh with its inverse-square-root
// reciprocal. They are not exact, and their errors are part of the unit's
// sound; the constants are the ones the unit was voiced with.

#include <cstdint>
#include <cstring>

namespace qx::fastmath
{

/** The bit pattern of a float. */
inline uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

/** The float with a bit pattern. */
inline float floatOf (uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** log2 from the float's biased exponent E and its mantissa m in [1, 2):
    (E - 128) + m (2 - m/3) - 2/3. The quadratic is 1 + log2 (m) to within 0.009. */
inline float log2 (float x) noexcept
{
    const uint32_t bits = bitsOf (x);
    const auto exponent = static_cast<float> (static_cast<int> ((bits >> 23) & 0xffu) - 128);
    const float m = floatOf ((bits & 0x7fffffu) | 0x3f800000u);
    return exponent + m * (m * -0.33333334f + 2.0f) + -0.6666667f;
}

/** Natural log through the fast log2. */
inline float ln (float x) noexcept
{
    return log2 (x) * 0.6931472f;
}

/** 2^t as 2^i times a cubic in the fraction f = t - i. The whole part i is
    the integer part of t, or of t - 0.99999994 below zero; in float that
    difference rounds, so a negative whole number t takes i = t - 1 and f = 1,
    where the cubic reads 1.98888 rather than 2. Valid for -126 <= t < 127. */
inline float exp2 (float t) noexcept
{
    const int whole = static_cast<int> (t < 0.0f ? t - 0.99999994f : t);
    const float f = t - static_cast<float> (whole);
    const float cubic = ((0.05550411f * f + 0.2402265f) * f + 0.6931472f) * f + 1.0f;
    return floatOf (static_cast<uint32_t> (whole + 127) << 23) * cubic;
}

/** 1/d for d > 0, as the inverse square root of d squared: the bit-pattern
    estimate 0x5F3759DF - (bits >> 1) and one Newton step. It reads up to
    about 0.18 % low. */
inline float reciprocal (float d) noexcept
{
    const float square = d * d;
    const float r = floatOf (0x5F3759DFu - (bitsOf (square) >> 1));
    return r * (1.5f - 0.5f * square * (r * r));
}

/** The integer vectors that go with a vector of floats of the same width. */
template <typename FloatVector>
struct LanesOf
{
    // GCC drops vector attributes on dependent alias declarations; typedef keeps them.
    typedef uint32_t Bits __attribute__ ((vector_size (sizeof (FloatVector))));
    typedef int32_t Int __attribute__ ((vector_size (sizeof (FloatVector))));
};

// The vector forms below serve vectors of any width, and each instruction
// set's build of the engine's inner loops instantiates them for its own width.
// Always inlined, they never leave a copy built for one instruction set where
// another build could call it.

/** log2 on a vector of floats, the same arithmetic as the scalar log2 lane by lane. */
template <typename FloatVector>
[[gnu::always_inline]] inline FloatVector log2Lanes (FloatVector x) noexcept
{
    using Lanes = LanesOf<FloatVector>;
    const auto bits = reinterpret_cast<typename Lanes::Bits> (x);
    const auto exponent = __builtin_convertvector (reinterpret_cast<typename Lanes::Int> ((bits >> 23u) & 0xffu) - 128,
                                                   FloatVector);
    const auto m = reinterpret_cast<FloatVector> ((bits & 0x7fffffu) | 0x3f800000u);
    return exponent + m * (m * -0.33333334f + 2.0f) + -0.6666667f;
}

/** Natural log on a vector of floats through the fast log2. */
template <typename FloatVector>
[[gnu::always_inline]] inline FloatVector lnLanes (FloatVector x) noexcept
{
    return log2Lanes (x) * 0.6931472f;
}

/** exp2 on a vector of floats, the same arithmetic as the scalar exp2 lane by lane. */
template <typename FloatVector>
[[gnu::always_inline]] inline FloatVector exp2Lanes (FloatVector t) noexcept
{
    using Lanes = LanesOf<FloatVector>;
    const auto whole = __builtin_convertvector (t < 0.0f ? t - 0.99999994f : t, typename Lanes::Int);
    const FloatVector f = t - __builtin_convertvector (whole, FloatVector);
    const FloatVector cubic = ((0.05550411f * f + 0.2402265f) * f + 0.6931472f) * f + 1.0f;
    return reinterpret_cast<FloatVector> (reinterpret_cast<typename Lanes::Bits> (whole + 127) << 23u) * cubic;
}

} // namespace qx::fastmath
