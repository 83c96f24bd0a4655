/*
 * Drives a recording through the processor in whole blocks and, after each 1/30 s of audio,
 * collects the taps into a feed for the caller.
 */
#include "ShotSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillmoor::shot
{

bool playRecording (const juce::File& file, quillmoor::hw::Processor& processor, double seconds, bool wantSamples,
                    const std::function<void (const quillmoor::hw::UiFeed&)>& tick)
{
    constexpr int blockSize = 512;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;

    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    quillmoor::hw::FeedCollector collector;
    collector.collect (processor.taps(), rate, wantSamples);   // switches the sample streams on or off

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int perTick = static_cast<int> (rate / 30.0);
    int sinceTick = 0;
    const auto length = std::min<juce::int64> (reader->lengthInSamples, static_cast<juce::int64> (seconds * rate));
    // Only whole blocks are played; a tail shorter than a block is skipped.
    for (juce::int64 at = 0; at + blockSize <= length; at += blockSize)
    {
        reader->read (&buffer, 0, blockSize, at, true, true);
        processor.processBlock (buffer, midi);
        sinceTick += blockSize;
        if (sinceTick < perTick)
            continue;
        // Carrying the remainder keeps ticks at 30 per second on average: with perTick 1600 and
        // blocks of 512, the first tick comes at 2048 with 448 kept, the next three blocks later.
        sinceTick -= perTick;
        auto feed = collector.collect (processor.taps(), rate, wantSamples);
        feed.dt = 1.0f / 30.0f;
        tick (feed);
    }
    return true;
}

} // namespace quillmoor::shot
