// The framework processor: dry ring, bypass alignment, mono feeding, bus
// layouts, latency reporting, programs, host state and real-time safety.

#include "HwProcessor.h"
#include "support/DelayPort.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using quillmoor::testing::DelayPort;
using quillmoor::testing::delayUnit;

namespace
{
// Each test reaches the port of the one processor it made.
DelayPort& madePort()
{
    // The pointer is read at call time, so a test that makes a new processor on each pass of a
    // loop, as the mono test does, must call this after constructing that processor to reach its
    // port.
    return *quillmoor::testing::lastMadeDelayPort;
}

// A failed ASSERT_TRUE inside a void helper returns only from this helper, not from the calling
// test, so callers carry on with whatever layout the processor kept.
void setMono (hw::Processor& p)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
}

float rampSample (int index, int channel)
{
    // Values repeat every 1000 samples and never reach zero: index 0 gives 0.001 on the left and
    // -0.0005 on the right, and index 999 gives 1.0 and -0.5. A delayed ramp can therefore be told
    // apart from zero padding, and one channel from the other.
    return static_cast<float> ((index % 1000) + 1) * (channel == 0 ? 0.001f : -0.0005f);
}

// Plays `blocks` blocks of a ramp through the processor, switching bypass on
// and off at the given blocks, and returns the output.
juce::AudioBuffer<float> playRamp (hw::Processor& p, int blocks, int blockSize, std::initializer_list<int> toggleAt)
{
    // Holds the whole run, for example 200 blocks of 64 samples gives 12800 samples per channel.
    juce::AudioBuffer<float> out (2, blocks * blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto* bypass = p.getBypassParameter();

    for (int b = 0; b < blocks; ++b)
    {
        // The bypass parameter is flipped before the block is filled and processed, so each switch
        // lands exactly on the sample b * blockSize; reading the value below 0.5 as off makes each
        // listed block flip it between 0 and 1.
        for (int t : toggleAt)
            if (t == b)
                bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, rampSample (b * blockSize + i, ch));

        // The block is processed in place, so after this call it holds output, which is then
        // copied to its place in the result.
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return out;
}

float delayedRamp (int index, int channel, int delay)
{
    // The ideal output: zero for the first `delay` samples, then the ramp shifted, so with a delay
    // of 100 index 100 gives rampSample (0, channel).
    return index >= delay ? rampSample (index - delay, channel) : 0.0f;
}
} // namespace

TEST (ProcessorDryRing, IsAPowerOfTwoAboveLatencyAndAtLeast8192)
{
    // Latencies 0 and 5000 both give the 8192 floor, while 8192 gives 16384, because the ring must
    // be strictly longer than the latency.
    const std::pair<int, int> cases[] = { { 0, 8192 }, { 5000, 8192 }, { 8192, 16384 } };
    for (const auto& [latency, expected] : cases)
    {
        hw::Processor p (delayUnit (latency));
        EXPECT_EQ (p.dryRingLength(), 0) << "no ring before preparation";
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.dryRingLength(), expected) << "latency " << latency;
        EXPECT_EQ (p.getLatencySamples(), latency);
    }
}

TEST (ProcessorBypass, StaysSampleAlignedWhenToggledMidStream)
{
    constexpr int blockSize = 64;
    constexpr int bypassOn = 5;
    constexpr int bypassOff = 40;

    // 5000 is far longer than one 64-sample block, so the dry path must hold samples across many
    // blocks.
    for (int latency : { 0, 100, 5000 })
    {
        hw::Processor p (delayUnit (latency));
        p.prepareToPlay (48000.0, blockSize);
        // Bypass turns on at sample 320 (block 5) and off at sample 2560 (block 40); while it is
        // on, the dry output must also be delayed by the latency.
        const auto out = playRamp (p, 200, blockSize, { bypassOn, bypassOff });

        // After bypass the unit's own delay line still holds what it heard
        // before; only that stretch may differ from the ideal delayed input.
        const int staleFrom = bypassOff * blockSize;
        // With a latency of 100 the skipped stretch is samples 2560 to 2659; with a latency of 0
        // nothing is skipped.
        const int staleTo = staleFrom + latency;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                if (i >= staleFrom && i < staleTo)
                    continue;
                // Exact equality: both the processed and the bypassed paths must pass each sample
                // through unchanged, only shifted by the latency.
                ASSERT_EQ (out.getSample (ch, i), delayedRamp (i, ch, latency))
                    << "latency " << latency << ", channel " << ch << ", sample " << i;
            }
    }
}

