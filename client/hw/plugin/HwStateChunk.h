#pragma once

// The host's state chunk: one XML document holding the parameter tree, the
// program, the user preset's name, the A/B compare slot and the view
// properties, as JUCE's binary XML wrapper stores it.

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmoor::hw
{

/** The pieces of a state chunk. */
struct StateChunk
{
    juce::ValueTree parameters;   ///< the parameter tree's state, "MIDI_MAPPINGS" included
    int program = 0;
    juce::String userPreset;
    juce::ValueTree compare;      ///< "COMPARE", invalid when the chunk had none
    juce::ValueTree view;         ///< "HW_VIEW", invalid when the chunk had none

    /** Reads a chunk of the product whose tree type is given; false when it is damaged or another product's. */
    static bool read (const void* data, int sizeInBytes, const juce::Identifier& product, StateChunk& chunk);

    /** Writes the pieces as one chunk. */
    void write (juce::MemoryBlock& destination) const;
};

} // namespace quillmoor::hw
