#include "HwParamSpec.h"

#include <cmath>
#include <cstdio>

namespace quillmoor::hw
{

namespace
{
// Rounds half away from zero at the given decimals. The constant is the
// largest double below 0.5, so values that are a hair under a half (as most
// float readings are) do not round up by accident.
double roundAt (double x, int decimals)
{
    const double scale = std::pow (10.0, std::max (decimals, 0));
    const double scaled = x * scale;
    const double half = std::copysign (0.49999999999999994, scaled);
    const double r = std::trunc (scaled + half) / scale;
    return r == 0.0 ? 0.0 : r;
}

juce::String printNumber (double x, int decimals)
{
    const double r = roundAt (x, decimals);
    char text[64];
    if (decimals <= 0)
        std::snprintf (text, sizeof (text), "%.0f", r);
    else
        std::snprintf (text, sizeof (text), "%.*f", decimals, r);
    return juce::String (text);
}

juce::String withUnit (const juce::String& number, const juce::String& unit)
{
    if (unit.isEmpty())
        return number;
    if (unit.startsWithChar (':'))
        return number + unit;
    return number + " " + unit;
}

// A reading prints with fewer decimals the larger it is.
int readingDecimals (double reading)
{
    const double magnitude = std::abs (reading);
    if (magnitude >= 10.0) return 0;
    if (magnitude >= 1.0)  return 1;
    if (magnitude >= 0.1)  return 2;
    return 3;
}

// The segment of a point table that holds x: the index of the first point from
// the second on whose key is at or above x, or the last point past the end.
template <typename Points, typename Key>
size_t upperPointOf (const Points& points, Key x)
{
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].first >= x)
            return i;
    return points.size() - 1;
}

double nominalReading (const ParamSpec& spec, double x)
{
    const auto& points = spec.nominal;
    const size_t upper = upperPointOf (points, x);

    const auto [v0, n0] = points[upper - 1];
    const auto [v1, n1] = points[upper];
    const double f = v1 != v0 ? (x - v0) / (v1 - v0) : 0.0;

    if (! spec.nominalLog)
        return n0 + f * (n1 - n0);

    const double l0 = std::log10 (std::max (n0, 1e-12));
    const double l1 = std::log10 (std::max (n1, 1e-12));
    return std::pow (10.0, l0 + f * (l1 - l0));
}
} // namespace

float ParamSpec::lawForward (float position) const noexcept
{
    const float p = juce::jlimit (0.0f, 1.0f, position);

    if (! hasExplicitLaw())
        return min + (max - min) * std::pow (p, 1.0f / skew);

    const size_t upper = upperPointOf (law, p);
    const auto [x0, y0] = law[upper - 1];
    const auto [x1, y1] = law[upper];
    const float f = x1 > x0 ? juce::jlimit (0.0f, 1.0f, (p - x0) / (x1 - x0)) : 0.0f;
    return y0 + (y1 - y0) * f;
}

float ParamSpec::lawInverse (float value) const noexcept
{
    if (! hasExplicitLaw())
    {
        if (min >= max)
            return 0.0f;
        return std::pow (juce::jlimit (0.0f, 1.0f, (value - min) / (max - min)), skew);
    }

    const bool rising = law.back().second >= law.front().second;
    const auto beyond = [rising, value] (float y) { return rising ? value > y : value < y; };

    if (! beyond (law.front().second))
        return law.front().first;

    for (size_t i = 1; i < law.size(); ++i)
    {
        if (! beyond (law[i].second))
        {
            const auto [xa, ya] = law[i - 1];
            const auto [xb, yb] = law[i];
            const float f = yb != ya ? (value - ya) / (yb - ya) : 0.0f;
            return xa + (xb - xa) * f;
        }
    }

    return law.back().first;
}

juce::NormalisableRange<float> ParamSpec::makeRange() const
{
    if (! hasExplicitLaw())
        return { min, max, interval, skew, false };

    const float first = law.front().second;
    const float last = law.back().second;
    const float low = std::min (first, last);
    const float high = std::max (first, last);
    const ParamSpec self = *this;

    return { low, high,
             [self] (float, float, float p) { return self.lawForward (p); },
             [self] (float, float, float v) { return self.lawInverse (v); },
             [low, high] (float, float, float v) { return juce::jlimit (low, high, v); } };
}

juce::String formatValue (const ParamSpec& spec, float value)
{
    if (spec.kind == ParamKind::toggle)
        return value >= 0.5f ? "On" : "Off";

    if (spec.kind == ParamKind::choice)
    {
        if (spec.choices.isEmpty())
            return {};
        const double last = spec.choices.size() - 1;
        const double rounded = roundAt (value, 0);
        const double index = std::isnan (rounded) ? 0.0 : juce::jlimit (0.0, last, rounded);
        return spec.choices[static_cast<int> (index)];
    }

    if (spec.minText.isNotEmpty() && value <= spec.min)
        return spec.minText;

    const auto dialText = withUnit (printNumber (value, spec.decimals), spec.unit);

    if (spec.nominal.size() < 2)
        return dialText;

    const double reading = nominalReading (spec, value);

    if (spec.nominalOnly)
        return withUnit (printNumber (reading, spec.decimals), spec.nominalUnit);

    return printNumber (reading, readingDecimals (reading)) + " " + spec.nominalUnit
           + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + dialText;
}

// As the processor's parameters hold them: a float parameter's default snapped
// into its range and normalised through its law, a choice's index over the
// last index, a toggle's on or off. A kind with no host parameter reads 0.
float normalisedDefault (const ParamSpec& spec)
{
    switch (spec.kind)
    {
        case ParamKind::continuous:
        {
            const auto range = spec.makeRange();
            return range.convertTo0to1 (range.snapToLegalValue (spec.defaultValue));
        }
        case ParamKind::choice:
        {
            const int last = spec.choices.size() - 1;
            if (last <= 0)
                return 0.0f;
            const int index = juce::jlimit (0, last, static_cast<int> (spec.defaultValue));
            return static_cast<float> (index) / static_cast<float> (last);
        }
        case ParamKind::toggle:
            return spec.defaultValue >= 0.5f ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

// As a host parameter converts: snapped to a legal value of its range first,
// so a choice takes the nearest index and a toggle the nearer of off and on.
float normalisedValue (const ParamSpec& spec, float value)
{
    switch (spec.kind)
    {
        case ParamKind::continuous:
        {
            const auto range = spec.makeRange();
            return range.convertTo0to1 (range.snapToLegalValue (value));
        }
        case ParamKind::choice:
        {
            const int last = spec.choices.size() - 1;
            if (last <= 0)
                return 0.0f;
            const int index = juce::roundToInt (juce::jlimit (0.0f, static_cast<float> (last), value));
            return static_cast<float> (index) / static_cast<float> (last);
        }
        case ParamKind::toggle:
        {
            const juce::NormalisableRange<float> range (0.0f, 1.0f, 1.0f);
            return range.convertTo0to1 (range.snapToLegalValue (value));
        }
        default:
            return 0.0f;
    }
}

std::vector<float> normalisedDefaults (const std::vector<ParamSpec>& specs)
{
    std::vector<float> values;
    values.reserve (specs.size());
    for (const auto& spec : specs)
        values.push_back (normalisedDefault (spec));
    return values;
}

} // namespace quillmoor::hw
