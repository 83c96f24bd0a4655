#pragma once

// A knob of the faceplate: turned by drag, wheel and double-click, drawn by
// the frame of its film strip that shows its printed angle (a legend's
// uneven spacing included), or in code.

#include "HwFaceControl.h"

namespace quillmoor::hw
{

/** A knob of the faceplate. */
class FaceKnob : public FaceControl
{
public:
    /** Built like every face control, from its layout entry. */
    using FaceControl::FaceControl;

    /** The displayed angle for position p, in radians. */
    float angleFor (float p) const override;

    /** The printed angle of a value, in degrees, from the knob's legend. */
    float legendDegrees (float value) const;

    /** The strip frame the knob shows for position p. */
    int stripFrameFor (float p) const;

    /** Draws the frame of the knob's position, else the knob in code. */
    void paint (juce::Graphics& g) override;

protected:
    void press (const juce::MouseEvent& e) override;
    bool turns() const override { return true; }
};

} // namespace quillmoor::hw
