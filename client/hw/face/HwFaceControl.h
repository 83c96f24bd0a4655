#pragma once

// What every live control of the faceplate (and key of the advanced strip)
// shares: a transparent component over its part of the photograph, bound to
// a parameter or a view property through the narrow face model; a position
// from 0 to 1 read and written through that binding; buttons with their
// companion; turning by drag, wheel and double-click for the kinds that turn;
// MIDI learn clicks and tooltips handed to the FaceHost; and the film strip
// and code drawing of the kinds that look like knobs. The kinds themselves
// (knob, switch, lamp, meter, strip key) draw and press in their own way.

#include "HwFaceHost.h"
#include "HwFaceModel.h"
#include "HwLookAndFeel.h"
#include "HwUiFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillmoor::hw
{

/** Loads a named image of the unit's art; an invalid image when there is none. */
using ImageLoader = std::function<juce::Image (const juce::String&)>;

/** The base of the face controls. */
class FaceControl : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    /** Binds the control its layout entry describes; onArt tells it the photograph already shows its body. */
    FaceControl (FaceModel& model, FaceHost& host, const LookAndFeel& lnf, const ControlSpec& spec, bool onArt,
                 const ImageLoader& imageLoader);

    /** Ends any gesture still open, so the host's automation and the undo step close. */
    ~FaceControl() override;

    /** The control's description. */
    const ControlSpec& controlSpec() const noexcept { return spec; }

    /** The parameter the control moves, or nullptr. */
    juce::RangedAudioParameter* boundParameter() const noexcept { return parameter; }

    /** Design points per art pixel, as the faceplate last set it. */
    float artScale() const noexcept { return scale; }

    /** Sets the design points per art pixel (the faceplate's scale, on every resize). */
    void setArtScale (float designPointsPerArtPixel);

    /** Position from 0 to 1 (normalised value, detent, lit state or view property). */
    float position() const;

    /** Moves the control; complete makes the change one whole gesture. */
    void setPosition (float p, bool complete);

    /** Number of detents the control has. */
    int numPositions() const;

    /** Whether the control shows lit: a button by its value or companion, a lamp by its source, others when on. */
    virtual bool isLit() const;

    /** Whether the control takes clicks. */
    bool isInteractive() const;

    /** The displayed angle for position p, in radians: along the sweep, unless the kind prints its own. */
    virtual float angleFor (float p) const;

    /** Clicks a button: sets its value (Shift: its companion) as one undo step. */
    void click (bool shiftHeld);

    /** Takes the editor's metering of this tick; true when the control asked to be repainted. */
    virtual bool feed (const UiFeed& uiFeed);

    /** On the editor's tick: ends a wheel gesture whose last move lies 650 ms or more before nowMs
        (juce::Time::getMillisecondCounterHiRes), so that one burst of the wheel is one undo step. */
    void endIdleGesture (double nowMs);

    /** Draws strip frame index over the component; false when there is no strip. */
    bool paintFrame (juce::Graphics& g, int index) const;

    // Gestures: the turning kinds turn by drag, wheel and double-click; a popup
    // click or any click in learn mode goes to the host instead of press().
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Round controls answer inside their printed circle, controls with bounds in all of them. */
    bool hitTest (int x, int y) override;

protected:
    /** What a plain click does, once the host has had its say (learn mode, popup clicks); nothing by default. */
    virtual void press (const juce::MouseEvent& e);

    /** True for the kinds that turn like a knob: drag, wheel and double-click move them. */
    virtual bool turns() const { return false; }

    /** Starts a drag that turns the control. */
    void beginTurn (const juce::MouseEvent& e);

    /** The design points per art pixel a drag is measured at: the control's own art scale. */
    virtual float turnScale() const { return scale; }

    /** Flips a two-state control as one whole gesture. */
    void flip();

    /** True when the control's value runs through a button's onValue. */
    bool isButton() const noexcept { return spec.onValue >= 0.0f; }

    /** The displayed angle of a linear sweep at position p, in degrees. */
    float sweepDegrees (float p) const;

    /** The frame of the control's strip that shows the given angle (degrees). */
    int frameForDegrees (float degrees) const;

    /** Draws a rotary control at position p: its strip frame, an older film strip, a turned cap, else in code. */
    void paintRotary (juce::Graphics& g, float p, int stripFrame);

    /** Centre and radius of a round control in component coordinates. */
    juce::Point<float> roundCentre() const;
    float roundRadius() const;

    FaceModel& model;
    FaceHost& host;
    const LookAndFeel& lnf;
    const ControlSpec spec;
    const bool onArt;

private:
    int viewIndex() const;
    int steps() const;
    bool buttonLit() const;
    void refreshTooltip();
    void endOpenGestures();

    juce::RangedAudioParameter* parameter = nullptr;
    juce::RangedAudioParameter* companion = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::Image filmstripImage, capImage, stripImage;
    float scale = 0.5f;
    float dragStartValue = 0.0f;
    float dragSpan = 0.0f;   // design points of vertical drag that turn the control through its range
    juce::Point<float> dragStart;
    bool dragging = false;
    bool wheelGesture = false;
    double lastWheelMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceControl)
};

/** Draws a knob's body in code: its skirt, its cap and its pointer at angle (radians). */
void paintKnobBody (juce::Graphics& g, const Theme& theme, juce::Point<float> centre, float radius, float angle);

} // namespace quillmoor::hw
