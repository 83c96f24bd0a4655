#pragma once

// The displays that show how a unit colours a signal: the harmonics of the
// live output, and three drawings of the sine probe's capture (the waveform
// before and after the unit, its momentary transfer shape, and the levels of
// the harmonics it adds).

#include "HwCurveDisplays.h"
#include "HwProbe.h"

#include <tuple>

namespace quillmoor::hw
{

/** The live output spectrum with a bar at the strongest low tone and at each of its harmonics. */
class HarmonicsDisplay : public Display
{
public:
    static constexpr int harmonicCount = 10;

    explicit HarmonicsDisplay (const LookAndFeel& look);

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

/** The base of the displays that draw the sine probe's capture; the display unit copies each capture in. */
class SineCaptureDisplay : public Display
{
public:
    SineCaptureDisplay (const LookAndFeel& look, juce::String displayTitle);

    /** The captures arrive from the display unit; the live audio changes nothing these displays draw. */
    void feed (const UiFeed&) override {}

    /** The scale that fits the larger of the test peak and the output peak into 1/1.12 of the half-height. */
    float scale() const;

    SineCapture capture;        ///< the latest capture
};

/** Two periods of the test sine and of the processed sine. */
class WaveformDisplay : public SineCaptureDisplay
{
public:
    WaveformDisplay (const LookAndFeel& look, juce::String displayTitle);

    juce::String caption() const override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
};

/** One period of output against input, the unit's momentary transfer shape, with a dot at the live level. */
class WaveshaperDisplay : public SineCaptureDisplay
{
public:
    WaveshaperDisplay (const LookAndFeel& look, juce::String displayTitle);

    float preferredWidth() const override { return 220.0f; }
    juce::String caption() const override { return "TUBE"; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** Follows the live input peak, held with a 0.3 s decay; repaints when the dot moves. */
    void feed (const UiFeed& feed) override;

    /** The capture's (input, output) on the rising quarter whose input is nearest the live level. */
    std::pair<float, float> liveDot() const;

    float liveLevel = 0.0f;     ///< the live input peak, linear

private:
    /** Whether the dot shows, and where. */
    std::tuple<bool, float, float> shownDot() const;
};

/** The levels of harmonics 1 to 10 relative to the fundamental. */
class HarmonicBarsDisplay : public SineCaptureDisplay
{
public:
    HarmonicBarsDisplay (const LookAndFeel& look, juce::String displayTitle);

    float preferredWidth() const override { return 320.0f; }
    juce::String caption() const override { return "ADDED"; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** The bar area of a glass: the bars stand on its bottom edge, 0 dB at its top. */
    static juce::Rectangle<float> barArea (juce::Rectangle<float> glass);

    /** The bar of harmonic n (1..10) at a level in an area, -84 dB and below flat. */
    static juce::Rectangle<float> barFor (juce::Rectangle<float> area, int n, float db);
};

} // namespace quillmoor::hw
