#pragma once

// Level measurements for the summaries: peak and RMS of a whole signal, and
// how the level of the output compares with the input's over the loud parts.
// A host cannot read a plug-in's own gain-reduction meter; these say what the
// plug-in did as seen from outside.

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillmoor::host
{

/** Peak and RMS over every channel, as linear gains. */
struct Level
{
    float peak = 0.0f;
    float rms = 0.0f;
};

/** The level of frames [start, start + length) of a buffer, over all its channels. */
Level measure (const juce::AudioBuffer<float>& audio, int start, int length);

/** The level of the whole buffer. */
Level measure (const juce::AudioBuffer<float>& audio);

/** A gain in dBFS with one decimal, or "-inf" for silence. */
juce::String dBFS (float gain);

/** Output RMS minus input RMS in short windows where the input is loud. */
struct LevelChange
{
    int windows = 0;          ///< loud windows compared; 0 when the input never gets loud
    float lowestDb = 0.0f;
    float medianDb = 0.0f;
    float highestDb = 0.0f;
};

/** The window length and the input level from which a window counts as loud. */
constexpr double levelWindowSeconds = 0.1;
constexpr float loudWindowDbFS = -30.0f;

/** Compares windows of the output (starting outputOffset frames later, to skip latency) with the input. */
LevelChange compareLevels (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                           int outputOffset, double sampleRate);

} // namespace quillmoor::host
