// The compressor port's cost per stereo frame at the common rates and block
// sizes, with a signal that keeps the compressor working; and the cost of
// making and preparing a port, which a probe pays for every measurement.

#include "HwCorvaneCompParams.h"
#include "HwCorvaneCompPort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A 110 Hz tone with a 4 Hz level swing of 20 dB around -6 dBFS, so the
// detector keeps attacking and releasing at the default settings.
void fillProgramme (std::vector<float>& left, std::vector<float>& right, double rate)
{
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double level = 0.5 * std::pow (10.0, 0.5 * std::sin (twoPi * 4.0 * t) - 0.5);
        left[i] = static_cast<float> (level * std::sin (twoPi * 110.0 * t));
        right[i] = static_cast<float> (level * std::sin (twoPi * 110.0 * t + 0.3));
    }
}

// What a run sets besides the defaults: an oversampling choice (0 Off, 1 x2,
// 2 x4); a key through the side-chain input with EXT SC at the given value;
// the SC Filter choice (0 the unit's, 1..5 60 to 400 Hz) and SC Listen.
struct Setup
{
    bool keyed = false;
    float sideChain = 0.0f;
    int oversampling = 2;
    int keyFilter = 0;
    bool listen = false;
};

// The port over the programme in blocks of the state's size at its rate.
void runProgramme (benchmark::State& state, const Setup& setup)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));
    const bool keyed = setup.keyed;
    auto values = quillmoor::hw::normalisedDefaults (hwcorvanecomp::table());
    values[hwcorvanecomp::sideChainParam] = setup.sideChain;
    values[hwcorvanecomp::oversamplingParam] = 0.5f * static_cast<float> (setup.oversampling);
    values[hwcorvanecomp::keyFilterParam] = 0.2f * static_cast<float> (setup.keyFilter);
    values[hwcorvanecomp::keyListenParam] = setup.listen ? 1.0f : 0.0f;

    hwcorvanecomp::HwCorvaneCompPort port;
    port.prepare (rate, block);

    std::vector<float> sourceL (static_cast<size_t> (rate)), sourceR (sourceL.size());
    std::vector<float> keyL (sourceL.size()), keyR (sourceL.size());
    fillProgramme (sourceL, sourceR, rate);
    fillProgramme (keyL, keyR, rate * 2.0 / 3.0);
    std::vector<float> left (static_cast<size_t> (block)), right (left.size());

    size_t position = 0;
    for (auto _ : state)
    {
        if (position + static_cast<size_t> (block) > sourceL.size())
            position = 0;
        std::copy_n (sourceL.begin() + static_cast<long> (position), block, left.begin());
        std::copy_n (sourceR.begin() + static_cast<long> (position), block, right.begin());

        port.apply (values.data());
        if (keyed)
            port.processKeyed (left.data(), right.data(), keyL.data() + position, keyR.data() + position, block);
        else
            port.process (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
        position += static_cast<size_t> (block);
    }

    const double frames = static_cast<double> (state.iterations()) * block;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

void portProcess (benchmark::State& state)
{
    Setup setup;
    setup.oversampling = static_cast<int> (state.range (2));
    runProgramme (state, setup);
}
} // namespace

BENCHMARK (portProcess)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 128, 1024 }, { 0, 1, 2 } })
    ->ArgNames ({ "rate", "block", "oversampling" })
    ->Unit (benchmark::kMicrosecond);

namespace
{
// The same programme with a side-chain input that holds the same swing a
// fifth higher, EXT SC off (0) or on (1): off must cost what no key costs.
void portProcessKeyed (benchmark::State& state)
{
    Setup setup;
    setup.keyed = true;
    setup.sideChain = static_cast<float> (state.range (2));
    runProgramme (state, setup);
}
} // namespace

BENCHMARK (portProcessKeyed)
    ->ArgsProduct ({ { 48000, 96000 }, { 32, 128, 1024 }, { 0, 1 } })
    ->ArgNames ({ "rate", "block", "sideChain" })
    ->Unit (benchmark::kMicrosecond);

namespace
{
// The side-chain tools at 48 kHz, x4: the unit's own key filter (0) must cost
// what it did before the tools existed; a Butterworth corner (1 is 60 Hz, 5 is
// 400 Hz) and listening show what they add.
void portProcessKeyTools (benchmark::State& state)
{
    Setup setup;
    setup.keyFilter = static_cast<int> (state.range (2));
    setup.listen = state.range (3) != 0;
    runProgramme (state, setup);
}
} // namespace

BENCHMARK (portProcessKeyTools)
    ->ArgsProduct ({ { 48000 }, { 128, 1024 }, { 0, 1, 5 }, { 0, 1 } })
    ->ArgNames ({ "rate", "block", "scFilter", "scListen" })
    ->Unit (benchmark::kMicrosecond);

namespace
{
void portPrepare (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));

    for (auto _ : state)
    {
        hwcorvanecomp::HwCorvaneCompPort port;
        port.prepare (rate, block);
        benchmark::DoNotOptimize (port.engineState());
    }
}
} // namespace

BENCHMARK (portPrepare)
    ->ArgsProduct ({ { 48000, 192000 }, { 128, 1024 } })
    ->ArgNames ({ "rate", "block" })
    ->Unit (benchmark::kMicrosecond);
