#pragma once

// The product with its side-chain bus in a chosen layout, prepared as a host
// would, and the signals the side-chain tests play through it.

#include "support/WatchedProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace quillmoor::testing
{

constexpr double rate = 48000.0;
constexpr int block = 512;

// Normalised settings by parameter id: a compressing setting with quick
// attack and release, no noise floor, so silence stays exact.
using Settings = std::map<juce::String, float>;
const Settings compressing { { "threshold", 8.0f / 11.0f }, { "ratio", 5.0f / 11.0f }, { "attack", 3.0f / 11.0f },
                             { "release", 2.0f / 11.0f },   { "noiseFloor", 0.0f } };

inline juce::AudioBuffer<float> sine (int channels, int frames, float amplitude, double hz)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return audio;
}

inline juce::AudioBuffer<float> silence()
{
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    return audio;
}

inline float rmsDb (const juce::AudioBuffer<float>& audio, int channel, int from)
{
    return juce::Decibels::gainToDecibels (audio.getRMSLevel (channel, from, audio.getNumSamples() - from), -200.0f);
}

// The product with its side-chain bus in a given layout (disabled: nothing
// connected), set up and prepared as a host would.
struct Keyed : WatchedProduct
{
    explicit Keyed (const juce::AudioChannelSet& key, const Settings& settings = compressing)
    {
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (1) = key;
        EXPECT_TRUE (processor.setBusesLayout (layout));
        set (settings);
        processor.prepareToPlay (rate, block);
    }

    void set (const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            processor.parameterTree().getParameter (id)->setValueNotifyingHost (value);
    }

    void switchKey (bool on) { set ({ { "sideChain", on ? 1.0f : 0.0f } }); }

    // Plays main through the processor with the key on the side-chain bus, in
    // blocks of `length`; before each block `each` may move settings, after it
    // read the port. Returns the main output.
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& key,
                                   int length = block, const std::function<void (int frame)>& each = {})
    {
        const int keyChannels = processor.getChannelCountOfBus (true, 1);
        juce::AudioBuffer<float> out (2, main.getNumSamples());
        juce::AudioBuffer<float> work (2 + keyChannels, length);
        juce::MidiBuffer midi;
        for (int frame = 0; frame < main.getNumSamples(); frame += length)
        {
            const int n = std::min (length, main.getNumSamples() - frame);
            juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), work.getNumChannels(), n);
            for (int ch = 0; ch < 2; ++ch)
                view.copyFrom (ch, 0, main, ch, frame, n);
            for (int ch = 0; ch < keyChannels; ++ch)
                view.copyFrom (2 + ch, 0, key, ch, frame, n);
            if (each)
                each (frame);
            processor.processBlock (view, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, frame, view, ch, 0, n);
        }
        return out;
    }
};

} // namespace quillmoor::testing
