#pragma once

// The compressor's Port: turns the normalised parameter values into the
// engine's slots through the dial laws and the hardware calibration, runs the
// engine (keyed by the side-chain input while EXT SC is on) in chunks it was
// prepared for, then the unit layer's output trim and coupling high-pass.

#include "BrevitorEngine.h"
#include "HwCorvaneCompParams.h"
#include "HwPort.h"

#include <atomic>
#include <limits>

namespace hwcorvanecomp
{

/** The live and probe DSP instance of the compressor. */
class HwCorvaneCompPort : public quillmoor::hw::Port
{
public:
    /** The seed of this unit's noise floor. */
    static constexpr uint32_t noiseSeed = 0x5F809508u;

    HwCorvaneCompPort();

    void prepare (double sampleRate, int blockSize) override;
    void reconfigure (double sampleRate, int blockSize) override;
    void apply (const float* values) override;
    void process (float* left, float* right, int numSamples) override;
    void processKeyed (float* left, float* right, const float* keyLeft, const float* keyRight, int numSamples) override;
    void stop() override;
    float gainReductionDb() const override { return reductionDb; }
    int latencySamples() const override { return qx::BrevitorEngine::latency; }
    int oversamplingFactor() const override { return runningFactor.load (std::memory_order_relaxed); }
    void setReference (bool shouldBeReference) override { layer.reference.store (shouldBeReference, std::memory_order_relaxed); }
    bool isReference() const override { return layer.reference.load (std::memory_order_relaxed); }

    /** The engine, for measurements. */
    const qx::BrevitorEngine& engineState() const noexcept { return engine; }

    /** The controls the hardware calibration moves are the first parameters,
        threshold to EQ frequency. */
    static constexpr int calibratedControls = eqFreqParam + 1;

    /** The normalised position the engine receives for one of the calibrated controls. */
    double calibrated (ParamIndex control, float normalised) const noexcept;

private:
    /** The last position a calibrated control received and what the engine got for it. */
    struct Calibration
    {
        float normalised = std::numeric_limits<float>::quiet_NaN();
        bool reference = false;
        int unitIndex = 0;
        double engineValue = 0.0;
    };

    /** Prepares the engine (stereo) and the unit layer for a rate and block size. */
    void configure (double sampleRate, int blockSize);

    /** True while the detector's blend toward the key is on or still fading out. */
    bool hearsKey() const noexcept;

    /** calibrated() with the reference flag as read once for the block. */
    double calibratedAs (ParamIndex control, float normalised, bool reference) const noexcept;

    /** calibratedAs(), worked out again only when the control or the calibration moved. */
    double calibratedNow (ParamIndex control, float normalised, bool reference) noexcept;

    qx::BrevitorEngine engine;
    int maxBlock = 1;
    float reductionDb = 0.0f;
    quillmoor::hw::UnitLayer layer;
    Calibration lastCalibration[calibratedControls];
    std::atomic<int> runningFactor { qx::BrevitorEngine::maxOversampling };   // the engine's, as of the last block
};

} // namespace hwcorvanecomp
