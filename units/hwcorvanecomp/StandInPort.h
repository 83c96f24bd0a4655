#pragma once

// Until the compressor's engine is in, the plug-in passes its input through,
// delayed by the 32 samples the engine will add, so hosts see the final
// latency and bypass alignment from the start.

#include "HwPort.h"

#include <array>

namespace hwcorvanecomp
{

/** A 32-sample delay with the unit's output layer after it. */
class StandInPort : public quillmoor::hw::Port
{
public:
    static constexpr int latency = 32;

    StandInPort();

    void prepare (double sampleRate, int blockSize) override;
    void reconfigure (double sampleRate, int blockSize) override { prepare (sampleRate, blockSize); }
    void apply (const float*) override {}
    void process (float* left, float* right, int numSamples) override;
    void stop() override;
    float gainReductionDb() const override { return 0.0f; }
    int latencySamples() const override { return latency; }
    void setReference (bool shouldBeReference) override { layer.reference = shouldBeReference; }
    bool isReference() const override { return layer.reference; }

private:
    std::array<std::array<float, latency>, 2> ring {};
    int position = 0;
    quillmoor::hw::UnitLayer layer;
};

} // namespace hwcorvanecomp
