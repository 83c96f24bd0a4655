#pragma once

// The signals qmhost feeds plug-ins: the drum-and-bass loop of the demo and of
// the benchmark, and the plain test signals of validation. All are made from
// fixed seeds, so every run feeds the same samples.

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillmoor::host::signals
{

/** A stereo drum-and-bass loop at 174 BPM (kick, snare, hats, a detuned bass), peaking at -1 dBFS. */
juce::AudioBuffer<float> drumAndBassLoop (double sampleRate, double seconds);

/** White noise, uniform between -level and +level, independent per channel. */
juce::AudioBuffer<float> noise (int channels, int frames, float level, juce::int64 seed);

/** A constant value on every channel. */
juce::AudioBuffer<float> constant (int channels, int frames, float value);

/** Subnormal numbers of random sign and size, the values that make floating point slow. */
juce::AudioBuffer<float> denormals (int channels, int frames, juce::int64 seed);

} // namespace quillmoor::host::signals
