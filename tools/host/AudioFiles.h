#pragma once

// Reading the audio files qmhost processes and writing what it renders. A file
// that is written replaces an existing one only once it is complete.

#include "HostResult.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillmoor::host
{

/** An audio file read into memory, or why it could not be. */
struct AudioFileContents
{
    bool ok = false;
    juce::String message;
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Reads a WAV, AIFF, FLAC or Ogg Vorbis file of one or two channels. */
AudioFileContents readAudioFile (const juce::File& file);

/** Writes 32-bit float WAV, so that every sample is kept exactly; an existing file is replaced only on success. */
Outcome writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Fails unless the path names a .wav file in a folder that exists. */
Outcome checkWavTarget (const juce::File& file);

} // namespace quillmoor::host
