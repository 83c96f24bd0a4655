#pragma once

// The displays that show levels and numbers: readouts, gain-reduction history,
// needle meter, envelope, stereo scope and parameter readouts. Each keeps a
// fixed-size history of its own, written as a ring, so a tick allocates nothing.

#include "HwDisplay.h"

#include <array>

namespace quillmoor::hw
{

/** A column of numbers: gain reduction, its held peak, input and output level, or the unit's own lines. */
class ReadoutsDisplay : public Display
{
public:
    /** One of the unit's own readout lines. */
    struct Line
    {
        juce::String label;
        std::function<juce::String()> text;
    };

    explicit ReadoutsDisplay (const LookAndFeel& look);

    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 132.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** A level as a readout shows it: one decimal, or an en dash at -119 and below. */
    static juce::String levelText (float db);

    /** A line's text as value and unit: split at its last space, or all value without one. */
    static std::pair<juce::String, juce::String> splitLine (const juce::String& text);

    /** The expanded mode line; installed when the unit has one. */
    std::function<juce::String()> modeLine;
    /** The unit's own readout lines; installed by the display unit. */
    std::vector<Line> lines;
    float grNow = 0.0f;        ///< gain reduction of the last tick, dB
    float peakGr = 0.0f;       ///< held deepest gain reduction, dB
    float inDb = -120.0f;      ///< smoothed input RMS level, dBFS
    float outDb = -120.0f;     ///< smoothed output RMS level, dBFS
    double peakTime = 0.0;     ///< when peakGr was last set, ms of the high-resolution counter

private:
    /** Every text the display draws, in one string, to tell whether a tick changed the picture. */
    juce::String shownText() const;
    /** Repaints only when the drawn texts differ from the last repaint's. */
    void repaintWhenChanged();
    juce::String shown;
};

/** The last 6 seconds of gain reduction over bands of input and output peak level. */
class GrHistoryDisplay : public Display
{
public:
    static constexpr int length = 180;

    explicit GrHistoryDisplay (const LookAndFeel& look);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override { return "6 S"; }

    /** The level marks drawn at the current scale, dB. */
    std::vector<int> marks() const;

    std::array<float, length> gr;    ///< gain reduction per tick, dB
    std::array<float, length> in;    ///< input peak per tick, dBFS
    std::array<float, length> out;   ///< output peak per tick, dBFS
    int writeIndex = 0;              ///< the slot written next, also the oldest
    float scale = 20.0f;             ///< depth of the plot, dB
    float fixedRange = 0.0f;         ///< a fixed depth, or 0 for automatic

private:
    /** Ticks in a row that wrote what the tick before wrote; from length on, the whole ring is one value. */
    int sameTicks = length - 1;
};

/** A VU needle meter showing input level, gain reduction or output level. */
class NeedleDisplay : public Display
{
public:
    /** source "in" or "out" picks that default mode; anything else shows gain reduction. */
    NeedleDisplay (const LookAndFeel& look, const juce::String& source);

    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 220.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** 0 input, 1 gain reduction, 2 output: the paneMeter view property, else the default. */
    int mode() const;

    /** The mode chip i (0 IN, 1 GR, 2 OUT). */
    juce::Rectangle<float> chipArea (int i) const;

    /** The scale position of a VU reading: -20 VU is 0, 0 VU 0.6857, +3 VU 1. */
    static float scalePosition (float vu) noexcept;

    int defaultMode = 1;        ///< the mode while the view property is absent
    float pos = 0.6857143f;     ///< needle position on the scale
    float vel = 0.0f;           ///< needle velocity, scale units per second

private:
    float shownPos = -1.0f;     ///< the needle position of the last repaint
    int shownMode = -1;         ///< the mode of the last repaint
};

/** The last 8 seconds of input and output peak level and the threshold. */
class EnvelopeDisplay : public Display
{
public:
    static constexpr int length = 240;

    explicit EnvelopeDisplay (const LookAndFeel& look);

    void feed (const UiFeed& feed) override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    std::array<float, length> in;    ///< input peak per tick, dBFS
    std::array<float, length> out;   ///< output peak per tick, dBFS
    int writeIndex = 0;              ///< the slot written next, also the oldest
    float threshold = 0.0f;          ///< the latest threshold reported, dB
    bool hasThreshold = false;       ///< the last tick reported a threshold
};

/** A mid/side scatter plot of the output with a correlation bar. */
class StereoScopeDisplay : public Display
{
public:
    static constexpr int length = 1024;

    explicit StereoScopeDisplay (const LookAndFeel& look);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    float preferredWidth() const override { return 210.0f; }
    std::vector<std::pair<juce::String, juce::Identifier>> traceKeys() const override { return { { "STEREO", view::traceStereo } }; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    juce::String caption() const override;

    /** Where sample j's dot sits in a plot of that centre and half-size: mid up, side to the left. */
    juce::Point<float> dotAt (int j, juce::Point<float> centre, float half) const noexcept;

    std::array<float, length> mid {};    ///< newest output mid samples
    std::array<float, length> side {};   ///< newest output side samples
    float correlation = 0.0f;            ///< smoothed correlation, -1..+1
    float scale = 1.0f;                  ///< smoothed peak of |mid| + |side|
    bool hasData = false;                ///< a block of samples has arrived
};

/** The current values of a list of the unit's parameters, and the mode line. */
class ParamReadoutsDisplay : public Display
{
public:
    /** The face's readoutParams name the parameters; the face must outlive the display. */
    ParamReadoutsDisplay (const LookAndFeel& look, const FaceSpec& faceSpec);

    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 150.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** Splits a parameter's text into value and unit: the label when the text ends with a space and it. */
    static std::pair<juce::String, juce::String> splitValue (const juce::String& text, const juce::String& label);

    /** The expanded mode line; installed when the unit has one. */
    std::function<juce::String()> modeLine;
    /** The unit's faceplate description, for its readoutParams. */
    const FaceSpec& face;
};

} // namespace quillmoor::hw
