#pragma once

// The engine's own dial laws: what each knob position means to the circuit
// model. Threshold, ratio slope, tilt, EQ frequency, attack and release share
// the port's tables (the times read in seconds); these are the ones only the
// engine reads, and the conversions from a dial reading to the circuit's
// quantities.

namespace qx::laws
{

/** The detector capacitor that holds the gain reduction, 0.47 uF. */
inline constexpr double detectorFarads = 4.7e-7;

/** Deepest gain the GR limit allows, in dB, at each detent. */
extern const double grLimitDb[12];
/** Make-up gain of the output stage in dB at each detent. */
extern const double gainDb[12];

/** The attack network's values for an attack time at a sample rate. */
struct AttackCircuit
{
    double ohms = 0.0;       ///< attack resistance R, charging the 0.47 uF detector capacitor
    double coef = 1.0;       ///< A1, the one-pole charge per sample
    double fastEdge = 0.0;   ///< A2, the per-sample charge above which Auto Fast adds more; infinite at R = 0
    double fastGain = 0.0;   ///< A3, Auto Fast's extra charge per unit above the edge
};

/** The attack network for an attack time in seconds. */
AttackCircuit attackCircuit (double seconds, double sampleRate) noexcept;

/** Natural log of the release current source for a release time in seconds. */
double releaseCurrentLn (double seconds) noexcept;

/** Natural log of the threshold amplitude for a dial reading in dB. */
double thresholdLn (double dialDb) noexcept;

/** The saturator's DC correction for a drive: the bias that the stage's
    curve produces at rest, as the unit's trim network removes it. */
double saturatorOffset (double drive) noexcept;

} // namespace qx::laws
