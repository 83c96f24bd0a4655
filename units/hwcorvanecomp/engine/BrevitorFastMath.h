#pragma once

// The engine's fast approximations: a polynomial log2 and exp2 for the
// detector, and the inverse-square-root reciprocal of the saturator's rational
// tanh. They are not exact, and their errors are part of the unit's sound;
// the constants are the ones the unit was voiced with.
//
// Each is written once, for a float or a vector of floats alike: the scalar
// loops and every instruction set's build of the inner loops instantiate the
// same arithmetic, lane by lane. Always inlined, they never leave a copy built
// for one instruction set where another build could call it.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qx::fastmath
{

/** The integer lanes that go with a vector of floats of the same width. */
template <typename Floats>
struct LanesOf
{
    // GCC drops vector attributes on dependent alias declarations; typedef keeps them.
    typedef uint32_t Bits __attribute__ ((vector_size (sizeof (Floats))));
    typedef int32_t Int __attribute__ ((vector_size (sizeof (Floats))));
};

/** A single float is a vector of one lane. */
template <>
struct LanesOf<float>
{
    using Bits = uint32_t;
    using Int = int32_t;
};

/** The same bits seen as another type of the same size. */
template <typename To, typename From>
[[gnu::always_inline]] inline To bitCast (From x) noexcept
{
    static_assert (sizeof (To) == sizeof (From), "a reinterpretation keeps the size");
    To y;
    std::memcpy (&y, &x, sizeof y);
    return y;
}

/** Each lane's value converted to another lane type, as a static_cast converts one value. */
template <typename To, typename From>
[[gnu::always_inline]] inline To convert (From x) noexcept
{
    if constexpr (std::is_arithmetic_v<From>)
        return static_cast<To> (x);
    else
        return __builtin_convertvector (x, To);
}

/** A float in every lane. */
template <typename Floats>
[[gnu::always_inline]] inline Floats splat (float x) noexcept
{
    return Floats {} + x;
}

/** log2 from the float's biased exponent E and its mantissa m in [1, 2):
    (E - 128) + m (2 - m/3) - 2/3. The quadratic is 1 + log2 (m) to within 0.009. */
template <typename Floats>
[[gnu::always_inline]] inline Floats log2 (Floats x) noexcept
{
    using Lanes = LanesOf<Floats>;
    const auto bits = bitCast<typename Lanes::Bits> (x);
    const auto exponent = convert<Floats> (bitCast<typename Lanes::Int> ((bits >> 23u) & 0xffu) - 128);
    const auto m = bitCast<Floats> ((bits & 0x7fffffu) | 0x3f800000u);
    return exponent + m * (m * -0.33333334f + 2.0f) + -0.6666667f;
}

/** Natural log through the fast log2. */
template <typename Floats>
[[gnu::always_inline]] inline Floats ln (Floats x) noexcept
{
    return log2 (x) * 0.6931472f;
}

/** 2^t as 2^i times a cubic in the fraction f = t - i. The whole part i is
    the integer part of t, or of t - 0.99999994 below zero; in float that
    difference rounds, so a negative whole number t takes i = t - 1 and f = 1,
    where the cubic reads 1.98888 rather than 2. Valid for -126 <= t < 127. */
template <typename Floats>
[[gnu::always_inline]] inline Floats exp2 (Floats t) noexcept
{
    using Lanes = LanesOf<Floats>;
    const auto whole = convert<typename Lanes::Int> (t < 0.0f ? t - 0.99999994f : t);
    const Floats f = t - convert<Floats> (whole);
    const Floats cubic = ((0.05550411f * f + 0.2402265f) * f + 0.6931472f) * f + 1.0f;
    return bitCast<Floats> (bitCast<typename Lanes::Bits> (whole + 127) << 23u) * cubic;
}

/** 1/d for d > 0, as the inverse square root of d squared: the bit-pattern
    estimate 0x5F3759DF - (bits >> 1) and one Newton step. It reads up to
    about 0.18 % low. */
template <typename Floats>
[[gnu::always_inline]] inline Floats reciprocal (Floats d) noexcept
{
    using Lanes = LanesOf<Floats>;
    const Floats square = d * d;
    const auto r = bitCast<Floats> (0x5F3759DFu - (bitCast<typename Lanes::Bits> (square) >> 1u));
    return r * (1.5f - 0.5f * square * (r * r));
}

} // namespace qx::fastmath
