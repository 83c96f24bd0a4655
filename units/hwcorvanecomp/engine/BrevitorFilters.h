#pragma once

// The engine's first-order filters: the detector's side-chain high-pass, the
// output stage's input low-pass and the tilt equaliser's all-pass, each a
// bilinear-style match of an analog prototype at the engine's rate.

namespace qx
{

/** A first-order section as the engine runs it, per sample:
    w = x - a z;  y = c0 w + c1 (a w + z);  z = w. */
struct FirstOrderSection
{
    float c0 = 1.0f;
    float c1 = 0.0f;
    float a = 0.0f;

    /** One sample through the section, with its state z. */
    float process (float x, float& z) const noexcept
    {
        const float w = x - a * z;
        const float y = c0 * w + c1 * (a * w + z);
        z = w;
        return y;
    }
};

/** A first-order design in double, with the figures it was matched from. */
struct FirstOrderDesign
{
    double rho = 1.0;   ///< the analog prototype's gain at the Nyquist frequency
    double K = 1.0;     ///< the prewarped pole term; the pole sits at z = -a = (1 - K)/(1 + K)
    double a = 0.0;
    double c0 = 1.0;
    double c1 = 0.0;

    /** The coefficients as the engine stores them. */
    FirstOrderSection section() const noexcept;
};

/** The detector's side-chain high-pass: the unit's 1.836 ms coupling network
    (a corner of 86.69 Hz), matched in magnitude. */
FirstOrderDesign designSideChainHighPass (double sampleRate) noexcept;

/** The output stage's input low-pass: the unit's 33 kHz input pole, matched at
    DC and at the Nyquist frequency. */
FirstOrderDesign designInputLowPass (double sampleRate) noexcept;

/** The tilt equaliser's first-order all-pass coefficient for a turnover fc at
    the oversampled rate Fs; fc is held to 0.49875 Fs so the all-pass stays stable. */
double tiltAllPassCoefficient (double turnoverHz, double oversampledRate) noexcept;

} // namespace qx
