#include "HwCorvaneCompPort.h"

#include "HwCorvaneCompCalibration.h"
#include "HwCorvaneCompLaws.h"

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
    { laws::threshold, -18.0, 16.0, false },
    { laws::attack, 0.0, 150.0, false },
    { laws::release, 5.0, 1200.0, false },
    { laws::slope, -4.0, 0.8333333333333334, true },
    { laws::tilt, -1.0, 1.0, false },
    { laws::eqFreq, 26.0, 2200.0, false },
};

// Calibration rows by control: threshold 0, attack 1, release 2, ratio 3,
// EQ frequency 4, EQ gain 5. The controls' value order puts EQ gain before
// EQ frequency.
constexpr int rowOfControl[HwCorvaneCompPort::calibratedControls] = { 0, 1, 2, 3, 5, 4 };

int sanitisedBlock (int blockSize)
{
    return blockSize < 2 ? 1 : blockSize;
}
} // namespace

HwCorvaneCompPort::HwCorvaneCompPort()
    : layer (calibration())
{
}

void HwCorvaneCompPort::prepare (double sampleRate, int blockSize)
{
    maxBlock = sanitisedBlock (blockSize);
    engine.setChannels (2);
    engine.setSeed (noiseSeed);
    engine.setMaxBlock (maxBlock);
    engine.setRate (sampleRate);
    engine.designStatic();
    engine.reset();

    reserveWork (engine, maxBlock);
    reductionDb = 0.0f;
    layer.prepare (sampleRate);
}

void HwCorvaneCompPort::reconfigure (double sampleRate, int blockSize)
{
    maxBlock = sanitisedBlock (blockSize);
    engine.reconfigure (sampleRate, maxBlock);
    reserveWork (engine, maxBlock);
    layer.prepare (sampleRate);
}

double HwCorvaneCompPort::calibrated (int control, float normalised) const noexcept
{
    const auto& c = controls[control];
    const double v = normalised;

    if (layer.reference)
        return v;

    const auto& table = *layer.table;
    const int row = rowOfControl[control];
    if (row >= table.rowCount)
        return v;

    double e = laws::valueAt (c.law, v);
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

    return c.isSlope ? laws::nvOf (c.law, 1.0 - e) : laws::nvOf (c.law, e);
}

// Every block hands over every value; a dial that has not moved keeps the
// engine value it was given, without going through the laws again.
double HwCorvaneCompPort::calibratedNow (int control, float normalised) noexcept
{
    auto& last = lastCalibration[control];
    if (! (last.normalised == normalised && last.reference == layer.reference && last.unitIndex == layer.unitIndex))
        last = { normalised, layer.reference, layer.unitIndex, calibrated (control, normalised) };
    return last.engineValue;
}

void HwCorvaneCompPort::apply (const float* values)
{
    // Engine slot order; slots 4 (external side chain), 17 (bank) and 18
    // (hold) are never used by this unit.
    engine.setParam (0, values[15]);
    engine.setParam (1, values[13]);
    engine.setParam (2, values[14]);
    engine.setParam (3, calibratedNow (0, values[0]));
    engine.setParam (4, 0.0);
    engine.setParam (5, calibratedNow (1, values[1]));
    engine.setParam (6, values[8]);
    engine.setParam (7, calibratedNow (2, values[2]));
    engine.setParam (8, values[9]);
    engine.setParam (9, calibratedNow (3, values[3]));
    engine.setParam (10, calibratedNow (4, values[4]));
    engine.setParam (11, values[10]);
    engine.setParam (12, calibratedNow (5, values[5]));
    engine.setParam (13, values[11]);
    engine.setParam (14, values[6]);
    engine.setParam (15, values[12]);
    engine.setParam (16, values[7]);
    engine.setParam (17, 0.0);
    engine.setParam (18, 0.0);
}

void HwCorvaneCompPort::process (float* left, float* right, int numSamples)
{
    for (int offset = 0; offset < numSamples; offset += maxBlock)
    {
        const int length = std::min (maxBlock, numSamples - offset);
        float* channels[] = { left + offset, right + offset };
        engine.process (channels, channels, length, nullptr);
    }

    reductionDb = hwcorvanecomp::gainReductionDb (engine);
    layer.process (left, right, numSamples);
}

void HwCorvaneCompPort::stop()
{
    engine.hostReset();
    layer.reset();
}

} // namespace hwcorvanecomp
