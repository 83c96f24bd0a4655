#pragma once

// The displays that draw measured curves: the static transfer curve with the
// running signal's level trail, and the magnitude spectrum analysis that the
// curve displays share. Curves arrive finished from the probes; a display only
// draws what it is given.

#include "HwDisplay.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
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

/** A response curve over 20 Hz..20 kHz on a log axis, +-R dB about the middle; may run 8 % past +-R. */
juce::Path responsePath (juce::Rectangle<float> area, float rangeDb, const std::function<float (float)>& dbAt);

/** A response curve's gain at a frequency, interpolated in log frequency; 0 for an empty curve. */
float responseAt (const Curve& curve, float hz);

/** The x of a frequency on a 20 Hz..20 kHz log axis across an area; frequencies below 20 Hz sit at its left edge. */
float logFrequencyX (juce::Rectangle<float> area, float hz);

/** The stroke of a curve's glow and line: curved joints, rounded ends. */
juce::PathStrokeType roundStroke (float width);

/** Draws a response curve in a colour: its area to the 0 dB line (at zeroY, from x left to right)
    faintly filled, then its glow and its line. */
void paintResponseCurve (juce::Graphics& g, const juce::Path& curve, float zeroY, float left, float right,
                         juce::Colour colour, float areaAlpha, float lineWidth);

/** Draws the frequency grid of a response plot: lines at 20, 50, 100 ... 20k Hz, the decades brighter,
    and their labels in boxes of the given height starting labelGap under the plot. */
void paintFrequencyGrid (const Display& display, juce::Graphics& g, juce::Rectangle<float> plot, float labelGap, float labelHeight);

/** The frequency response of the whole process and of each of its parts, over the output spectrum. */
class ProcessCurveDisplay : public Display
{
public:
    /** Where a part acts: a chip with a leader line down to the curve. */
    struct Tag
    {
        juce::String label;
        float hz = 0.0f;      ///< where the tag points
        float db = 0.0f;      ///< the value found there
        size_t curve = 0;     ///< the curve the leader reaches
    };

    /** The face names the parts and gives the plot's range; it must outlive the display. */
    ProcessCurveDisplay (const LookAndFeel& look, const FaceSpec& face);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    std::vector<std::pair<juce::String, juce::Identifier>> traceKeys() const override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row) override;
    juce::String caption() const override;

    /** Moves a curve into slot i and repaints; an index outside the slots is ignored. */
    void setCurve (size_t i, Curve curve);

    /** Every slot holds a measured curve (also when there are none). */
    bool hasCurves() const;

    /** Curve i at a frequency; 0 for an index outside the slots or an empty curve. */
    float responseAt (size_t i, float hz) const;

    /** The tags of every part whose curve and the whole curve have arrived. */
    std::vector<Tag> tags() const;

    /** Where the chips of these tags sit in a plot: over their frequency, stacked 18 points apart when they would touch. */
    std::vector<juce::Rectangle<float>> chipAreas (juce::Rectangle<float> plot, const std::vector<Tag>& list) const;

    const FaceSpec& face;
    SpectrumTrace spectrum;     ///< the output spectrum
    std::vector<Curve> curves;  ///< 0: the whole process; i: with part i - 1 zeroed

private:
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintSpectrum (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintCurves (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintTags (juce::Graphics& g, juce::Rectangle<float> plot) const;
    float yOf (juce::Rectangle<float> plot, float db) const;
};

} // namespace quillmoor::hw
