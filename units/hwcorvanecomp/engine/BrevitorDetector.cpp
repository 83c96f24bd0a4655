// The detector and gain computer: a model of the unit's detector circuit, run
// once per frame at the base rate. A capacitor holds the gain reduction in the
// log domain; it charges through the attack resistor towards the overshoot
// above threshold, discharges through the release current source, takes extra
// charge on sudden peaks through the Auto Fast path, and with Anti Log on
// draws a release current that grows as the reduction falls from its peak.

#include "BrevitorEngine.h"
#include "BrevitorCellLaws.h"
#include "BrevitorChannels.h"
#include "BrevitorFastMath.h"
#include "BrevitorKernels.h"
#include "BrevitorLaws.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qx
{

namespace
{
// The detector capacitor as volts per ampere-second.
constexpr auto inverseFarads = static_cast<float> (1.0 / laws::detectorFarads);

// Anti Log scales the release current by exp (1.54 (memory - charge) - 0.755):
// 0.47 times as strong at the peak, growing as the charge falls below it.
constexpr float antiLogPerLog2 = 1.54f;
constexpr float antiLogAtPeak = 0.755f;

// Guards for inputs far beyond full scale. Past 2^64 of release current one
// sample empties the capacitor at any rate, and the charging target stays
// finite; 126 log2 units (758 dB) is the deepest reduction a float gain holds.
constexpr float strongestReleaseExponent = 64.0f;
constexpr float fullestCharge = 126.0f;

// The values one frame of a detector cell reads, after their ramps have advanced.
struct CellInputs
{
    float attackOhms, attackCoef, fastEdge, fastGain, releaseLn, antiLog, autoFast;
    float secondsPerSample;
};

float releaseCurrentFor (float releaseLn, float antiLogBoost) noexcept
{
    return fastmath::exp2 (std::min ((antiLogBoost + releaseLn) * cell::log2PerNeper, strongestReleaseExponent));
}

// One frame of one cell's capacitor, driven by the frame's overshoot. Without
// Anti Log the release current is the same in every frame, and
// `steadyRelease` holds it. Inlined into the frame, the cell keeps its charge
// in a register and the cells of one frame run side by side.
template <bool antiLogActive>
[[gnu::always_inline]] inline void chargeCell (float overshoot, float& charge, float& memory, const CellInputs& in, float steadyRelease) noexcept
{
    const float releaseCurrent = antiLogActive
        ? releaseCurrentFor (in.releaseLn, in.antiLog * ((memory - charge) * antiLogPerLog2 - antiLogAtPeak))
        : steadyRelease;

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
}

// The same frame of a cell whose release current holds through the
// sub-block, with the same arithmetic in the same order, laid out so that one
// frame leans on the last through four steps and a selection rather than a
// branch and a clamp at each end. The charge's rounding cannot be moved: at
// slow attacks a frame's change is far below the charge's last place, so
// any other order would settle the charge elsewhere. The charging target
// u = R I + overshoot is known before the frame; below it the charge moves by
// A1 (u - q) - drop, at or above it by -drop. Held at 126 log2 units, the
// target keeps the charge there without a second clamp.
template <bool autoFastActive>
[[gnu::always_inline]] inline void chargeCellSteady (float overshoot, float& charge, float& memory, const CellInputs& in,
                                                     float releaseCurrent) noexcept
{
    const float drop = releaseCurrent * inverseFarads * in.secondsPerSample;
    const float target = std::min (in.attackOhms * releaseCurrent + overshoot, fullestCharge);

    const float q = charge;
    const float charging = q < target ? in.attackCoef * (target - q) - drop : -drop;
    float next = q + charging;
    if constexpr (autoFastActive)
    {
        const float extra = in.autoFast * in.fastGain * (charging - in.fastEdge);
        next = std::min (charging > in.fastEdge ? next + extra : next, fullestCharge);
    }
    next = std::max (next, 0.0f);

    memory = std::max (memory - 0.5f * drop, next);
    charge = next;
}

constexpr int firstDetectorRamp = BrevitorEngine::thresholdLn;
constexpr int detectorRampCount = BrevitorEngine::grFloor - BrevitorEngine::thresholdLn + 1;

// The detector's ramps through one sub-block, all advanced once per frame.
struct DetectorRamps
{
    float values[detectorRampCount];
    float steps[detectorRampCount];

    void advance() noexcept
    {
        for (int i = 0; i < detectorRampCount; ++i)
            values[i] += steps[i];
    }

    bool isSteady() const noexcept
    {
        for (int i = 0; i < detectorRampCount; ++i)
            if (steps[i] != 0.0f)
                return false;
        return true;
    }

    float operator[] (BrevitorEngine::Smoothed which) const noexcept { return values[which - firstDetectorRamp]; }
    bool isMoving (BrevitorEngine::Smoothed which) const noexcept { return steps[which - firstDetectorRamp] != 0.0f; }
};

// Calls body (m) for every frame, with `ramp` as it stands after its step for
// frame m. Steady ramps take the same values in every frame once they have
// made their first step (which turns -0 into +0 and changes nothing else), so
// the loop can treat them as constants and run on whole vectors.
template <typename Body>
[[gnu::always_inline]] inline void forEachFrame (int frames, DetectorRamps& ramp, Body&& body)
{
    if (frames <= 0)
        return;

    if (ramp.isSteady())
    {
        ramp.advance();
        for (int m = 0; m < frames; ++m)
            body (m);
        return;
    }

    for (int m = 0; m < frames; ++m)
    {
        ramp.advance();
        body (m);
    }
}

// The cells' capacitor states, the linked cell last.
template <int Channels>
struct CellMemory
{
    float charge[slots<Channels + 1>];
    float memory[slots<Channels + 1>];
};

// One ramp's values over the sub-block's frames, each after its step, as the
// frame-by-frame loops see them; `frames` is a whole number of vectors.
void rampFrames (const DetectorRamps& start, BrevitorEngine::Smoothed which, int frames, float* out) noexcept
{
    auto ramp = start;
    forEachFrame (frames, ramp, [&] (int m) { out[m] = ramp[which]; });
}

// Two detector ramps frame by frame, side by side in the scratch, over the
// frames rounded up to whole runs: every build's vectors fit a run, and the
// planes and the scratch are padded for it.
struct RampPlanes
{
    float* first;
    float* second;
};

RampPlanes rampPlanes (const DetectorRamps& start, BrevitorEngine::Smoothed first, BrevitorEngine::Smoothed second,
                       int frames, float* scratch) noexcept
{
    const int count = (frames + kernels::planeRun - 1) / kernels::planeRun * kernels::planeRun;
    rampFrames (start, first, count, scratch);
    rampFrames (start, second, count, scratch + count);
    return { scratch, scratch + count };
}

// Each cell's level becomes its overshoot, on whole vectors of frames.
void overshoots (const kernels::KernelSet& simd, int frames, int cellCount, const DetectorRamps& start,
                 float* const* cells, float* scratch) noexcept
{
    const auto ramp = rampPlanes (start, BrevitorEngine::slope, BrevitorEngine::thresholdLn, frames, scratch);
    simd.overshoots (cells, cellCount, ramp.first, ramp.second, frames);
}

// How one sub-block's charge recursion runs: the plain cell as written, with
// the release current worked out every frame where Anti Log or a moving
// release needs it; or the rearranged cell, with or without Auto Fast.
enum class CellForm
{
    plain,
    plainWithAntiLog,
    steady,
    steadyWithAutoFast
};

// The charge recursion of every cell, frame by frame. cells[cell] arrives
// holding the overshoot and leaves holding the charge.
template <int Channels, CellForm form>
void charges (int frames, DetectorRamps& ramp, float* const* cells, CellMemory<Channels>& state,
              float secondsPerSample, float steadyRelease) noexcept
{
    forEachFrame (frames, ramp, [&] (int m)
    {
        const CellInputs in { ramp[BrevitorEngine::attackOhms], ramp[BrevitorEngine::attackCoef],
                              ramp[BrevitorEngine::fastEdge], ramp[BrevitorEngine::fastGain],
                              ramp[BrevitorEngine::releaseLn], ramp[BrevitorEngine::antiLog],
                              ramp[BrevitorEngine::autoFast], secondsPerSample };
#pragma GCC unroll 9
        for (int cell = 0; cell <= Channels; ++cell)
        {
            if constexpr (form == CellForm::plain || form == CellForm::plainWithAntiLog)
                chargeCell<form == CellForm::plainWithAntiLog> (cells[cell][m], state.charge[cell], state.memory[cell], in, steadyRelease);
            else
                chargeCellSteady<form == CellForm::steadyWithAutoFast> (cells[cell][m], state.charge[cell], state.memory[cell], in, steadyRelease);
            cells[cell][m] = state.charge[cell];
        }
    });
}

// Each cell's charge in log2 units becomes its linear gain. Link then blends
// each channel towards the linked gain, and the GR limit holds every gain at
// or above its floor.
void gainsFromCharges (const kernels::KernelSet& simd, int frames, int channels, const DetectorRamps& start,
                       float* const* cells, float* scratch) noexcept
{
    const auto ramp = rampPlanes (start, BrevitorEngine::link, BrevitorEngine::grFloor, frames, scratch);
    simd.gains (cells, channels, ramp.first, ramp.second, frames);
}
} // namespace

// The detector runs in passes over the sub-block. Only the capacitor's charge
// is a recursion; the overshoot before it and the gains after it are computed
// on whole vectors of frames.
//
// S and L arrive holding each cell's level (filterInputs) and leave holding
// one linear gain per frame and channel, and the linked gain. In between they
// hold each cell's overshoot and then its charge.
void BrevitorEngine::detect (int frames) noexcept
{
    withChannelCount (channels, [this, frames] (auto count) { detectFor<decltype (count)::value> (frames); });
}

template <int Channels>
void BrevitorEngine::detectFor (int frames) noexcept
{
    DetectorRamps start;
    for (int i = 0; i < detectorRampCount; ++i)
    {
        start.values[i] = ramps[firstDetectorRamp + i].value;
        start.steps[i] = ramps[firstDetectorRamp + i].step;
    }

    float* cells[slots<Channels + 1>];
    for (int ch = 0; ch < Channels; ++ch)
        cells[ch] = plane (S, ch);
    cells[Channels] = L.data();

    overshoots (*simd, frames, Channels + 1, start, cells, rampWork.data());

    // Anti Log held off through the sub-block leaves a release current that
    // no frame changes: 0 * boost + releaseLn is releaseLn exactly. Auto Fast
    // held off adds nothing.
    const bool antiLogActive = start[antiLog] != 0.0f || start.isMoving (antiLog) || start.isMoving (releaseLn);
    const bool autoFastActive = start[autoFast] != 0.0f || start.isMoving (autoFast);
    const float steadyRelease = releaseCurrentFor (start[releaseLn], 0.0f);
    const float secondsPerSample = static_cast<float> (1.0 / sampleRate);

    CellMemory<Channels> state;
    std::copy_n (detectors.charge, Channels + 1, state.charge);
    std::copy_n (detectors.memory, Channels + 1, state.memory);

    auto ramp = start;
    const auto run = [&] (auto form) { charges<Channels, decltype (form)::value> (frames, ramp, cells, state, secondsPerSample, steadyRelease); };
    if (antiLogActive)
        run (std::integral_constant<CellForm, CellForm::plainWithAntiLog> {});
    else if (simd->serialOrder)
        run (std::integral_constant<CellForm, CellForm::plain> {});
    else if (autoFastActive)
        run (std::integral_constant<CellForm, CellForm::steadyWithAutoFast> {});
    else
        run (std::integral_constant<CellForm, CellForm::steady> {});

    gainsFromCharges (*simd, frames, Channels, start, cells, rampWork.data());

    for (int i = 0; i < detectorRampCount; ++i)
        ramps[firstDetectorRamp + i].value = ramp.values[i];
    std::copy_n (state.charge, Channels + 1, detectors.charge);
    std::copy_n (state.memory, Channels + 1, detectors.memory);
}

// The detector rests when every cell holds no charge and a silent frame,
// whose level sits far below any threshold, leaves it so.
bool BrevitorEngine::detectorRestsInSilence() const noexcept
{
    for (int cell = 0; cell <= channels; ++cell)
        if (detectors.charge[cell] != 0.0f || detectors.memory[cell] != 0.0f)
            return false;

    const auto value = [this] (Smoothed which) { return ramps[which].value; };
    const CellInputs in { value (attackOhms), value (attackCoef), value (fastEdge), value (fastGain),
                          value (releaseLn), value (antiLog), value (autoFast), static_cast<float> (1.0 / sampleRate) };
    const float silence = cell::overshoot (0.0f, value (slope), value (thresholdLn));
    float charge = 0.0f, memory = 0.0f;
    chargeCell<true> (silence, charge, memory, in, releaseCurrentFor (in.releaseLn, 0.0f));
    return charge == 0.0f && memory == 0.0f;
}

} // namespace qx