TEST (ProcessorMono, FeedsThePortSilenceOrACopyOfTheLeft)
{
    // A real delay makes every chunk's output depend on where the chunk sits in
    // the block: a chunk handed the wrong stretch, or written back to the wrong
    // place, shows up at its edges.
    constexpr int delay = 5;
    constexpr int prepared = 32;
    constexpr int length = 100;   // longer than prepared: processed in chunks of 32, 32, 32 and 4
    // The input starts at 0.25 and rises by 0.001 per sample, so the zero padding and each
    // position stay distinct.
    const auto input = [] (int i) { return 0.25f + static_cast<float> (i) * 0.001f; };

    // The flag passed to delayUnit decides which of the two port expectations below must hold.
    for (bool silence : { true, false })
    {
        hw::Processor p (delayUnit (delay, silence));
        setMono (p);
        p.prepareToPlay (48000.0, prepared);

        juce::AudioBuffer<float> buffer (1, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, input (i));
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        // Taken after construction in this pass, so it is this pass's port.
        auto& port = madePort();
        EXPECT_EQ (port.rightWasSilent, silence);
        EXPECT_EQ (port.rightMatchedLeft, ! silence);
        // Output sample i must equal input i - 5 across the chunk edges at 32, 64 and 96.
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (buffer.getSample (0, i), i >= delay ? input (i - delay) : 0.0f)
                << "the left channel is processed in place, sample " << i << (silence ? " (silent right)" : " (copied right)");
    }
}

TEST (ProcessorLayouts, AcceptOnlyMatchingMonoOrStereo)
{
    // The support check needs no preparation.
    hw::Processor p (delayUnit (0));
    using Set = juce::AudioChannelSet;
    // Only an equal mono or stereo pair is accepted; mismatched widths, surround and a disabled
    // input are rejected.
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // A query only: unlike setBusesLayout in setMono, it leaves the processor's layout as it
        // was.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorLatency, AChangeInThePortReachesTheHostFromTheMessageThread)
{
    hw::Processor p (delayUnit (10));
    p.prepareToPlay (48000.0, 64);
    // The port's latency changes after preparation, from 10 to 20.
    madePort().delay = 20;

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getLatencySamples(), 10) << "the audio thread never reports";

    // Runs the message loop for 250 ms so the change can be carried over to the host there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_EQ (p.getLatencySamples(), 20);
    EXPECT_EQ (p.reportedLatency(), 20);
}

TEST (ProcessorPreparation, PreparesOnceThenReconfiguresOrStops)
{
    hw::Processor p (delayUnit (0));
    auto& port = madePort();

    p.prepareToPlay (44100.0, 64);
    EXPECT_EQ (port.configuredRate, 44100.0);
    p.prepareToPlay (44100.0, 64);
    // Repeated preparation at an unchanged rate never prepares the port again; it stops it
    // instead.
    EXPECT_EQ (p.prepareCount(), 1);
    EXPECT_EQ (port.stopCount, 1) << "the same rate again clears the unit";
    EXPECT_EQ (port.reconfigureCount, 0);

    // The sequence so far is one configuration at 44100, one stop, then one reconfiguration to
    // 96000 on the same port.
    p.prepareToPlay (96000.0, 64);
    EXPECT_EQ (p.prepareCount(), 1) << "a new rate reconfigures the port it has";
    EXPECT_EQ (port.reconfigureCount, 1);
    EXPECT_EQ (port.configuredRate, 96000.0);
    EXPECT_EQ (port.stopCount, 1);

    // A host reset stops the port once more, bringing the stop count to 2.
    p.reset();
    EXPECT_EQ (port.stopCount, 2);
}

