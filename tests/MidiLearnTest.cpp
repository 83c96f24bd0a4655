// MIDI learn: learning, dispatch from the audio thread, glides and state.

#include "HwProcessor.h"
#include "support/DelayPort.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quillmoor;
using quillmoor::testing::delayUnit;

namespace
{
// A unit whose "level" knob is continuous, "mode" a choice and "on" a switch.
struct LearnRig
{
    // The processor is prepared once at 48 kHz with 64-sample blocks before any block is played.
    LearnRig() { processor.prepareToPlay (48000.0, 64); }

    void play (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        // Each message gets its own sample position, 0, 1, 2 and so on, so the messages keep their
        // order within the block.
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent (m, position++);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    // The order matters: arm first, then send the controller through the audio path, then run the
    // timer. The audio block only passes the controller on, and the mapping is made in
    // timerCallback.
    void learn (const char* paramId, int channel, int controller)
    {
        learnMidi().armFor (paramId);
        play ({ juce::MidiMessage::controllerEvent (channel, controller, 0) });
        learnMidi().timerCallback();
    }

    hw::MidiLearn& learnMidi() { return processor.midiLearn(); }
    float value (const char* id) { return processor.parameterTree().getParameter (id)->getValue(); }

    hw::Processor processor { delayUnit (0) };
};

juce::MidiMessage cc (int channel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}
} // namespace

TEST (MidiLearn, LearningMovesAControllerAndReplacesAParametersMapping)
{
    LearnRig rig;
    auto& learn = rig.learnMidi();
    int controller = 0, channel = 0;

    // CC 7 on channel 1 is taken first by level and then by mode, which must take it away from
    // level.
    rig.learn ("level", 1, 7);
    EXPECT_EQ (learn.getState(), hw::MidiLearn::learned);
    EXPECT_EQ (learn.getLastLearnedParameter(), "level");
    ASSERT_TRUE (learn.getMappingFor ("level", controller, channel));
    EXPECT_EQ (controller, 7);
    EXPECT_EQ (channel, 1);

    rig.learn ("mode", 1, 7);
    EXPECT_FALSE (learn.getMappingFor ("level", controller, channel)) << "CC 7 moved to the second parameter";
    EXPECT_TRUE (learn.getMappingFor ("mode", controller, channel));

    // Learning mode again on channel 16, controller 20, must leave exactly one mapping, the new
    // one.
    rig.learn ("mode", 16, 20);
    ASSERT_EQ (learn.getMappings().size(), 1u) << "relearning replaces the old mapping";
    EXPECT_EQ (learn.getMappings()[0].controller, 20);
    EXPECT_EQ (learn.getMappings()[0].channel, 16);

    learn.removeMapping ("mode");
    EXPECT_TRUE (learn.getMappings().empty());
}

TEST (MidiLearn, OnlyTheFirstControllerOfABlockIsCaptured)
{
    LearnRig rig;
    auto& learn = rig.learnMidi();
    // startLearn listens without a target parameter, so the state stops at heard until
    // completeLearn names a parameter.
    learn.startLearn();
    // Of the two controllers in this block, only the first (channel 3, controller 11) may be kept.
    rig.play ({ cc (3, 11, 0), cc (4, 12, 0) });
    learn.timerCallback();

    EXPECT_EQ (learn.getState(), hw::MidiLearn::heard);
    EXPECT_EQ (learn.getHeardController(), 11);
    EXPECT_EQ (learn.getHeardChannel(), 3);

    learn.completeLearn ("on");
    EXPECT_EQ (learn.getState(), hw::MidiLearn::learned);
    int controller = 0, channel = 0;
    ASSERT_TRUE (learn.getMappingFor ("on", controller, channel));
    EXPECT_EQ (controller, 11);
}

TEST (MidiLearn, SwitchesAndChoicesJumpWhileKnobsGlideExactlyHome)
{
    LearnRig rig;
    auto& learn = rig.learnMidi();
    rig.learn ("mode", 16, 1);
    rig.learn ("on", 2, 5);
    rig.learn ("level", 1, 7);

    // Choice and switch values are applied whole on the first tick. The knob, starting at its
    // default of 0.5, moves only by glideStep of the remaining distance.
    rig.play ({ cc (16, 1, 127), cc (2, 5, 0), cc (1, 7, 127) });
    learn.timerCallback();
    EXPECT_EQ (rig.value ("mode"), 1.0f) << "a choice lands at once on channel 16";
    EXPECT_EQ (rig.value ("on"), 0.0f);

    // The knob starts at its default 0.5: each tick covers about half the way.
    const float afterOne = rig.value ("level");
    EXPECT_NEAR (afterOne, 0.5f + 0.5f * hw::MidiLearn::glideStep, 1e-6f);
    learn.timerCallback();
    // Each further tick multiplies the remaining distance to 1.0 by (1 - glideStep).
    EXPECT_NEAR (1.0f - rig.value ("level"), (1.0f - afterOne) * (1.0f - hw::MidiLearn::glideStep), 1e-6f);

    // Thirty ticks are enough for the glide to end, and the value must then be exactly 1.0, not
    // merely close to it.
    for (int tick = 0; tick < 30 && learn.activeGlides() > 0; ++tick)
        learn.timerCallback();
    EXPECT_EQ (learn.activeGlides(), 0);
    EXPECT_EQ (rig.value ("level"), 1.0f) << "lands exactly";
}

// The 60 Hz tick runs only while there is something to do: waiting for a
// controller, values that arrived, a glide on its way.
TEST (MidiLearn, TicksOnlyWhileThereIsWork)
{
    LearnRig rig;
    auto& learn = rig.learnMidi();
    EXPECT_FALSE (learn.isTicking()) << "an instance at rest does not tick";
    learn.armFor ("level");
    EXPECT_TRUE (learn.isTicking()) << "listening for a controller";
    rig.play ({ cc (1, 7, 0) });
    learn.timerCallback();
    EXPECT_FALSE (learn.isTicking()) << "learned, nothing left to do";

    rig.play ({ cc (1, 7, 127) });
    // A controller that arrives from the audio thread does not start the tick; wake, called off
    // the audio thread, is what restarts it.
    EXPECT_FALSE (learn.isTicking()) << "the audio thread cannot start a timer";
    learn.wake();
    EXPECT_TRUE (learn.isTicking());
    for (int tick = 0; tick < 60 && learn.isTicking(); ++tick)
        learn.timerCallback();
    EXPECT_FALSE (learn.isTicking()) << "the glide home ended";
    EXPECT_EQ (rig.value ("level"), 1.0f);
}

TEST (MidiLearn, EveryControllerValueEndsItsGlide)
{
    // On a 0..11 dial many values n / 127 do not survive the parameter's
    // round trip through its own units; their glides must still end.
    auto unit = delayUnit (0);
    // Raising the maximum to 11 changes the parameter's units, so a value of n / 127 may come back
    // slightly different after conversion.
    unit.params[0].max = 11.0f;
    hw::Processor processor (std::move (unit));
    processor.prepareToPlay (48000.0, 64);
    auto& learn = processor.midiLearn();
    learn.armFor ("level");

    juce::AudioBuffer<float> buffer (2, 64);
    // Each send plays one block holding the controller and then runs one tick; the first send, of
    // 0, completes learning.
    const auto send = [&] (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (cc (1, 7, value), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
        learn.timerCallback();
    };
    send (0);
    ASSERT_EQ (learn.getState(), hw::MidiLearn::learned);

    for (int value = 0; value < 128; ++value)
    {
        send (value);
        for (int tick = 0; tick < 40 && learn.activeGlides() > 0; ++tick)
            learn.timerCallback();
        // Every one of the 128 values must end its glide within 40 ticks and settle within 1e-6 of
        // value / 127.
        ASSERT_EQ (learn.activeGlides(), 0) << "controller value " << value;
        EXPECT_NEAR (processor.getParameters()[0]->getValue(), static_cast<float> (value) / 127.0f, 1e-6f);
    }
}

TEST (MidiLearn, IgnoresUnmappedChannelsAndControllersOutOfRange)
{
    LearnRig rig;
    auto& learn = rig.learnMidi();
    rig.learn ("on", 1, 7);
    const float before = rig.value ("on");

    const juce::MidiMessage highController (0xB0, 0x80 | 7, 127);   // controller 135: out of range
    // Channel 2 with controller 7, and channel 1 with controller 8, are both unmapped; together
    // with the out-of-range message, none of them may move "on".
    rig.play ({ cc (2, 7, 0), cc (1, 8, 0), highController });
    learn.timerCallback();
    EXPECT_EQ (rig.value ("on"), before);
}

TEST (MidiLearn, MappingsTravelWithTheHostStateAndMissingParametersAreDropped)
{
    LearnRig rig;
    rig.learn ("level", 1, 7);
    rig.learn ("on", 5, 64);

    juce::MemoryBlock chunk;
    // The mappings learned above travel inside the state chunk and are restored into a second,
    // fresh rig.
    rig.processor.getStateInformation (chunk);
    LearnRig restored;
    restored.processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (restored.learnMidi().getMappings().size(), 2u);

    restored.play ({ cc (5, 64, 0) });
    restored.learnMidi().timerCallback();
    EXPECT_EQ (restored.value ("on"), 0.0f) << "the restored mapping drives its parameter";

    juce::MemoryBlock withGhost;
    // Of the four entries, only the first is kept: "gone" names no parameter, cc 200 is out of
    // range and channel 17 does not exist. Loading this state also replaces the two mappings
    // restored earlier.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (
        "<TestUnit><MIDI_MAPPINGS><MAP cc=\"7\" ch=\"1\" param=\"level\"/><MAP cc=\"8\" ch=\"1\" param=\"gone\"/>"
        "<MAP cc=\"200\" ch=\"1\" param=\"on\"/><MAP cc=\"9\" ch=\"17\" param=\"mode\"/></MIDI_MAPPINGS></TestUnit>"),
        withGhost);
    restored.processor.setStateInformation (withGhost.getData(), static_cast<int> (withGhost.getSize()));
    ASSERT_EQ (restored.learnMidi().getMappings().size(), 1u);
    EXPECT_EQ (restored.learnMidi().getMappings()[0].paramId, "level");
}

