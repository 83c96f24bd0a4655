#pragma once

// The live output spectrum with a bar at the strongest low tone and at each
// of its harmonics.

#include "HwDisplay.h"
#include "HwSpectrum.h"

#include <array>

namespace quillmoor::hw
{

/** The live output spectrum with a bar at the strongest low tone and at each of its harmonics. */
class HarmonicsDisplay : public Display
{
public:
    static constexpr int harmonicCount = 10;

    explicit HarmonicsDisplay (const DisplayContext& context);

    /** Analyses the output history: finds the strongest tone of 40 Hz..4 kHz and reads its harmonics. */
    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    Spectrum analysis;                                  ///< the output's transform
    std::array<float, Spectrum::bins> bins {};          ///< the latest output spectrum, dB
    std::array<float, harmonicCount> harmonics {};      ///< levels of harmonics 1..10, dB; 1 is the fundamental
    double sampleRate = 44100.0;                        ///< the rate of the analysed samples
    float fundamentalHz = 0.0f;                         ///< the tracked fundamental; 0 until one is found

private:
    void track();
};

} // namespace quillmoor::hw
