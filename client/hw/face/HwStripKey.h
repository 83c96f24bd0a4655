#pragma once

// A key of the display area's advanced strip, for a parameter that has no
// control on the faceplate: a small knob with a value arc for a continuous
// parameter, a key with a lamp for an on/off one, a row of segments for a
// choice. Drawn in code in the strip's own look.

#include "HwFaceControl.h"
#include "HwParamSpec.h"

namespace quillmoor::hw
{

/** A key of the advanced strip. */
class StripKey : public FaceControl
{
public:
    /** How the key is worked, fixed by its parameter's kind. */
    enum PressStyle : int
    {
        turn = 0,      ///< a continuous parameter: a small knob turned like the faceplate's
        toggle = 1,    ///< an on/off parameter: a key that flips it
        segments = 2   ///< a choice parameter: the segment clicked picks the choice
    };

    /** Builds the key of parameter paramId (described by paramSpec, when the unit has one); ink colours the arc's track. */
    StripKey (FaceModel& model, FaceHost& host, const LookAndFeel& lnf, const juce::String& paramId, const ParamSpec* paramSpec,
              juce::Colour ink);

    /** The key's press style (the strip's texts ask it too). */
    const PressStyle pressStyle;

    /** Sets the ink of the knob's arc track to suit the chassis, and repaints. */
    void setInk (juce::Colour newInk);

    /** The ink of the knob's arc track. */
    juce::Colour getInk() const noexcept { return ink; }

    /** The caption of a toggle key (drawn in upper case); empty for the others. */
    const juce::String& caption() const noexcept { return toggleCaption; }

    /** The width the key wants: a segment row's labels each need their text's width. */
    float preferredWidth() const;

    /** Keys take clicks anywhere on them; the knob within its circle. */
    bool hitTest (int x, int y) override;

    /** Draws the key in the strip's look. */
    void paint (juce::Graphics& g) override;

protected:
    void press (const juce::MouseEvent& e) override;
    bool turns() const override { return pressStyle == turn; }
    /** The faceplate's scale when the window has one, so that the same drag turns a strip knob as far as
        a faceplate knob; the key's own otherwise. */
    float turnScale() const override;

private:
    static constexpr float segmentPadding = 10.0f;   // room around a segment's label

    juce::Font segmentFont() const;
    juce::Array<float> segmentEdges() const;   // left edge of each segment, then the right edge of the last
    int segmentAt (float x) const;
    void paintKnob (juce::Graphics& g);
    void paintToggle (juce::Graphics& g);
    void paintSegments (juce::Graphics& g);

    juce::String toggleCaption;
    juce::Colour ink;
};

} // namespace quillmoor::hw
