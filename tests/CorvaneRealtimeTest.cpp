// The product on the audio thread, the way hosts drive it: at every rate and
// block size the validator uses, with every parameter automated, the bypass
// switching and learnt controllers arriving, the callback neither allocates,
// frees, locks nor blocks.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quillmoor::testing::RealtimeGuard;
using quillmoor::testing::RealtimeViolations;

// Every automated change passes through two of JUCE's own listener lists (the
// parameter's and the state tree's adapter), each behind an uncontended lock.
// Hosts deliver automation on the audio thread that way; our listeners add none.
constexpr std::size_t juceLocksPerChange = 2;

constexpr int varyingSizes = 0;   // a block size meaning "1 to 4096 frames, changing every block"
constexpr int largestVaryingBlock = 4096;

struct Run
{
    double rate;
    int blockSize;
    bool keyed = false;   // the side-chain input on, holding the tone too
};

// A host's side of one run: the next block's length and its MIDI.
class HostFeed
{
public:
    explicit HostFeed (int size) : blockSize (size) { midi.ensureSize (1024); }

    int nextLength (int framesLeft)
    {
        seed = seed * 1664525u + 1013904223u;
        const int wanted = blockSize == varyingSizes ? 1 + static_cast<int> (seed >> 8) % largestVaryingBlock : blockSize;
        return std::min (wanted, framesLeft);
    }

    // A learnt controller moving, and one nobody learnt, at the start and the end of the block.
    juce::MidiBuffer& controllers (int length, int block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, block % 128), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 21, (block * 7) % 128), length - 1);
        return midi;
    }

    // A loud, rising and falling tone that keeps the compressor working.
    static void fill (juce::AudioBuffer<float>& audio, int length, double rate, juce::int64 start)
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < length; ++i)
            {
                const double t = static_cast<double> (start + i) / rate;
                const double envelope = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 7.0 * t);
                audio.setSample (ch, i, static_cast<float> (0.9 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * ch) * t)));
            }
    }

private:
    int blockSize;
    juce::uint32 seed = 1;
    juce::MidiBuffer midi;
};

void learnController (quillmoor::hw::Processor& processor, const char* paramId, int controller)
{
    processor.midiLearn().armFor (paramId);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, 64), 0);
    juce::AudioBuffer<float> audio (2, 16);
    audio.clear();
    processor.processBlock (audio, midi);
    processor.midiLearn().timerCallback();
}

// Moves three parameters a block in turn, and the bypass now and then, the way
// a host's automation arrives: on the audio thread, just before the block.
// Returns how many changes it made.
std::size_t automate (quillmoor::hw::Processor& processor, int block)
{
    const auto& parameters = processor.getParameters();
    for (int k = 0; k < 3; ++k)
    {
        const int index = (3 * block + k) % parameters.size();
        const float phase = static_cast<float> (block) * 0.05f + static_cast<float> (index);
        parameters[index]->setValueNotifyingHost (0.5f + 0.5f * std::sin (phase));
    }
    if (block % 8 != 5)
        return 3;
    processor.getBypassParameter()->setValueNotifyingHost (block % 16 == 5 ? 1.0f : 0.0f);
    return 4;
}

// The first violation of the run, with where it happened; empty when there is none.
std::string play (const Run& run)
{
    quillmoor::hw::Processor processor (hwcorvanecomp::makeUnit());
    if (run.keyed)
        processor.enableAllBuses();
    learnController (processor, "threshold", 20);
    const int largest = run.blockSize == varyingSizes ? largestVaryingBlock : run.blockSize;
    processor.prepareToPlay (run.rate, largest);
    processor.taps().setStreamsEnabled (true);

    HostFeed host (run.blockSize);
    juce::AudioBuffer<float> audio (processor.getTotalNumInputChannels(), largest);
    // 50 ms, and at least a dozen of the largest blocks.
    const auto total = std::max (static_cast<juce::int64> (run.rate * 0.05), static_cast<juce::int64> (12 * largest));
    int block = 0;
    for (juce::int64 done = 0; done < total; ++block)
    {
        const int length = host.nextLength (static_cast<int> (total - done));
        HostFeed::fill (audio, length, run.rate, done);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), length);
        auto& midi = host.controllers (length, block);

        RealtimeViolations automation, callback;
        std::size_t changes = 0;
        {
            RealtimeGuard guard;
            changes = automate (processor, block);
            automation = guard.violations();
        }
        {
            RealtimeGuard guard;
            processor.processBlock (view, midi);
            callback = guard.violations();
        }

        const auto where = " in block " + std::to_string (block) + " (" + std::to_string (length) + " frames)";
        if (! callback.none())
            return "processBlock: " + callback.describe() + where;
        if (automation.allocations + automation.frees + automation.blockingCalls != 0
            || automation.locks > changes * juceLocksPerChange)
            return "automation: " + automation.describe() + where;
        done += length;
    }
    return {};
}
} // namespace

TEST (CorvaneRealtime, EveryRateAndBlockSizeWithAutomationAndMidi)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const int blockSize : { 1, 7, 64, 256, 512, 4096, varyingSizes })
        {
            const auto failure = play ({ rate, blockSize });
            EXPECT_TRUE (failure.empty()) << rate << " Hz, blocks of "
                                          << (blockSize == varyingSizes ? std::string ("varying size") : std::to_string (blockSize))
                                          << ": " << failure;
        }
}

// The side chain's path on the audio thread, with EXT SC among the automated switches.
TEST (CorvaneRealtime, WithTheSideChainInputOn)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    for (const double rate : { 48000.0, 192000.0 })
        for (const int blockSize : { 1, 64, 4096, varyingSizes })
        {
            const auto failure = play ({ rate, blockSize, true });
            EXPECT_TRUE (failure.empty()) << rate << " Hz, blocks of " << blockSize << ": " << failure;
        }
}
