#pragma once

// The magnitude spectrum of the last 4096 samples, which several displays
// draw, and the peak-holding band spectrum of the output that the process
// curve shows. Both work on fixed buffers, so a tick allocates nothing.

#include "HwUiFeed.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace quillmoor::hw
{

/** One 2048-bin magnitude spectrum of the last 4096 samples, on fixed buffers. */
class Spectrum
{
public:
    static constexpr int order = 12;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2;

    Spectrum();

    /** Writes the dBFS level of bins 0..2047 (a full-scale sine peaks at 0), floored at -140. */
    void analyse (const float* samples, int count, float* out);

private:
    juce::dsp::FFT fft { order };
    juce::dsp::WindowingFunction<float> window { static_cast<size_t> (size),
                                                 juce::dsp::WindowingFunction<float>::hann, true };
    std::array<float, 2 * size> work {};
};

/** A 60-band, 1/6-octave, peak-holding spectrum of the output. */
class SpectrumTrace
{
public:
    static constexpr int bandCount = 60;

    SpectrumTrace();

    /** Updates the bands from the feed's output mid history, or lets them fall without one. */
    void feed (const UiFeed& feed);

    /** The band level at a frequency, interpolated between band centres. */
    float at (float hz) const;

    /** The centre frequency of band k. */
    static float centre (int k);

    Spectrum analysis;
    std::array<float, Spectrum::bins> bins {};   ///< the latest magnitude spectrum, dB
    std::array<float, bandCount> bands {};       ///< peak-held band levels, dB
    double sampleRate = 44100.0;
    bool hasData = false;                        ///< a spectrum has been computed

private:
    void fall (float dt);
};

} // namespace quillmoor::hw
