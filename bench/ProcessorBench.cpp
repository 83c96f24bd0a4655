// The whole plug-in's cost per stereo frame, as a host drives it.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Plays noise, or digital silence, through the processor in blocks at the Mix (in percent) and reports the cost per frame.
void play (benchmark::State& state, double rate, int block, float mixPercent, bool silent = false)
{
    quillmoor::hw::Processor processor (hwcorvanecomp::makeUnit());
    auto* mix = processor.parameterTree().getParameter ("mix");
    mix->setValueNotifyingHost (mix->convertTo0to1 (mixPercent));
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (7);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, silent ? 0.0f : random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double frames = static_cast<double> (state.iterations()) * block;
    state.counters["per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

void processorBlock (benchmark::State& state)
{
    play (state, static_cast<double> (state.range (0)), static_cast<int> (state.range (1)), 100.0f);
}

// An idle track: the same host loop on digital silence, once the wet path has come to rest.
void processorSilence (benchmark::State& state)
{
    play (state, 48000.0, static_cast<int> (state.range (0)), 100.0f, true);
}

// The parallel blend's own cost: the same host loop with the Mix below 100 %.
void processorBlockAtMix (benchmark::State& state)
{
    play (state, 48000.0, 128, static_cast<float> (state.range (0)));
}
} // namespace

BENCHMARK (processorBlock)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 128, 1024 } })
    ->ArgNames ({ "rate", "block" })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (processorSilence)->Arg (128)->ArgName ("block")->Unit (benchmark::kMicrosecond);

BENCHMARK (processorBlockAtMix)->Arg (100)->Arg (50)->ArgName ("mix")->Unit (benchmark::kMicrosecond);
