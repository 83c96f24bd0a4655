#pragma once

// One live control on the photographed front panel: a knob, selector, lever,
// toggle, lamp or needle meter laid transparently over the photograph. It
// draws the control's moving part from a film strip (or in code), turns mouse
// gestures into parameter changes and lights from the processor's metering.

#include "HwFaceHost.h"
#include "HwLookAndFeel.h"
#include "HwProcessor.h"
#include "HwUiFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillmoor::hw
{

/** Loads a named image of the unit's art; an invalid image when there is none. */
using ImageLoader = std::function<juce::Image (const juce::String&)>;

/** A knob, switch, lamp or meter of the faceplate (or a key of the advanced strip). */
class FaceControl : public juce::Component,
                    public juce::SettableTooltipClient,
                    private juce::Timer
{
public:
    /** Builds the control its layout entry describes; onArt tells it the photograph already shows its body. */
    FaceControl (Processor& processor, FaceHost& host, const LookAndFeel& lnf, const ControlSpec& spec,
                 bool onArt, const ImageLoader& imageLoader);

    /** Ends any gesture still open, so the host's automation and the undo step close. */
    ~FaceControl() override;

    /** The control's description. */
    const ControlSpec& controlSpec() const noexcept { return spec; }

    /** The parameter the control moves, or nullptr. */
    juce::RangedAudioParameter* boundParameter() const noexcept { return parameter; }

    /** Position from 0 to 1 (normalised value, detent, lit state or view property). */
    float position() const;

    /** Moves the control; complete makes the change one whole gesture. */
    void setPosition (float p, bool complete);

    /** Number of detents the control has. */
    int numPositions() const;

    /** Whether a button, toggle or lamp shows lit. */
    bool isLit() const;

    /** The displayed angle for position p, in radians. */
    float angleFor (float p) const;

    /** The printed angle of a knob's value, in degrees, from its legend. */
    float legendDegrees (float value) const;

    /** The segment of a segmented key under x. */
    int segmentAt (float x) const;

    /** The needle position of a meter for a level in decibels. */
    float positionForDb (float db) const;

    /** Where a gain-reduction needle rests, as a fraction of the sweep. */
    float restValue() const;

    /** The meter's current mode: its own, or the one its view property picks. */
    MeterMode vuMode() const;

    /** Where the needle heads for this feed, as a fraction of the sweep. */
    float vuDeflectionTarget (const UiFeed& feed) const;

    /** Whether the control takes clicks. */
    bool isInteractive() const;

    /** Clicks a button: sets its value (Shift: its companion) as one undo step. */
    void click (bool shiftHeld);

    /** Takes the editor's metering of this tick; true when the control asked to be repainted. */
    bool feed (const UiFeed& uiFeed);

    /** Draws strip frame index over the component; false when there is no strip. */
    bool paintFrame (juce::Graphics& g, int index) const;

    /** The strip frame a knob or meter shows for position p. */
    int stripFrameFor (float p) const;

    /** Meter needle position and velocity. */
    float needlePosition() const noexcept { return needlePos; }

    /** Meter face image and area (art pixels), set by the faceplate. */
    juce::Image faceImage;
    juce::Rectangle<float> faceRect;

    bool keyLook = false;             ///< the advanced strip's knob look (value arc)
    int pressStyle = 0;               ///< 0 normal, 1 toggle key, 2 segmented key
    juce::String caption;             ///< key caption
    juce::Colour ink { juce::Colours::white };
    float artScale = 0.5f;            ///< design points per art pixel

    // Gestures: drag and wheel turn knobs, clicks switch, step and flip; a popup
    // click or any click in learn mode goes to the host instead.
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** Round controls answer inside their printed circle; boxes, keys and switches in their bounds. */
    bool hitTest (int x, int y) override;

    /** Draws the moving part: a strip frame, else the body in code. */
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    bool isButton() const noexcept { return spec.onValue >= 0.0f; }
    bool isViewControl() const noexcept { return spec.view.has_value(); }
    int viewIndex() const;
    int steps() const;
    bool isPowered() const;
    bool lampLitBySource() const;
    juce::Point<float> roundCentre() const;
    float roundRadius() const;
    void setParameterValue (juce::RangedAudioParameter& p, float normalised);
    void refreshTooltip();
    void endOpenGestures();
    void stepDetent (bool up);
    void stepNeedle (float target, float dt);

    void paintKnob (juce::Graphics& g);
    void paintLever (juce::Graphics& g);
    void paintLamp (juce::Graphics& g);
    void paintVu (juce::Graphics& g);
    void paintVuScale (juce::Graphics& g, juce::Point<float> pivot, float length);
    void paintToggleKey (juce::Graphics& g);
    void paintSegmentKey (juce::Graphics& g);

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lnf;
    const ControlSpec spec;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::Image filmstripImage, capImage, stripImage;
    bool onArt = false;
    float dragStartValue = 0.0f;
    juce::Point<float> dragStart;
    bool dragging = false;
    bool wheelGesture = false;
    float reductionDb = 0.0f;
    float lampLevel = -120.0f;
    bool hasLampLevel = false;
    bool litShown = false;
    float needlePos = 0.0f;
    float needleVelocity = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceControl)
};

} // namespace quillmoor::hw
