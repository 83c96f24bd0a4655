// The detector and gain computer: a model of the unit's detector circuit, run
// once per frame at the base rate. A capacitor holds the gain reduction in the
// log domain; it charges through the attack resistor towards the overshoot
// above threshold, discharges through the release current source, takes extra
// charge on sudden peaks through the Auto Fast path, and with Anti Log on
// draws a release current that grows as the reduction falls from its peak.

#include "BrevitorEngine.h"
#include "BrevitorFastMath.h"

#include <algorithm>
#include <cmath>

namespace qx
{

namespace
{
// The detector capacitor, 0.47 uF, as volts per ampere-second.
constexpr float inverseFarads = 2127659.5f;

constexpr float log2PerNeper = 1.442695f;

// The detector never hears less than -120 dBFS, so its logarithm never sees 0.
constexpr float quietestLevel = 1e-6f;

// Anti Log scales the release current by exp (1.54 (memory - charge) - 0.755):
// 0.47 times as strong at the peak, growing as the charge falls below it.
constexpr float antiLogPerLog2 = 1.54f;
constexpr float antiLogAtPeak = 0.755f;

// Guards for inputs far beyond full scale. Past 2^64 of release current one
// sample empties the capacitor at any rate, and the charging target stays
// finite; 126 log2 units (758 dB) is the deepest reduction a float gain holds.
constexpr float strongestReleaseExponent = 64.0f;
constexpr float fullestCharge = 126.0f;

// The values one frame of the detector reads, after their ramps have advanced.
struct CellInputs
{
    float thresholdLn, slope, attackOhms, attackCoef, fastEdge, fastGain, releaseLn, antiLog, autoFast;
    float secondsPerSample;
};

float releaseCurrentFor (float releaseLn, float antiLogBoost) noexcept
{
    return fastmath::exp2 (std::min ((antiLogBoost + releaseLn) * log2PerNeper, strongestReleaseExponent));
}

// One frame of one detector cell; returns its linear gain. Without Anti Log
// the release current is the same in every frame, and `steadyRelease` holds it.
template <bool antiLogActive>
float detectorCell (float level, float& charge, float& memory, const CellInputs& in, float steadyRelease) noexcept
{
    const float x = level > quietestLevel ? level : quietestLevel;

    const float releaseCurrent = antiLogActive
        ? releaseCurrentFor (in.releaseLn, in.antiLog * ((memory - charge) * antiLogPerLog2 - antiLogAtPeak))
        : steadyRelease;

    // The level above threshold in log2 units, scaled by the ratio's slope.
    const float overshoot = std::max (in.slope * (fastmath::ln (x) - in.thresholdLn) * log2PerNeper, 0.0f);

    // The release current discharges the capacitor at a steady rate in dB;
    // it also drops a voltage across the attack resistor, which lifts the
    // charging target so a steady overshoot settles where it should.
    const float drop = releaseCurrent * inverseFarads * in.secondsPerSample;
    const float charging = in.attackCoef * std::max (in.attackOhms * releaseCurrent + overshoot - charge, 0.0f) - drop;

    float next = charge + charging;
    if (charging > in.fastEdge)
        next += in.autoFast * in.fastGain * (charging - in.fastEdge);
    next = std::clamp (next, 0.0f, fullestCharge);

    memory = std::max (memory - 0.5f * drop, next);
    charge = next;
    return fastmath::exp2 (-charge);
}
} // namespace

// S arrives holding the external side chain (zeros without one) and leaves
// holding one linear gain per frame and channel; L holds the linked gain.
void BrevitorEngine::detector (int frames) noexcept
{
    constexpr int first = thresholdLn;
    constexpr int count = grFloor - thresholdLn + 1;
    float values[count];
    float steps[count];
    for (int i = 0; i < count; ++i)
    {
        values[i] = ramps[first + i].value;
        steps[i] = ramps[first + i].step;
    }
    const auto value = [&values] (Smoothed which) { return values[which - first]; };

    // Anti Log held off through the sub-block leaves a release current that
    // no frame changes: 0 * boost + releaseLn is releaseLn exactly.
    const bool antiLogActive = value (antiLog) != 0.0f || steps[antiLog - first] != 0.0f || steps[releaseLn - first] != 0.0f;
    const float steadyRelease = releaseCurrentFor (value (releaseLn), 0.0f);

    const float secondsPerSample = static_cast<float> (1.0 / sampleRate);
    const int linked = channels;
    float levels[cellLanes];
    float gains[cellLanes];
    float charges[cellLanes];
    float memories[cellLanes];
    std::copy (std::begin (detectors.charge), std::end (detectors.charge), charges);
    std::copy (std::begin (detectors.memory), std::end (detectors.memory), memories);
    float highPassStates[maxChannels];
    std::copy (std::begin (sideChainStates), std::end (sideChainStates), highPassStates);

    for (int m = 0; m < frames; ++m)
    {
        for (int i = 0; i < count; ++i)
            values[i] += steps[i];

        // The side chain is the input unless an external one is mixed in, then
        // the coupling high-pass, then the rectifier. The linked detector hears
        // half the sum of the channels.
        float sum = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = plane (X, ch)[m];
            const float heard = x + (plane (S, ch)[m] - x) * value (sideChainMix);
            levels[ch] = std::abs (sideChainFilter.process (heard, highPassStates[ch]));
            sum += levels[ch];
        }
        levels[linked] = channels == 1 ? levels[0] : 0.5f * sum;

        const CellInputs in { value (thresholdLn), value (slope), value (attackOhms), value (attackCoef),
                              value (fastEdge), value (fastGain), value (releaseLn), value (antiLog),
                              value (autoFast), secondsPerSample };
        for (int cell = 0; cell <= linked; ++cell)
            gains[cell] = antiLogActive ? detectorCell<true> (levels[cell], charges[cell], memories[cell], in, steadyRelease)
                                        : detectorCell<false> (levels[cell], charges[cell], memories[cell], in, steadyRelease);

        // Link blends each channel towards the linked gain; the GR limit then
        // holds every gain at or above its floor.
        for (int ch = 0; ch < channels; ++ch)
        {
            float g = gains[ch] + (gains[linked] - gains[ch]) * value (link);
            if (value (grFloor) >= g)
                g = value (grFloor);
            plane (S, ch)[m] = g;
        }
        L[static_cast<size_t> (m)] = gains[linked];
    }

    for (int i = 0; i < count; ++i)
        ramps[first + i].value = values[i];
    std::copy (std::begin (charges), std::end (charges), detectors.charge);
    std::copy (std::begin (memories), std::end (memories), detectors.memory);
    std::copy (std::begin (highPassStates), std::end (highPassStates), sideChainStates);
}

} // namespace qx
