// One prepared processor of the product for the whole run, and a block to play through it.

#include "FuzzProduct.h"

#include "HwCorvaneCompUnit.h"

#include <cmath>

namespace quillmoor::fuzz
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

// The message manager comes first and goes last: the processor's timers need it.
struct Product
{
    Product()
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    hw::Processor processor { hwcorvanecomp::makeUnit() };
};
} // namespace

hw::Processor& productProcessor()
{
    static Product product;
    return product.processor;
}

void processOneBlock (hw::Processor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        const auto sample = 0.5f * std::sin (0.2f * static_cast<float> (i));
        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, -sample);
    }

    // Each block starts from silence, so that an input replays the same way wherever it falls in a run.
    processor.reset();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

} // namespace quillmoor::fuzz
