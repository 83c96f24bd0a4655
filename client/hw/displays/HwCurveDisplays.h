#pragma once

// The displays that draw measured curves: the static transfer curve with the
// running signal's level trail, and the magnitude spectrum analysis that the
// curve displays share. Curves arrive finished from the probes; a display only
// draws what it is given.

#include "HwDisplay.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <optional>

namespace quillmoor::hw
{

/** A measured curve: (input dBFS, output dBFS) or (Hz, dB) pairs in ascending order of the first. */
using Curve = std::vector<std::pair<float, float>>;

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

/** The measured static transfer curve, the trail of the running levels and the ratio read from the curve. */
class TransferDisplay : public Display
{
public:
    static constexpr int trailLength = 90;

    explicit TransferDisplay (const LookAndFeel& look);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override { return measuredRatio(); }

    /** Replaces the measured curve whole and repaints. */
    void setCurve (Curve newCurve);

    /** The last input level before the measured gain has fallen by 1 dB, if it does. */
    std::optional<float> measuredThreshold() const;

    /** The ratio over the top 6 dB of the curve ("4.0:1", "12:1", "-1.0:1", "∞:1"), or empty. */
    juce::String measuredRatio() const;

    /** The newest trail dot (input, output), when there is one. */
    std::optional<std::pair<float, float>> newestDot() const;

    std::array<std::pair<float, float>, trailLength> dots {};   ///< the level trail, one per loud tick
    int dotIndex = 0;                                           ///< the slot written next
    int dotCount = 0;                                           ///< valid entries
    Curve curve;                                                ///< the measured transfer curve
};

} // namespace quillmoor::hw
