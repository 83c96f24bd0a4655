#pragma once

// Driving a hosted plug-in's audio the way a DAW's engine does: choosing the
// channel layout, preparing, and processing a buffer block by block.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quillmoor::host
{

/** Sets the main input and output to mono (1) or stereo (2); false when the plug-in refuses that layout. */
bool useChannels (juce::AudioProcessor& plugin, int channels);

/** The channels a buffer for the plug-in needs: the larger of its input and output counts. */
int bufferChannels (const juce::AudioProcessor& plugin);

/** Processes frames [start, start + length) of the buffer in place as one block. */
void processBlock (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, int start, int length);

/** Chooses the length of the next block from the frames left. */
using BlockSizer = std::function<int (int framesLeft)>;

/** A sizer that always asks for blocks of the given size (the last may be shorter). */
BlockSizer fixedBlocks (int size);

/** Processes the buffer in place from frame from to its end, block by block. */
void processInBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, const BlockSizer& sizer, int from = 0);

/** Sets the side-chain input (the second input bus) to mono (1) or stereo (2); false when the
    plug-in has none or refuses that layout. */
bool useSideChain (juce::AudioProcessor& plugin, int channels);

/** A buffer for the plug-in: the main input's channels hold the signal (a mono signal is copied
    to each), a side-chain input's hold the key in the same way, or silence without one. */
juce::AudioBuffer<float> bufferFor (const juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& signal,
                                    const juce::AudioBuffer<float>* key = nullptr);

/** The plug-in's output channels of a buffer made for it: the first ones, without the
    input-only channels (a side-chain input's) after them. Refers to the buffer's samples. */
juce::AudioBuffer<float> outputsOf (const juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio);

/** True when every sample is a finite number. */
bool allFinite (const juce::AudioBuffer<float>& audio);

} // namespace quillmoor::host
