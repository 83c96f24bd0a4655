#pragma once

// The unit's 12-detent dial laws in engineering units, shared by the port
// (which calibrates through them) and the parameter readings.

namespace hwcorvanecomp::laws
{

/** Threshold in dB at each detent. */
extern const double threshold[12];
/** Attack time in ms at each detent. */
extern const double attack[12];
/** Release time in ms at each detent. */
extern const double release[12];
/** Gain-reduction slope s = 1 - 1/ratio at each detent; s = 1 is a limit, s > 1 a negative ratio. */
extern const double slope[12];
/** Tilt amount -1..1 at each detent; 0 is flat. */
extern const double tilt[12];
/** Tilt turnover frequency in Hz at each detent (x1 range). */
extern const double eqFreq[12];

/** The law's value at dial position 11 * v, interpolated between detents; v outside 0..1 or NaN is clamped. */
double valueAt (const double (&law)[12], double normalised) noexcept;

/** The law's value at a dial number 0..11. */
double valueAtDial (const double (&law)[12], double dial) noexcept;

/** The normalised dial position at which the law reaches a value; rising and falling laws alike. */
double nvOf (const double (&law)[12], double value) noexcept;

} // namespace hwcorvanecomp::laws
