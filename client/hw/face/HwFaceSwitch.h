#pragma once

// A switch of the faceplate: a rotary selector, a lever or a toggle. A click
// presses a button, flips a two-position switch, or steps a longer one a
// detent towards the side clicked; the switch shows the frame of its detent.

#include "HwFaceControl.h"

namespace quillmoor::hw
{

/** A selector, lever or toggle of the faceplate. */
class FaceSwitch : public FaceControl
{
public:
    /** Built like every face control, from its layout entry. */
    using FaceControl::FaceControl;

    /** The displayed angle for position p, in radians: its detent's angle. */
    float angleFor (float p) const override;

    /** Draws the frame of the switch's detent, else the switch in code. */
    void paint (juce::Graphics& g) override;

protected:
    void press (const juce::MouseEvent& e) override;

private:
    int detentOf (float p) const;
    void stepDetent (bool up);
    void paintLever (juce::Graphics& g, float p);
};

} // namespace quillmoor::hw
