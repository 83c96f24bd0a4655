#pragma once

// Measurements of what a unit does to test signals: its static transfer
// curve, its frequency response and a processed sine. Each one builds a
// private port from the unit's description and drives it in chunks, so the
// live audio is never touched and the curves show the unit's real DSP.

#include "HwUnitSpec.h"

#include <functional>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

/** What a measurement drives the unit with. */
enum class Measure
{
    transfer,   ///< 21 levels of a 1 kHz sine, -60 to 0 dB RMS: output level against input level
    response,   ///< an impulse: the gain at 241 frequencies from 20 Hz to 20 kHz
    sine        ///< a sine of about 1 kHz at -6 dBFS: two periods before and after, and its harmonics
};

/** One measurement to make: what, at which settings and rate. */
struct MeasureRequest
{
    Measure what = Measure::transfer;
    std::vector<float> values;       ///< every parameter's normalised value, in the unit's order
    double sampleRate = 48000.0;
    bool bypassed = false;           ///< the host bypasses the unit: the signal passes unchanged
    double settleSeconds = 0.0;      ///< silence a response measurement feeds first, so that ramps settle

    bool operator== (const MeasureRequest& other) const;
    bool operator!= (const MeasureRequest& other) const { return ! (*this == other); }
};

/** A measured curve: (x, y) points, rising in x. */
using ProbeCurve = std::vector<std::pair<float, float>>;

/** Two periods of a test sine before and after the unit, and its harmonics. */
struct SineCapture
{
    double sampleRate = 0.0;
    double frequency = 0.0;          ///< test frequency, Hz
    float amplitude = 0.0f;          ///< the test sine's peak
    std::vector<float> input;        ///< two periods of the test sine
    std::vector<float> output;       ///< the same two periods after the unit
    float harmonicsDb[10] {};        ///< harmonics 1..10 relative to the fundamental; -140 when absent
    float fundamentalDb = -140.0f;   ///< the fundamental's amplitude, dBFS
    float thdPercent = 0.0f;         ///< distortion of harmonics 2..10, percent
};

/** What a measurement found: the curve of a transfer or response measurement, the capture of a sine. */
struct MeasureResult
{
    ProbeCurve curve;
    SineCapture capture;
};

/** Measures a request on a private port of the unit. Returns an empty result
    as soon as shouldStop says so, or when the unit makes no port. */
MeasureResult measure (const UnitSpec& unit, const MeasureRequest& request, const std::function<bool()>& shouldStop);

/** Samples per period of the test sine at a rate: the rate / 1000 rounded, at least 8. */
int sinePeriodAt (double sampleRate) noexcept;

} // namespace quillmoor::hw
