#include "BrevitorFilters.h"

#include <algorithm>
#include <cmath>

namespace qx
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// The side chain's coupling network: C R = 1.836 ms, so w0^2 = 1 / (1.836 ms)^2.
constexpr double sideChainCornerSquared = 296657.0312462917;

// The input stage's pole, 2 pi 33 kHz.
constexpr double inputPoleRadians = 207345.11513692635;
constexpr double inputPoleHz = 33000.0;

// The all-pass turnover stays just under the oversampled Nyquist frequency.
constexpr double highestTurnover = 0.49875;

FirstOrderDesign fromPole (double rho, double K, double c1) noexcept
{
    FirstOrderDesign d;
    d.rho = rho;
    d.K = K;
    d.a = (K - 1.0) / (K + 1.0);
    d.c1 = c1;
    return d;
}
} // namespace

FirstOrderSection FirstOrderDesign::section() const noexcept
{
    return { static_cast<float> (c0), static_cast<float> (c1), static_cast<float> (a) };
}

// The prototype s / (s + w0), matched in magnitude: rho is its gain at the
// Nyquist frequency, and K places the digital pole so that the responses agree
// from 20 Hz up. Transfer function (rho / (1 + K)) (1 - 1/z) / (1 + a/z).
FirstOrderDesign designSideChainHighPass (double sampleRate) noexcept
{
    const double f = sampleRate;
    const double rho = pi * f / std::sqrt (pi * pi * f * f + sideChainCornerSquared);
    const double g = 0.7071067811865476 * rho * rho;
    const double h = 0.5000000000000001 * rho * rho * rho * rho;
    const double K = std::sqrt (rho * rho - h) * std::tan ((0.5 / f) * std::sqrt (sideChainCornerSquared / (1.0 - h)) * g) / g;

    auto d = fromPole (rho, K, -rho / (1.0 + K));
    d.c0 = rho / (1.0 + K) - d.a * d.c1;
    return d;
}

// The prototype w / (s + w), with gain 1 at DC and rho at the Nyquist
// frequency. Where the pole lies close to Nyquist, r stops at 1/sqrt 2 and the
// response passes -3 dB exactly at 33 kHz instead.
FirstOrderDesign designInputLowPass (double sampleRate) noexcept
{
    const double f = sampleRate;
    const double ratio = f / inputPoleHz;
    const double rho = std::min (2.0 / std::sqrt (4.0 + ratio * ratio), 0.999999);
    const double r = std::max (std::sqrt (rho), 0.7071067811865476);
    const double q = 1.0 - r * r;
    const double T = std::tan ((0.5 / f) * std::sqrt (q) * inputPoleRadians / r);
    const double K = std::sqrt ((r * r - rho * rho) * q) * T / q;

    auto d = fromPole (rho, K, (K - rho) / (1.0 + K));
    d.c0 = (rho + K) / (1.0 + K) - d.a * d.c1;
    return d;
}

double tiltAllPassCoefficient (double turnoverHz, double oversampledRate) noexcept
{
    const double fc = std::min (turnoverHz, highestTurnover * oversampledRate);
    const double w = 2.0 * pi * fc;
    const double K = w / std::tan (pi * fc / oversampledRate);
    return (w - K) / (w + K);
}

} // namespace qx
