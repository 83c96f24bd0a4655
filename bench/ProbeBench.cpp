// How long a user waits for a probe's curve: from the request to the result
// being ready to take, on the product's port, making and preparing the port
// included. The transfer curve is what a knob turn redraws.

#include "HwCorvaneCompUnit.h"
#include "HwProbe.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{
using namespace quillmoor::hw;

template <typename Probe, typename Result>
void requestToResult (benchmark::State& state)
{
    const auto unit = hwcorvanecomp::makeUnit();
    const auto values = normalisedDefaults (unit.params);
    const double rate = static_cast<double> (state.range (0));
    Probe probe (unit);
    for (auto _ : state)
    {
        probe.request (values, rate, false);
        Result result;
        while (! probe.take (result))
            std::this_thread::yield();
        benchmark::DoNotOptimize (result);
    }
}

void transferCurve (benchmark::State& state) { requestToResult<TransferProbe, ProbeCurve> (state); }
void responseCurve (benchmark::State& state) { requestToResult<ResponseProbe, ProbeCurve> (state); }
void sineCapture (benchmark::State& state) { requestToResult<SineProbe, SineCapture> (state); }
} // namespace

BENCHMARK (transferCurve)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (responseCurve)->Arg (48000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (sineCapture)->Arg (48000)->Unit (benchmark::kMillisecond)->UseRealTime();
