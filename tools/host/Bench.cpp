// bench: how much of one core the loaded plug-in takes, as a host's loop pays
// it: on a loud drum-and-bass loop whose transients keep a compressor working,
// on steady noise that keeps it compressing, or on digital silence.

#include "Commands.h"
#include "HostedAudio.h"
#include "Parameters.h"
#include "PluginSource.h"
#include "Signals.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <vector>

namespace quillmoor::host
{

namespace
{
// Each bench times 3 passes of 30 s, so 90 s of audio; the 1 s warm-up runs first and is not
// counted.
constexpr double signalSeconds = 30.0;
constexpr double warmUpSeconds = 1.0;
constexpr int passes = 3;

// The signals a bench can run on, by their names on the command line.
enum class BenchSignal { loop, noise, silence };

// These defaults apply whenever the command line leaves a value out.
struct BenchRequest
{
    double rate = 48000.0;
    int blockSize = 512;
    BenchSignal signal = BenchSignal::loop;
    juce::StringArray assignments;
};

const char* describe (BenchSignal signal)
{
    switch (signal)
    {
        case BenchSignal::noise:   return "stereo white noise at -6 dBFS";
        case BenchSignal::silence: return "digital silence";
        case BenchSignal::loop:    break;
    }
    // The loop case breaks out of the switch to reach this return, so the function returns on
    // every path.
    return "stereo drum-and-bass loop";
}

// Noise at half full scale sits above every threshold, so the compressor works all the time.
juce::AudioBuffer<float> benchSignal (BenchSignal signal, double rate, double seconds)
{
    // At the default 48 kHz, 30 s is 1,440,000 frames.
    const int frames = static_cast<int> (rate * seconds);
    switch (signal)
    {
        case BenchSignal::noise:   return signals::noise (2, frames, 0.5f, 23);
        case BenchSignal::silence: return signals::constant (2, frames, 0.0f);
        case BenchSignal::loop:    break;
    }
    return signals::drumAndBassLoop (rate, seconds);
}

// The time each block took, in milliseconds.
using BlockTimes = std::vector<double>;

// Each block is timed on its own, including the call into processBlock. The last block may be
// short: 1,440,000 frames in 512-frame blocks give 2812 full blocks and one of 256, and that one
// is counted too.
void timeBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, int blockSize, BlockTimes& times)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, audio.getNumSamples() - start);
        const auto before = juce::Time::getMillisecondCounterHiRes();
        processBlock (plugin, audio, start, length);
        times.push_back (juce::Time::getMillisecondCounterHiRes() - before);
    }
}

// The time that 99 blocks in 100 stay within: unlike the single worst block,
// it is not made by one moment when the system ran something else.
double percentile99 (BlockTimes times)
{
    // The times are taken by value, so sorting leaves the caller's order alone. With 3 passes of
    // 2813 blocks (8439 times), the index is 8439*99/100 = 8354; min keeps the index in range for
    // very few blocks, where a single time gives index 0.
    std::sort (times.begin(), times.end());
    return times[std::min (times.size() - 1, times.size() * 99 / 100)];
}

