/*
 * Holds the unit's twelve-detent dial laws as tables of engineering values, and converts between
 * dial positions and those values by straight-line interpolation between neighbouring detents.
 * valueAt scales a normalised 0..1 position onto dials 0..11 and passes it to valueAtDial. nvOf
 * inverts a law: it finds the segment that holds a value and returns that segment's normalised
 * position, for rising and falling tables alike.
 */
#include "HwCorvaneCompLaws.h"

namespace hwcorvanecomp::laws
{

const double threshold[12] = { 16, 14, 9, 5, 0, -5, -8, -11, -13, -15, -17, -18 };
const double attack[12] = { 0, 1, 5, 9, 13, 17, 21, 40, 70, 100, 140, 150 };
const double release[12] = { 5, 7, 12, 26, 50, 85, 150, 240, 380, 600, 930, 1200 };
const double slope[12] = { 1.0 / 6.0, 3.0 / 13.0, 0.375, 0.5, 9.0 / 14.0, 0.8, 0.9, 1.3, 2, 3, 4, 5 };
// Six detents of low tilt mirror six of high tilt: 20 log10 (1 + |g|) gives
// 6, 6, 4.5, 3, 2 and 1 dB towards either end.
const double tilt[12] = { -1.0, -0.9952623149688795, -0.6788040181225603, -0.4125375446227544,
                          -0.2589254117941673, -0.12201845430196334, 0.12201845430196334,
                          0.2589254117941673, 0.4125375446227544, 0.6788040181225603,
                          0.9952623149688795, 1.0 };
const double eqFreq[12] = { 26, 28, 36, 52, 90, 200, 260, 340, 450, 700, 1300, 2200 };

double valueAtDial (const double (&law)[12], double dial) noexcept
{
    const double pos = dial > 0.0 ? (dial < 11.0 ? dial : 11.0) : 0.0;
    const int i = static_cast<int> (pos);
    // j is capped at 10 so that law[j + 1] never reads past index 11. At dial 11, i is 11 and pos
    // - i is 0, so the result is exactly law[11].
    const int j = i < 10 ? i : 10;
    // For example, threshold at dial 5.5 gives i = 5 and -5 + 0.5 * (-8 - -5) = -6.5 dB.
    return law[i] + (pos - i) * (law[j + 1] - law[i]);
}

double valueAt (const double (&law)[12], double normalised) noexcept
{
    return valueAtDial (law, 11.0 * (normalised > 0.0 ? (normalised < 1.0 ? normalised : 1.0) : 0.0));
}

double nvOf (const double (&law)[12], double value) noexcept
{
    const bool rising = law[11] > law[0];

    if (rising ? value <= law[0] : value >= law[0])
        return 0.0;
    if (rising ? value >= law[11] : value <= law[11])
        return 1.0;

    for (int i = 0; i < 11; ++i)
    {
        const double a = law[i];
        const double b = law[i + 1];
        const bool inside = rising ? (a <= value && value <= b) : (b <= value && value <= a);
        if (inside)
        {
            // A flat segment gives fraction 0, which avoids dividing by zero. Inverting -6.5 dB on
            // threshold lands in segment 5 (-5 to -8) with fraction 0.5, so the result is 5.5 / 11
            // = 0.5.
            const double fraction = b != a ? (value - a) / (b - a) : 0.0;
            return (i + fraction) / 11.0;
        }
    }

    return 1.0;
}

} // namespace hwcorvanecomp::laws
