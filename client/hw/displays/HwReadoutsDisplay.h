#pragma once

// A column of numbers: gain reduction, its held peak, input and output level,
// or the unit's own readout lines, with the unit's mode line under them.

#include "HwDisplay.h"

namespace quillmoor::hw
{

/** A column of numbers: gain reduction, its held peak, input and output level, or the unit's own lines. */
class ReadoutsDisplay : public Display
{
public:
    /** One of the unit's own readout lines: a label over a template of parameter fields. */
    struct Line
    {
        juce::String label;
        juce::String text;
    };

    /** Shows the face's readout lines and mode line when the unit has them, else the levels. */
    explicit ReadoutsDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 132.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** The sine measurement when a line shows the measured distortion ("{@thd}"). */
    std::vector<MeasureNeed> measureNeeds() const override;
    /** Keeps the measured distortion. */
    void measured (size_t need, const MeasureResult& result) override;

    /** Line i with its fields filled in. */
    juce::String lineText (size_t i) const;

    /** A level as a readout shows it: one decimal, or an en dash at -119 and below. */
    static juce::String levelText (float db);

    /** A line's text as value and unit: split at its last space, or all value without one. */
    static std::pair<juce::String, juce::String> splitLine (const juce::String& text);

    /** The unit's own readout lines; empty for the level readouts. */
    std::vector<Line> lines;
    float thdPercent = -1.0f;  ///< the measured distortion, or negative before the first measurement
    float grNow = 0.0f;        ///< gain reduction of the last tick, dB
    float peakGr = 0.0f;       ///< held deepest gain reduction, dB
    float inDb = -120.0f;      ///< smoothed input RMS level, dBFS
    float outDb = -120.0f;     ///< smoothed output RMS level, dBFS
    double peakTime = 0.0;     ///< when peakGr was last set, ms of the high-resolution counter

private:
    /** Every text the display draws, in one string, to tell whether a tick changed the picture. */
    juce::String shownText() const;
    /** The face's mode line filled in, or empty. */
    juce::String modeLineText() const;
    /** Repaints only when the drawn texts differ from the last repaint's, and while fed (not now)
        no sooner than a tenth of a second after it. */
    void repaintWhenChanged (bool now);
    juce::String shown;
    float sinceShown = 0.0f;                            // seconds of feeds since `shown` was drawn
    static constexpr float minimumShownSeconds = 0.1f;
};

} // namespace quillmoor::hw
