#pragma once

// The levels of harmonics 1 to 10 of the processed sine, relative to its
// fundamental.

#include "HwSineCaptureDisplay.h"

namespace quillmoor::hw
{

/** The levels of harmonics 1 to 10 relative to the fundamental. */
class HarmonicBarsDisplay : public SineCaptureDisplay
{
public:
    explicit HarmonicBarsDisplay (const DisplayContext& context);

    float preferredWidth() const override { return 320.0f; }
    juce::String caption() const override { return "ADDED"; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** The bar area of a glass: the bars stand on its bottom edge, 0 dB at its top. */
    static juce::Rectangle<float> barArea (juce::Rectangle<float> glass);

    /** The bar of harmonic n (1..10) at a level in an area, -84 dB and below flat. */
    static juce::Rectangle<float> barFor (juce::Rectangle<float> area, int n, float db);
};

} // namespace quillmoor::hw
