#pragma once

// A VU needle meter that shows input level, gain reduction or output level,
// with chips to switch between them.

#include "HwDisplay.h"

namespace quillmoor::hw
{

/** A VU needle meter showing input level, gain reduction or output level. */
class NeedleDisplay : public Display
{
public:
    /** The face's needle source "in" or "out" picks that default mode; anything else shows gain reduction. */
    explicit NeedleDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 220.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** 0 input, 1 gain reduction, 2 output: the paneMeter view property, else the default. */
    int mode() const;

    /** The mode chip i (0 IN, 1 GR, 2 OUT). */
    juce::Rectangle<float> chipArea (int i) const;

    /** Where the needle turns, in the display's coordinates. */
    juce::Point<float> pivot() const;

    /** The area the needle covers at a scale position, glow and hub included: what a move repaints. */
    juce::Rectangle<float> needleArea (float position) const;

    /** The scale's radius about the pivot: its ticks end at 0.94 of it, its labels sit at 1.03. */
    float scaleRadius() const;

    /** The scale position of a VU reading: -20 VU is 0, 0 VU 0.6857, +3 VU 1. */
    static float scalePosition (float vu) noexcept;

    int defaultMode = 1;        ///< the mode while the view property is absent
    float pos = 0.6857143f;     ///< needle position on the scale
    float vel = 0.0f;           ///< needle velocity, scale units per second

private:
    float shownPos = -1.0f;     ///< the needle position of the last repaint
    int shownMode = -1;         ///< the mode of the last repaint
};

} // namespace quillmoor::hw
