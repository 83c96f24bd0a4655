#pragma once

// A minimal unit for framework tests: it delays both channels by a latency
// that a test may change, and records what reached its right input.

#include "HwPort.h"
#include "HwUnitSpec.h"

#include <vector>

namespace quillmoor::testing
{

/** A pure delay line with a settable latency. */
class DelayPort : public hw::Port
{
public:
    explicit DelayPort (int latency = 0) : delay (latency) {}

    void prepare (double rate, int) override { prepared = true; configuredRate = rate; clearRing(); }
    void reconfigure (double rate, int) override { ++reconfigureCount; configuredRate = rate; clearRing(); }
    void apply (const float* values) override { lastFirstValue = values[0]; ++applyCount; }
    void stop() override { ++stopCount; appliedBeforeLastStop = applyCount; clearRing(); }
    float gainReductionDb() const override { return -3.0f; }
    int latencySamples() const override { return delay; }
    void setReference (bool r) override { reference = r; }
    bool isReference() const override { return reference; }

    void process (float* left, float* right, int n) override
    {
        rightWasSilent = rightMatchedLeft = true;
        for (int i = 0; i < n; ++i)
        {
            rightWasSilent = rightWasSilent && right[i] == 0.0f;
            rightMatchedLeft = rightMatchedLeft && right[i] == left[i];
        }
        delayChannel (0, left, n);
        delayChannel (1, right, n);
        position = (position + n) % ringLength;
    }

    int delay;
    bool prepared = false;
    double configuredRate = 0.0;   ///< the rate of the last prepare or reconfigure
    int reconfigureCount = 0;
    bool reference = false;
    bool rightWasSilent = false;
    bool rightMatchedLeft = false;
    float lastFirstValue = -1.0f;
    int applyCount = 0;
    int stopCount = 0;
    int appliedBeforeLastStop = -1;

private:
    static constexpr int ringLength = 1 << 16;

    void clearRing() { ring.assign (2 * ringLength, 0.0f); position = 0; }

    void delayChannel (int ch, float* samples, int n)
    {
        float* r = ring.data() + ch * ringLength;
        for (int i = 0; i < n; ++i)
        {
            const int p = (position + i) % ringLength;
            r[p] = samples[i];
            samples[i] = r[(p - delay + ringLength) % ringLength];
        }
    }

    std::vector<float> ring = std::vector<float> (2 * ringLength, 0.0f);
    int position = 0;
};

/** The DelayPort that delayUnit's factory made last: the port of the newest processor. */
inline DelayPort* lastMadeDelayPort = nullptr;

/** A unit of two knobs and a switch around a DelayPort. */
inline hw::UnitSpec delayUnit (int latency, bool monoFeedsSilence = true)
{
    hw::UnitSpec unit;
    unit.product.code = "TestUnit";
    unit.product.name = "Test Unit";
    unit.product.shortName = "TU";

    hw::ParamSpec level;
    level.id = "level";
    level.name = "Level";
    level.max = 10.0f;
    level.defaultValue = 5.0f;

    hw::ParamSpec mode;
    mode.id = "mode";
    mode.name = "Mode";
    mode.kind = hw::ParamKind::choice;
    mode.choices = { "A", "B", "C" };
    mode.defaultValue = 1.0f;

    hw::ParamSpec on;
    on.id = "on";
    on.name = "On";
    on.kind = hw::ParamKind::toggle;
    on.defaultValue = 1.0f;

    unit.params = { level, mode, on };
    unit.presets = { { "Init", {} }, { "Loud", { { "level", 9.0f } } } };
    unit.makePort = [latency]
    {
        auto port = std::make_unique<DelayPort> (latency);
        lastMadeDelayPort = port.get();
        return port;
    };
    unit.monoFeedsSilence = monoFeedsSilence;
    return unit;
}

} // namespace quillmoor::testing
