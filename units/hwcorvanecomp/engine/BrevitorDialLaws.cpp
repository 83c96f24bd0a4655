/*
 * Interpolates linearly between a law's twelve detents, and inverts that mapping back to a
 * normalised dial position.
 */
#include "BrevitorDialLaws.h"

namespace qx::laws
{

double valueAtDial (const double (&law)[12], double dial) noexcept
{
    // NaN fails both comparisons and lands on 0.
    const double pos = dial > 0.0 ? (dial < 11.0 ? dial : 11.0) : 0.0;
    const int i = static_cast<int> (pos);
    // j stops at 10 so that law[j + 1] stays in range; at dial 11, i is 11 and pos - i is 0,
    // giving law[11].
    const int j = i < 10 ? i : 10;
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
            // A flat segment yields its first detent. For threshold 2.5: i is 3 (5 down to 0),
            // fraction 0.5, result 3.5 / 11.
            const double fraction = b != a ? (value - a) / (b - a) : 0.0;
            return (i + fraction) / 11.0;
        }
    }

    return 1.0;
}

} // namespace qx::laws
