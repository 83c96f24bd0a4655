// The processor shared between the threads a host and the editor use: the
// audio thread, a host thread saving and restoring state, and the message
// thread's timers and editor. Run under ThreadSanitizer (./test.sh --tsan),
// these show the hand-overs are free of data races.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"
#include "HwUiFeed.h"
#include "support/DelayPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillmoor;
using quillmoor::testing::delayUnit;

namespace
{
void playBlock (hw::Processor& p, int frames, float level = 0.25f)
{
    juce::AudioBuffer<float> buffer (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, level * static_cast<float> ((i % 7) - 3) / 3.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

juce::MemoryBlock stateOf (hw::Processor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

// Runs work on a second thread while the calling (message) thread repeats
// tick, then joins.
template <typename Work, typename Tick>
void whileRunning (Work&& work, Tick&& tick)
{
    std::atomic<bool> done { false };
    std::thread other ([&] { work(); done = true; });
    while (! done)
        tick();
    other.join();
}
} // namespace

TEST (ProcessorThreads, AStateRestoredOnAHostThreadLeavesMidiLearnAndUndoToTheMessageThread)
{
    hw::Processor source (delayUnit (0));
    source.prepareToPlay (48000.0, 64);
    source.midiLearn().armFor ("level");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 21, 0), 0);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    source.processBlock (buffer, midi);
    source.midiLearn().timerCallback();
    ASSERT_EQ (source.midiLearn().getMappings().size(), 1u);
    const auto chunk = stateOf (source);

    hw::Processor p (delayUnit (0));
    p.prepareToPlay (48000.0, 64);
    p.undoHistory().checkpoint();
    whileRunning ([&]
    {
        for (int i = 0; i < 200; ++i)
            p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    },
    [&]
    {
        p.midiLearn().timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_EQ (p.midiLearn().getMappings().size(), 1u);
    EXPECT_EQ (p.midiLearn().getMappings()[0].paramId, "level");
    EXPECT_EQ (p.midiLearn().getMappings()[0].controller, 21);
    EXPECT_EQ (p.undoHistory().numUndoPoints(), 0) << "a restored project starts a fresh history";
}

TEST (ProcessorThreads, SavesRaceTheEditorsViewPropertiesSafely)
{
    hw::Processor p (delayUnit (0));
    whileRunning ([&]
    {
        for (int i = 0; i < 300; ++i)
        {
            const auto chunk = stateOf (p);
            p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        }
    },
    [&, n = 0]() mutable
    {
        p.setViewProperty ("traceGr", (++n & 1) != 0);
        p.setViewProperty ("paneMeter", n % 3);
        juce::ignoreUnused (p.getViewProperty ("traceIn", true));
    });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto saved = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    for (const auto* name : { "COMPARE", "HW_VIEW" })
    {
        int count = 0;
        for (const auto* child : xml->getChildWithTagNameIterator (name))
            count += child != nullptr ? 1 : 0;
        EXPECT_EQ (count, 1) << name;
    }
}

TEST (ProcessorThreads, InputAndOutputStreamsStayTheSameLengthWhileTheSwitchFlips)
{
    // The product's engine takes long enough per block for the switch to flip
    // between the input and the output taps of one block.
    hw::Processor p (hwcorvanecomp::makeUnit());
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> flipping { true };
    std::thread editor ([&]
    {
        for (bool on = true; flipping; on = ! on)
            p.taps().setStreamsEnabled (on);
    });
    size_t in = 0, out = 0, side = 0;
    for (int block = 0; block < 1000; ++block)
    {
        playBlock (p, 256);
        p.taps().inMid.drain ([&] (float) { ++in; });
        p.taps().outMid.drain ([&] (float) { ++out; });
        p.taps().outSide.drain ([&] (float) { ++side; });
    }
    flipping = false;
    editor.join();

    EXPECT_EQ (in, out);
    EXPECT_EQ (side, out);
}

TEST (ProcessorThreads, ThePreparationsDataIsNeverMixedWithStaleData)
{
    hw::Processor p (delayUnit (0));
    p.prepareToPlay (48000.0, 256);
    hw::FeedCollector collector;
    collector.collect (p.taps(), 48000.0, true);

    whileRunning ([&]
    {
        for (int round = 0; round < 60; ++round)
        {
            p.prepareToPlay (round % 2 == 0 ? 96000.0 : 48000.0, 256);
            for (int block = 0; block < 8; ++block)
                playBlock (p, 256, round % 2 == 0 ? 0.5f : 0.25f);
            juce::ignoreUnused (p.taps().latestGrDb());
        }
    },
    [&] { juce::ignoreUnused (collector.collect (p.taps(), 48000.0, true)); });

    // Stale data is dropped at the first drain after a preparation (a queue
    // the editor left full would drop the new data instead, so it drains once first).
    playBlock (p, 64);
    collector.collect (p.taps(), 48000.0, true);
    playBlock (p, 64);
    p.prepareToPlay (48000.0, 256);
    playBlock (p, 128);
    const auto& feed = collector.collect (p.taps(), 48000.0, true);
    ASSERT_EQ (feed.frameCount, 1);
    EXPECT_EQ (feed.frames[0].numSamples, 128);
    EXPECT_EQ (feed.newSamples, 128);
}
