/*
 * Sets a hosted processor's bus layout, builds buffers laid out as it expects, and processes them
 * in place, one block at a time, with an empty MIDI buffer. The layout comes first, because
 * bufferFor and outputsOf read the channel counts and bus positions it gives; processBlock then
 * runs on a view of the caller's samples, so the caller's buffer holds the output afterwards.
 */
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
    // The layout counts as set only when the main buses then report the asked-for channel count.
    return plugin.setBusesLayout (layout) && plugin.getMainBusNumInputChannels() == channels
           && plugin.getMainBusNumOutputChannels() == channels;
}

int bufferChannels (const juce::AudioProcessor& plugin)
{
    return std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

void processBlock (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, int start, int length)
{
    // This buffer refers to the frames without copying, so the processor writes straight into
    // audio.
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
        // The clamp keeps each block from one frame to what is left: with 1000 frames and
        // fixedBlocks (512) the blocks are 512 then 488, and a sizer returning 0 still advances.
        const int length = juce::jlimit (1, total - start, sizer (total - start));
        processBlock (plugin, audio, start, length);
        start += length;
    }
}

bool useSideChain (juce::AudioProcessor& plugin, int channels)
{
    auto layout = plugin.getBusesLayout();
    if (layout.inputBuses.size() < 2)
        return false;

    // Any count other than 1 asks for stereo.
    layout.inputBuses.getReference (1) = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return plugin.setBusesLayout (layout) && plugin.getChannelCountOfBus (true, 1) == channels;
}

// Output channels beyond the inputs start silent, as in a host's buffer.
juce::AudioBuffer<float> bufferFor (const juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& signal,
                                    const juce::AudioBuffer<float>* key)
{
    const int frames = signal.getNumSamples();
    juce::AudioBuffer<float> buffer (bufferChannels (plugin), frames);
    buffer.clear();

    const auto fill = [&] (int bus, const juce::AudioBuffer<float>& from)
    {
        const int first = plugin.getChannelIndexInProcessBlockBuffer (true, bus, 0);
        for (int ch = 0; ch < plugin.getChannelCountOfBus (true, bus); ++ch)
            buffer.copyFrom (first + ch, 0, from, std::min (ch, from.getNumChannels() - 1), 0, frames);
    };
    // With no input bus there is no channel to fill, and the buffer stays silent.
    if (plugin.getBusCount (true) == 0)
        return buffer;
    fill (0, signal);
    if (key != nullptr && plugin.getBusCount (true) > 1)
        fill (1, *key);
    return buffer;
}

juce::AudioBuffer<float> outputsOf (const juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio)
{
    const int channels = std::min (plugin.getTotalNumOutputChannels(), audio.getNumChannels());
    // Points at the buffer's first channels instead of copying, so it is usable only while audio
    // lives.
    return { audio.getArrayOfWritePointers(), channels, audio.getNumSamples() };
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
