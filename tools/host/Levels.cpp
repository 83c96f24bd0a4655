/*
 * Measures float buffers from outside a plug-in. measure folds every channel of a frame range into
 * one peak and one RMS, both linear. compareLevels cuts the input into fixed windows, skips quiet
 * ones, measures the output window shifted by outputOffset, and keeps the sorted dB differences.
 * dBFS turns a gain into the text the summaries print.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmoor::host
{

Level measure (const juce::AudioBuffer<float>& audio, int start, int length)
{
    Level level;
    // The squares are summed in double, so long multichannel ranges keep their precision before
    // the single division.
    double sum = 0.0;
    const int channels = audio.getNumChannels();

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = audio.getReadPointer (ch, start);
        for (int i = 0; i < length; ++i)
        {
            level.peak = std::max (level.peak, std::abs (data[i]));
            sum += static_cast<double> (data[i]) * data[i];
        }
    }

    // With no channels or a zero length the count is 0, so RMS is set to 0 rather than dividing by
    // zero.
    const double count = static_cast<double> (channels) * length;
    level.rms = count > 0.0 ? static_cast<float> (std::sqrt (sum / count)) : 0.0f;
    return level;
}

Level measure (const juce::AudioBuffer<float>& audio)
{
    return measure (audio, 0, audio.getNumSamples());
}

juce::String dBFS (float gain)
{
    // Zero and negative gains print as "-inf dBFS"; any positive gain is converted with a -200 dB
    // floor.
    if (gain <= 0.0f)
        return "-inf dBFS";
    return juce::String (juce::Decibels::gainToDecibels (gain, -200.0f), 1) + " dBFS";
}

LevelChange compareLevels (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                           int outputOffset, double sampleRate)
{
    // At 48 kHz a 0.1 s window is 4800 frames; the max keeps it at least one frame for very low
    // rates.
    const int window = std::max (1, static_cast<int> (levelWindowSeconds * sampleRate));
    // The output is read outputOffset frames later, so its usable length shrinks by that much;
    // e.g. 48000 input and 48512 output frames with an offset of 512 leave 48000.
    const int usable = std::min (input.getNumSamples(), output.getNumSamples() - outputOffset);
    std::vector<float> changes;

    // Windows only advance while a whole one fits, so a partial window at the end is dropped.
    for (int start = 0; start + window <= usable; start += window)
    {
        const auto in = measure (input, start, window);
        // Silent input falls to JUCE's default floor, which is below the loud threshold, so it is
        // skipped too.
        if (juce::Decibels::gainToDecibels (in.rms) < loudWindowDbFS)
            continue;
        const auto out = measure (output, start + outputOffset, window);
        // The -200 dB floor keeps a silent output window finite, so it counts as a very large cut.
        changes.push_back (juce::Decibels::gainToDecibels (out.rms, -200.0f) - juce::Decibels::gainToDecibels (in.rms));
    }

    LevelChange result;
    if (changes.empty())
        return result;

    std::sort (changes.begin(), changes.end());
    result.windows = static_cast<int> (changes.size());
    result.lowestDb = changes.front();
    result.highestDb = changes.back();
    // For an even count this takes the upper of the two middle values; e.g. 4 changes give index
    // 2.
    result.medianDb = changes[changes.size() / 2];
    return result;
}

} // namespace quillmoor::host
