#include "FaultyPlugin.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quillmoor::host::testing
{

// The current value starts at the default, so an untouched parameter reads back its default.
FakeParameter::FakeParameter (juce::String parameterId, juce::String parameterName, float defaultValue, bool isSwitch)
    : id (std::move (parameterId)),
      name (std::move (parameterName)),
      byDefault (defaultValue),
      switchLike (isSwitch),
      value (defaultValue)
{
}

// A switch reads "On" from 0.5 upwards; anything else shows two decimals, so 0.5 gives "0.50".
juce::String FakeParameter::getText (float normalised, int) const
{
    if (switchLike)
        return normalised >= 0.5f ? "On" : "Off";
    return juce::String (normalised, 2);
}

// Like JUCE's own parameters, a number out of range is clamped and text that
// is no number reads as 0.
float FakeParameter::getValueForText (const juce::String& text) const
{
    // Only "on", in any case and with spaces trimmed, turns a switch on; every other text turns it
    // off.
    if (switchLike)
        return text.trim().equalsIgnoreCase ("on") ? 1.0f : 0.0f;
    // For example, "1.7" gives 1.0 and "abc" gives 0.0, since getFloatValue reads non-numeric text
    // as 0.
    return juce::jlimit (0.0f, 1.0f, text.getFloatValue());
}

// A switch reports two steps, so randomValueFor picks exactly 0 or 1 for it; the default step
// count makes randomValueFor treat gain as continuous.
int FakeParameter::getNumSteps() const
{
    return switchLike ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

//==============================================================================
FaultyPlugin::FaultyPlugin (Fault chosen)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      fault (chosen)
{
    // The raw pointers are taken before ownership moves into the processor, which keeps the
    // parameters alive for as long as the plug-in.
    auto gainParameter = std::make_unique<FakeParameter> ("gain", "Gain", 0.5f, false);
    auto bypassParameter = std::make_unique<FakeParameter> ("bypass", "Bypass", 0.0f, true);
    gain = gainParameter.get();
    bypass = bypassParameter.get();
    addHostedParameter (std::move (gainParameter));
    addHostedParameter (std::move (bypassParameter));
    // The reported latency matches the ring length, since position wraps modulo faultyLatency and
    // each sample leaves the ring exactly that many frames later.
    setLatencySamples (faultyLatency);
}

void FaultyPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.pluginFormatName = "Internal";
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
}

// Main input must equal main output and be mono or stereo; refusesMono additionally rejects mono,
// which the validator's mono preparation reports as a refusal.
bool FaultyPlugin::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto out = layout.getMainOutputChannelSet();
    const bool mono = out == juce::AudioChannelSet::mono();
    if (mono && fault == Fault::refusesMono)
        return false;
    return (mono || out == juce::AudioChannelSet::stereo()) && layout.getMainInputChannelSet() == out;
}

// With runsOutOfInstances this turns true once made reaches 2, so creation fails from that point
// on.
bool refusesInstance (Fault fault, int made)
{
    return fault == Fault::runsOutOfInstances && made >= 2;
}

void FaultyPlugin::prepareToPlay (double sampleRate, int)
{
    delayLine.clear();
    position = 0;
    rate = sampleRate;
    std::fill (std::begin (runaway), std::end (runaway), 0.0f);
    std::fill (std::begin (dcSum), std::end (dcSum), 0.0f);
}

