#include "HostedAudio.h"

#include <cmath>

namespace quillmoor::host
{

bool useChannels (juce::AudioProcessor& plugin, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    auto layout = plugin.getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    return plugin.setBusesLayout (layout) && plugin.getMainBusNumInputChannels() == channels
           && plugin.getMainBusNumOutputChannels() == channels;
}

int bufferChannels (const juce::AudioProcessor& plugin)
{
    return std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

void processBlock (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, int start, int length)
{
    juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}

BlockSizer fixedBlocks (int size)
{
    return [size] (int framesLeft) { return std::min (size, framesLeft); };
}

void processInBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, const BlockSizer& sizer, int from)
{
    const int total = audio.getNumSamples();
    for (int start = from; start < total;)
    {
        const int length = juce::jlimit (1, total - start, sizer (total - start));
        processBlock (plugin, audio, start, length);
        start += length;
    }
}

juce::AudioBuffer<float> bufferFor (const juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& signal)
{
    const int channels = bufferChannels (plugin);
    juce::AudioBuffer<float> buffer (channels, signal.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, signal, std::min (ch, signal.getNumChannels() - 1), 0, signal.getNumSamples());
    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* data = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return false;
    }
    return true;
}

} // namespace quillmoor::host
