#include "HwCorvaneCompPort.h"

#include "HwCorvaneCompCalibration.h"
#include "BrevitorDialLaws.h"

#include <algorithm>

namespace hwcorvanecomp
{

namespace
{
// The six calibrated controls: their engine-side law, the range a calibrated
// value is held in, and their calibration row (the row index is fixed).
struct CalibratedControl
{
    const double (&law)[12];
    double low;
    double high;
    bool isSlope;   // the ratio's row scales the output slope 1 - s, not s itself
};

const CalibratedControl controls[HwCorvaneCompPort::calibratedControls] = {
    { qx::laws::threshold, -18.0, 16.0, false },
    { qx::laws::attack, 0.0, 150.0, false },
    { qx::laws::release, 5.0, 1200.0, false },
    { qx::laws::slope, -4.0, 0.8333333333333334, true },
    { qx::laws::tilt, -1.0, 1.0, false },
    { qx::laws::eqFreq, 26.0, 2200.0, false },
};

// Calibration rows by control: threshold 0, attack 1, release 2, ratio 3,
// EQ frequency 4, EQ gain 5. The parameters' order puts EQ gain before EQ
// frequency.
constexpr int rowOfControl[HwCorvaneCompPort::calibratedControls] = { 0, 1, 2, 3, 5, 4 };

int sanitisedBlock (int blockSize)
{
    return blockSize < 2 ? 1 : blockSize;
}
} // namespace

HwCorvaneCompPort::HwCorvaneCompPort()
    : engine (noiseSeed),
      layer (calibration())
{
}

void HwCorvaneCompPort::prepare (double sampleRate, int blockSize)
{
    configure (sampleRate, blockSize);
    reductionDb = 0.0f;
}

// A new rate prepares everything again; only the last reading stays.
void HwCorvaneCompPort::reconfigure (double sampleRate, int blockSize)
{
    configure (sampleRate, blockSize);
}

void HwCorvaneCompPort::configure (double sampleRate, int blockSize)
{
    maxBlock = sanitisedBlock (blockSize);
    engine.prepare (sampleRate, maxBlock, 2);
    runningFactor.store (engine.oversamplingFactor(), std::memory_order_relaxed);
    layer.prepare (sampleRate);
}

double HwCorvaneCompPort::calibrated (ParamIndex control, float normalised) const noexcept
{
    return calibratedAs (control, normalised, isReference());
}

double HwCorvaneCompPort::calibratedAs (ParamIndex control, float normalised, bool reference) const noexcept
{
    const auto& c = controls[control];
    const double v = normalised;

    if (reference)
        return v;

    const auto& table = *layer.table;
    const int row = rowOfControl[control];
    if (row >= table.rowCount)
        return v;

    double e = qx::laws::valueAt (c.law, v);
    if (c.isSlope)
        e = 1.0 - e;

    const auto& r = table.rows[row];
    const double identity = quillmoor::unit::identityOf (r);
    const double coefficient = layer.unitIndex >= 1 && layer.unitIndex <= 3 ? r.coefficients[layer.unitIndex] : identity;

    if (coefficient != identity)
    {
        e = r.mode != 0 ? e + coefficient : e * coefficient;
        e = std::clamp (e, c.low, c.high);
    }

    return c.isSlope ? qx::laws::nvOf (c.law, 1.0 - e) : qx::laws::nvOf (c.law, e);
}

// Every block hands over every value; a dial that has not moved keeps the
// engine value it was given, without going through the laws again.
double HwCorvaneCompPort::calibratedNow (ParamIndex control, float normalised, bool reference) noexcept
{
    auto& last = lastCalibration[control];
    if (! (last.normalised == normalised && last.reference == reference && last.unitIndex == layer.unitIndex))
        last = { normalised, reference, layer.unitIndex, calibratedAs (control, normalised, reference) };
    return last.engineValue;
}

void HwCorvaneCompPort::apply (const float* values)
{
    using Engine = qx::BrevitorEngine;

    // Another thread may switch the reference flag: every control of one
    // block is calibrated the same way.
    const bool reference = isReference();

    // Engine slot order. This unit always reads bank 0 and never holds the
    // wet path out.
    engine.setParam (Engine::noiseFloorSlot, values[noiseFloorParam]);
    engine.setParam (Engine::linkSlot, values[linkParam]);
    engine.setParam (Engine::inSlot, values[activeParam]);
    engine.setParam (Engine::thresholdSlot, calibratedNow (thresholdParam, values[thresholdParam], reference));
    engine.setParam (Engine::sideChainSlot, values[sideChainParam]);
    engine.setParam (Engine::attackSlot, calibratedNow (attackParam, values[attackParam], reference));
    engine.setParam (Engine::autoFastSlot, values[autoFastParam]);
    engine.setParam (Engine::releaseSlot, calibratedNow (releaseParam, values[releaseParam], reference));
    engine.setParam (Engine::antiLogSlot, values[antiLogParam]);
    engine.setParam (Engine::ratioSlot, calibratedNow (ratioParam, values[ratioParam], reference));
    engine.setParam (Engine::eqGainSlot, calibratedNow (eqGainParam, values[eqGainParam], reference));
    engine.setParam (Engine::eqOnSlot, values[eqOnParam]);
    engine.setParam (Engine::eqFreqSlot, calibratedNow (eqFreqParam, values[eqFreqParam], reference));
    engine.setParam (Engine::eqTimesTenSlot, values[eqX10Param]);
    engine.setParam (Engine::grLimitSlot, values[grLimitParam]);
    engine.setParam (Engine::grLimitOnSlot, values[grLimitOnParam]);
    engine.setParam (Engine::gainSlot, values[gainParam]);
    engine.setParam (Engine::bankSlot, 0.0);
    engine.setParam (Engine::holdSlot, 0.0);
    engine.setParam (Engine::mixSlot, values[mixParam]);
    engine.setParam (Engine::oversamplingSlot, values[oversamplingParam]);
    engine.setParam (Engine::keyFilterSlot, values[keyFilterParam]);
    engine.setParam (Engine::listenSlot, values[keyListenParam]);
}

void HwCorvaneCompPort::process (float* left, float* right, int numSamples)
{
    processKeyed (left, right, nullptr, nullptr, numSamples);
}

// With EXT SC off the engine gets no key at all, exactly as a unit without
// one, whatever the side-chain input holds. Once it is on, a missing key is
// silence: the engine reads zeros where it gets none.
void HwCorvaneCompPort::processKeyed (float* left, float* right, const float* keyLeft, const float* keyRight,
                                      int numSamples)
{
    const bool keyed = keyLeft != nullptr && keyRight != nullptr && hearsKey();
    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        const int length = std::min (maxBlock, numSamples - offset);
        float* channels[] = { left + offset, right + offset };
        const float* key[] = { keyed ? keyLeft + offset : nullptr, keyed ? keyRight + offset : nullptr };
        engine.process (channels, channels, length, keyed ? key : nullptr);
    }

    reductionDb = qx::gainReductionDb (engine);
    runningFactor.store (engine.oversamplingFactor(), std::memory_order_relaxed);
    layer.process (left, right, numSamples);
}

// The blend moves over a smoothing period when EXT SC flips, so the key keeps
// reaching the detector until the blend has come all the way back.
bool HwCorvaneCompPort::hearsKey() const noexcept
{
    const auto& blend = engine.smoothed (qx::BrevitorEngine::sideChainMix);
    return blend.target != 0.0f || blend.end != 0.0f || blend.value != 0.0f;
}

void HwCorvaneCompPort::stop()
{
    engine.hostReset();
    layer.reset();
}

} // namespace hwcorvanecomp