TEST (ProcessorPreparation, FirstBlockSettlesThePortAtTheUsersValues)
{
    hw::Processor p (delayUnit (0));
    auto& port = madePort();
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;

    p.prepareToPlay (48000.0, 64);
    // Set between prepareToPlay and the first block; the port must receive 0.8 before it is
    // stopped.
    p.getParameters()[0]->setValueNotifyingHost (0.8f);   // a host restoring state after preparing
    p.processBlock (buffer, midi);
    EXPECT_EQ (port.stopCount, 1);
    EXPECT_EQ (port.appliedBeforeLastStop, 1) << "the values arrive before the port settles";
    EXPECT_FLOAT_EQ (port.lastFirstValue, 0.8f);

    p.processBlock (buffer, midi);
    EXPECT_EQ (port.stopCount, 1) << "only the first block after preparing settles";

    // The reset stops once (count 2) and marks the next block to settle again (count 3).
    p.reset();
    p.processBlock (buffer, midi);
    EXPECT_EQ (port.stopCount, 3) << "a host reset settles again on the next block";
    EXPECT_EQ (port.appliedBeforeLastStop, 3);
}

TEST (ProcessorRealtime, ProcessBlockNeitherAllocatesNorLocks)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    for (bool mono : { false, true })
    {
        // A latency of 100 makes both the delay line and the dry ring carry samples across blocks.
        hw::Processor p (delayUnit (100, false));
        if (mono)
            setMono (p);
        p.prepareToPlay (48000.0, 512);
        // Enabling the streams makes processBlock write the taps too, so that work is also
        // watched.
        p.taps().setStreamsEnabled (true);

        const int channels = mono ? 1 : 2;
        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        // Reserves MIDI storage before any guarded block, so processing never has to grow it.
        midi.ensureSize (64);
        auto* bypass = p.getBypassParameter();
        auto* level = p.getParameters()[0];

        // Twenty blocks, with the level cycling through seven values and bypass switching on at
        // block 10, so both paths and the switch run under the guard.
        for (int b = 0; b < 20; ++b)
        {
            buffer.clear();
            buffer.setSample (0, 0, 1.0f);
            level->setValueNotifyingHost (static_cast<float> (b % 7) / 7.0f);
            if (b == 10)
                bypass->setValueNotifyingHost (1.0f);

            // Made after the buffer set-up and parameter changes, so only the calls made inside
            // processBlock are counted.
            quillmoor::testing::RealtimeGuard guard;
            p.processBlock (buffer, midi);
            const auto v = guard.violations();
            // Stops at the first offending block and names the layout, the block and what the
            // guard saw.
            ASSERT_TRUE (v.none()) << (mono ? "mono" : "stereo") << " block " << b << ": " << v.describe();
        }
    }
}

TEST (ProcessorPrograms, StepInGroupedOrderAndApplyDefaults)
{
    auto unit = delayUnit (0);
    // Only the last preset lists a value, level 2.0; the others list nothing.
    unit.presets = { { "P", {} }, { "G / a", {} }, { "H / b", {} }, { "G / c", {} }, { "Q", { { "level", 2.0f } } } };
    hw::Processor p (std::move (unit));

    // The two names without a slash come first in list order (P at 0, Q at 4), then G's entries
    // (1, 3), then H's (2).
    EXPECT_EQ (p.programOrder(), (std::vector<int> { 0, 4, 1, 3, 2 }));
    EXPECT_EQ (p.getNumPrograms(), 5);
    // Names are looked up by preset index, not by position in programOrder; an index past the end
    // gives "Init".
    EXPECT_EQ (p.getProgramName (1), "G / a");
    EXPECT_EQ (p.getProgramName (9), "Init");

    auto* level = p.getParameters()[0];
    p.setCurrentProgram (4);
    // Preset 4 stores the plain level 2.0, which the parameter reports as the normalized 0.2.
    EXPECT_FLOAT_EQ (level->getValue(), 0.2f);
    EXPECT_EQ (p.getCurrentProgram(), 4);

    p.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (level->getValue(), 0.5f) << "what a preset does not list goes to its default";
    p.setCurrentProgram (17);
    // An out-of-range program leaves the current program at 0.
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