// The ring slot is read before it is overwritten, which is what delays the input by the ring
// length; bypass returns that delayed sample so latency stays constant, except under
// bypassWithoutDelay.
float FaultyPlugin::processSample (int channel, float input, bool bypassed, bool blockStart, float jump)
{
    const float delayed = delayLine.getSample (channel, position);
    delayLine.setSample (channel, position, input);

    if (bypassed)
        return fault == Fault::bypassWithoutDelay ? input : delayed;

    float output = delayed * gain->getValue();
    // The 1.01 feedback makes the output grow each sample: a steady output of 1 reaches about
    // 2.01, then 3.03, and so on, but only above 100 kHz.
    if (fault == Fault::unstableAtHighRates && rate > 100000.0)
        output = runaway[channel] = runaway[channel] * 1.01f + output;
    // The running input sum is added scaled by 0.001, so a constant input of 0.5 adds 0.0005 more
    // offset with every sample.
    if (fault == Fault::accumulatesDc)
        output += (dcSum[channel] += input) * 1.0e-3f;
    if (blockStart)
        output += jump;
    if (fault == Fault::nanOnLoudInput && std::abs (input) > 0.9f)
        output = std::numeric_limits<float>::quiet_NaN();
    // Values smaller than the smallest normal float are flushed to zero, except under
    // passesDenormals.
    if (fault != Fault::passesDenormals && std::abs (output) < std::numeric_limits<float>::min())
        output = 0.0f;
    if (fault == Fault::clickAtBlockStart && blockStart)
        output += 0.001f;
    return output;
}

void FaultyPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const bool bypassed = bypass->getValue() >= 0.5f;
    const int channels = std::min (buffer.getNumChannels(), 2);
    // The jump is 100 times the gain change since the last block, added only at each block's first
    // sample: gain moving from 0.5 to 0.6 adds 10.
    const float jump = fault == Fault::jumpsWhenAutomated ? 100.0f * (gain->getValue() - lastGain) : 0.0f;
    lastGain = gain->getValue();
    // Silence is measured across every channel before processing, so nanOnSilence turns a wholly
    // silent block entirely into NaN.
    const bool silent = buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const float output = processSample (ch, buffer.getSample (ch, i), bypassed, i == 0, jump);
            buffer.setSample (ch, i, fault == Fault::nanOnSilence && silent ? std::numeric_limits<float>::quiet_NaN() : output);
        }
        // The ring position advances once per frame, after every channel has read and written the
        // same slot.
        position = (position + 1) % faultyLatency;
    }
}

// The state is the gain alone, written as one 4-byte float; both state faults leave destData
// empty.
void FaultyPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    if (fault == Fault::forgetsState)
        return;
    if (fault == Fault::emptyStateOffMessageThread && ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    juce::MemoryOutputStream (destData, false).writeFloat (gain->getValue());
}

void FaultyPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything shorter than 4 bytes is ignored, so an empty state saved under a fault leaves the
    // gain unchanged.
    if (fault == Fault::forgetsState || sizeInBytes < 4)
        return;
    juce::MemoryInputStream stream (data, static_cast<size_t> (sizeInBytes), false);
    gain->setValue (stream.readFloat());
}

namespace
{
// A window of a fixed size, as a plug-in's editor is.
class FaultyEditor : public juce::AudioProcessorEditor
{
public:
    FaultyEditor (juce::AudioProcessor& plugin, int width, int height, bool draws)
        : juce::AudioProcessorEditor (plugin), drawing (draws)
    {
        // Opaque means nothing behind the editor is painted, so under editorDrawsNothing the
        // window stays black.
        setOpaque (true);
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override
    {
        if (drawing)
            g.fillAll (juce::Colours::darkgrey);
    }

private:
    const bool drawing;
};
} // namespace

// Each editor fault changes one thing: no editor at all, a 0 by 0 window, or a window that never
// paints; otherwise the editor is 400 by 300.
juce::AudioProcessorEditor* FaultyPlugin::createEditor()
{
    if (fault == Fault::editorNeverMade)
        return nullptr;
    const auto drawn = fault != Fault::editorDrawsNothing;
    return fault == Fault::editorOfNoSize ? new FaultyEditor (*this, 0, 0, drawn) : new FaultyEditor (*this, 400, 300, drawn);
}

// With noBypassParameter the host sees no bypass, though processBlock still reads the parameter's
// value.
juce::AudioProcessorParameter* FaultyPlugin::getBypassParameter() const
{
    return fault == Fault::noBypassParameter ? nullptr : bypass;
}

} // namespace quillmoor::host::testing