TEST (MidiLearn, TheAudioPathNeitherAllocatesNorLocks)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    LearnRig rig;
    rig.learn ("level", 1, 7);
    rig.learn ("on", 1, 8);

    juce::MidiBuffer midi;
    // Reserving space before the guard starts keeps the buffer's own allocation out of the checked
    // block; learning is also done before the guard.
    midi.ensureSize (4096);
    for (int i = 0; i < 600; ++i)   // more than the queue holds: the rest is dropped
        midi.addEvent (cc (1, i % 2 == 0 ? 7 : 8, i % 128), i % 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    // Only the single processBlock call runs under the guard.
    quillmoor::testing::RealtimeGuard guard;
    rig.processor.processBlock (buffer, midi);
    const auto v = guard.violations();
    EXPECT_TRUE (v.none()) << v.describe();
}

TEST (MidiLearn, AudioThreadHandsControllersToTheMessageThreadWhileBothRun)
{
    LearnRig rig;
    rig.learn ("level", 1, 7);
    rig.learn ("on", 1, 8);
    auto& learn = rig.learnMidi();

    // The flag is atomic so the message-thread loop sees the audio thread finish.
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int block = 0; block < 2000; ++block)
        {
            midi.clear();
            // Every block sends CC 7 with value block % 128 at position 0, and a CC 8 that
            // alternates between 127 and 0 at position 32.
            midi.addEvent (cc (1, 7, block % 128), 0);
            midi.addEvent (cc (1, 8, block % 2 == 0 ? 127 : 0), 32);
            buffer.clear();
            rig.processor.processBlock (buffer, midi);
        }
        done = true;
    });

    // The message thread runs ticks for as long as the audio thread plays, so queue writes and
    // reads overlap.
    while (! done)
        learn.timerCallback();
    audio.join();
    learn.timerCallback();   // empties the queue, which may have dropped values while full

    rig.play ({ cc (1, 7, 127), cc (1, 8, 0) });
    // The tick == 0 condition runs at least one tick, which applies the final values even before
    // any glide is active; later ticks finish the glide.
    for (int tick = 0; tick < 60 && (tick == 0 || learn.activeGlides() > 0); ++tick)
        learn.timerCallback();

    EXPECT_EQ (rig.value ("level"), 1.0f) << "the last controller value wins";
    EXPECT_EQ (rig.value ("on"), 0.0f);
}
