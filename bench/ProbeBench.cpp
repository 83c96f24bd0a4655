// How long a user waits for a probe's curve: from the request to the result
// being ready to take, on the product's port, making and preparing the port
// included. The transfer curve is what a knob turn redraws.

#include "HwCorvaneCompUnit.h"
#include "HwAnalyser.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{
using namespace quillmoor::hw;

void requestToResult (benchmark::State& state, Measure what)
{
    const auto unit = hwcorvanecomp::makeUnit();
    const MeasureRequest request { what, normalisedDefaults (unit.params), static_cast<double> (state.range (0)), false,
                                   what == Measure::response ? 0.3 : 0.0 };
    Analyser analyser (unit);
    auto& probe = analyser.addProbe();
    for (auto _ : state)
    {
        probe.request (request);
        MeasureResult result;
        while (! probe.take (result))
            std::this_thread::yield();
        benchmark::DoNotOptimize (result);
    }
}

void transferCurve (benchmark::State& state) { requestToResult (state, Measure::transfer); }
void responseCurve (benchmark::State& state) { requestToResult (state, Measure::response); }
void sineCapture (benchmark::State& state) { requestToResult (state, Measure::sine); }
} // namespace

BENCHMARK (transferCurve)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (responseCurve)->Arg (48000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (sineCapture)->Arg (48000)->Unit (benchmark::kMillisecond)->UseRealTime();