void printReport (const PluginSource& source, const BenchRequest& request, const BlockTimes& times)
{
    // Example: 90 s of audio processed in 450 ms in total is 90*1000/450 = 200x real time and
    // 450/90 = 5 ms of one core per second of audio.
    const double totalMs = std::accumulate (times.begin(), times.end(), 0.0);
    const double meanMs = totalMs / static_cast<double> (times.size());
    const double worstMs = *std::max_element (times.begin(), times.end());
    // The warm-up is left out because its times are kept apart and never reach this function.
    const double audioSeconds = signalSeconds * passes;
    // At 512 frames and 48 kHz, a block lasts 1000*512/48000 = 10.667 ms, the budget the per-block
    // figures are set against.
    const double blockMs = 1000.0 * request.blockSize / request.rate;
    const auto settings = request.assignments.isEmpty() ? juce::String ("defaults") : request.assignments.joinIntoString (", ");

    std::cout << "bench " << source.description().name << " (" << source.formatName() << "): " << request.rate
              << " Hz, " << request.blockSize << "-frame blocks, " << describe (request.signal) << "\n"
              << "  settings   " << settings << "\n"
              << "  processed  " << audioSeconds << " s of audio in " << juce::String (totalMs / 1000.0, 3) << " s: "
              << juce::String (audioSeconds * 1000.0 / totalMs, 1) << "x real time\n"
              << "  core load  " << juce::String (totalMs / audioSeconds, 3) << " ms of one core per second of audio\n"
              << "  per block  mean " << juce::String (meanMs, 3) << " ms, 99% within "
              << juce::String (percentile99 (times), 3) << " ms, worst " << juce::String (worstMs, 3) << " ms, of "
              << juce::String (blockMs, 3) << " ms a block lasts\n";
}

std::optional<juce::String> readRequest (Arguments& args, BenchRequest& request)
{
    // The known options are taken first so that checkAllTaken, last, reports only what nobody
    // asked for.
    request.assignments = args.takeAll ("set");
    if (const auto sizes = takeRateAndBlock (args, request.rate, request.blockSize); ! sizes.ok)
        return sizes.message;
    if (const auto text = args.take ("signal"))
    {
        if (*text == "noise")
            request.signal = BenchSignal::noise;
        else if (*text == "silence")
            request.signal = BenchSignal::silence;
        else if (*text != "loop")
            return "The signal must be loop, noise or silence.";
    }
    // Both outcomes are evaluated before the loop, and the first one that failed is reported.
    for (const auto& outcome : { args.expectPositionals (1, "PLUGIN"), args.checkAllTaken() })
        if (! outcome.ok)
            return outcome.message;
    return std::nullopt;
}
} // namespace

int runBench (Arguments& args)
{
    BenchRequest request;
    if (const auto error = readRequest (args, request))
        return fail (*error);

    // Index 0 exists because readRequest has already required one positional argument.
    auto opened = PluginSource::open (args.positionals()[0]);
    if (! opened.ok)
        return fail (opened.message);
    auto created = opened.source->create (request.rate, request.blockSize);
    if (! created.ok)
        return fail (created.message);
    auto& plugin = *created.instance;

    // Stereo is needed because every bench signal is built with two channels.
    if (! useChannels (plugin, 2))
        return fail ("The plug-in takes no stereo layout.");
    for (const auto& assignment : request.assignments)
    {
        // Settings are applied before prepareToPlay, so the plug-in is prepared with them in
        // place.
        const auto setting = parseAssignment (plugin, assignment);
        if (! setting.ok)
            return fail (setting.message);
        apply (setting);
    }

    // The plug-in is told it runs in real time, as in a host's playback loop, so it takes the
    // paths a live session would.
    plugin.setNonRealtime (false);
    plugin.prepareToPlay (request.rate, request.blockSize);
    const auto loop = benchSignal (request.signal, request.rate, signalSeconds);

    BlockTimes warmUpTimes;
    // The warm-up runs on its own buffer and its times are thrown away, so costs that come only on
    // the first blocks processed do not weigh on the figures.
    auto warmUp = bufferFor (plugin, benchSignal (request.signal, request.rate, warmUpSeconds));
    timeBlocks (plugin, warmUp, request.blockSize, warmUpTimes);

    BlockTimes times;
    for (int pass = 0; pass < passes; ++pass)
    {
        // Each pass takes a fresh buffer from the const loop, because processBlock writes into the
        // buffer it is given and the loop must stay unprocessed.
        auto audio = bufferFor (plugin, loop);
        timeBlocks (plugin, audio, request.blockSize, times);
    }
    // Resources are released after the last pass, before the report, so the report's output plays
    // no part in the timing.
    plugin.releaseResources();

    printReport (*opened.source, request, times);
    return 0;
}

} // namespace quillmoor::host
