// The whole plug-in's cost per stereo frame, as a host drives it.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void processorBlock (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int block = static_cast<int> (state.range (1));

    quillmoor::hw::Processor processor (hwcorvanecomp::makeUnit());
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (7);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double frames = static_cast<double> (state.iterations()) * block;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processorBlock)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 128, 1024 } })
    ->ArgNames ({ "rate", "block" })
    ->Unit (benchmark::kMicrosecond);
