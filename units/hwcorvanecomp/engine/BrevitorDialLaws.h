#pragma once

// The hardware's 12-detent dial legends in engineering units: what the panel
// prints at each detent. The engine's laws read them, and so do the product's
// port (which calibrates through them) and its parameter readings.

namespace qx::laws
{

/** Threshold in dB at each detent. */
inline constexpr double threshold[12] = { 16, 14, 9, 5, 0, -5, -8, -11, -13, -15, -17, -18 };
/** Attack time in ms at each detent. */
inline constexpr double attack[12] = { 0, 1, 5, 9, 13, 17, 21, 40, 70, 100, 140, 150 };
/** Release time in ms at each detent. */
inline constexpr double release[12] = { 5, 7, 12, 26, 50, 85, 150, 240, 380, 600, 930, 1200 };
/** Gain-reduction slope s = 1 - 1/ratio at each detent; s = 1 is a limit, s > 1 a negative ratio. */
inline constexpr double slope[12] = { 1.0 / 6.0, 3.0 / 13.0, 0.375, 0.5, 9.0 / 14.0, 0.8, 0.9, 1.3, 2, 3, 4, 5 };
/** Tilt amount -1..1 at each detent; 0 is flat. Six detents of low tilt mirror
    six of high tilt: 20 log10 (1 + |g|) gives 6, 6, 4.5, 3, 2 and 1 dB towards either end. */
inline constexpr double tilt[12] = { -1.0, -0.9952623149688795, -0.6788040181225603, -0.4125375446227544,
                                     -0.2589254117941673, -0.12201845430196334, 0.12201845430196334,
                                     0.2589254117941673, 0.4125375446227544, 0.6788040181225603,
                                     0.9952623149688795, 1.0 };
/** Tilt turnover frequency in Hz at each detent (x1 range). */
inline constexpr double eqFreq[12] = { 26, 28, 36, 52, 90, 200, 260, 340, 450, 700, 1300, 2200 };

/** The law's value at dial position 11 * v, interpolated between detents; v outside 0..1 or NaN is clamped. */
double valueAt (const double (&law)[12], double normalised) noexcept;

/** The law's value at a dial number 0..11. */
double valueAtDial (const double (&law)[12], double dial) noexcept;

/** The normalised dial position at which the law reaches a value; rising and falling laws alike. */
double nvOf (const double (&law)[12], double value) noexcept;

} // namespace qx::laws
