#pragma once

// A small in-process plug-in for the validator's tests: a gain after a fixed
// delay, with a delayed bypass and saved state, that can be given one of the
// faults the validator exists to catch.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace quillmoor::host::testing
{

/** The faults the plug-in can be made to have. */
enum class Fault
{
    none,
    nanOnLoudInput,        ///< a sample beyond 0.9 comes out as NaN
    passesDenormals,       ///< tiny values go through instead of being flushed
    clickAtBlockStart,     ///< each block starts with a small step
    bypassWithoutDelay,    ///< the bypass passes the input through undelayed
    forgetsState,          ///< the state is saved empty and restoring it does nothing
    refusesMono,           ///< only stereo is accepted
    noBypassParameter,     ///< the host gets no bypass parameter
    runsOutOfInstances,    ///< from the third instance on the plug-in cannot be made: it never gives back what it takes
    unstableAtHighRates,   ///< prepared above 100 kHz, its filter runs away
    jumpsWhenAutomated,    ///< a gain change jumps in as a spike at the next block's start instead of ramping
    emptyStateOffMessageThread, ///< asked from another thread than the message thread, it saves nothing
    nanOnSilence,          ///< a silent block comes out as NaN: it divides by the block's level
    accumulatesDc,         ///< DC builds up at the output: a DC blocker wound the wrong way
    editorOfNoSize,        ///< the editor opens at 0 x 0
    editorNeverMade,       ///< it says it has an editor but makes none
    editorDrawsNothing     ///< the editor's window opens but nothing is ever drawn into it
};

/** Whether a fault makes the plug-in's factory fail after `made` instances were made. */
bool refusesInstance (Fault fault, int made);

/** A parameter as hosts see one: a gain from 0 to 1, or a switch. */
class FakeParameter : public juce::HostedAudioProcessorParameter
{
public:
    /** A continuous parameter, or a switch when isSwitch. */
    FakeParameter (juce::String id, juce::String name, float defaultValue, bool isSwitch);

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return byDefault; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return {}; }
    juce::String getText (float normalised, int) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isBoolean() const override { return switchLike; }
    juce::String getParameterID() const override { return id; }

private:
    juce::String id;
    juce::String name;
    float byDefault;
    bool switchLike;
    std::atomic<float> value;
};

/** The plug-in's fixed latency, in samples. */
constexpr int faultyLatency = 16;

/** A delay and a gain, with one chosen fault. */
class FaultyPlugin : public juce::AudioPluginInstance
{
public:
    explicit FaultyPlugin (Fault fault);

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return "Faulty"; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

private:
    float processSample (int channel, float input, bool bypassed, bool blockStart, float jump);

    Fault fault;
    FakeParameter* gain = nullptr;
    FakeParameter* bypass = nullptr;
    juce::AudioBuffer<float> delayLine { 2, faultyLatency };
    int position = 0;
    double rate = 48000.0;
    float lastGain = 0.5f;
    float runaway[2] = {};
    float dcSum[2] = {};
};

} // namespace quillmoor::host::testing
