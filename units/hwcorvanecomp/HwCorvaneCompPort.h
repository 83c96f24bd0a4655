#pragma once

// The compressor's Port: turns the sixteen normalised parameter values into
// the engine's slots through the dial laws and the hardware calibration, runs
// the engine in chunks it was prepared for, then the unit layer's output trim
// and coupling high-pass.

#include "BrevitorEngine.h"
#include "HwPort.h"

namespace hwcorvanecomp
{

/** The live and probe DSP instance of the compressor. */
class HwCorvaneCompPort : public quillmoor::hw::Port
{
public:
    /** The engine slots' noise seed of this unit. */
    static constexpr uint32_t noiseSeed = 0x5F809508u;

    HwCorvaneCompPort();

    void prepare (double sampleRate, int blockSize) override;
    void reconfigure (double sampleRate, int blockSize) override;
    void apply (const float* values) override;
    void process (float* left, float* right, int numSamples) override;
    void stop() override;
    float gainReductionDb() const override { return reductionDb; }
    int latencySamples() const override { return qx::BrevitorEngine::latency; }
    void setReference (bool shouldBeReference) override { layer.reference = shouldBeReference; }
    bool isReference() const override { return layer.reference; }

    /** The engine, for measurements. */
    const qx::BrevitorEngine& engineState() const noexcept { return engine; }

    /** The normalised position the engine receives for one of the six calibrated
        controls (0 threshold, 1 attack, 2 release, 3 ratio, 4 EQ gain, 5 EQ frequency). */
    double calibrated (int control, float normalised) const noexcept;

private:
    qx::BrevitorEngine engine;
    int maxBlock = 1;
    float reductionDb = 0.0f;
    quillmoor::hw::UnitLayer layer;
};

} // namespace hwcorvanecomp
