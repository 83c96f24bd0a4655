#pragma once

// A needle meter of the faceplate. On every editor tick it takes its target
// from the feed (gain reduction, or the input or output level against its
// printed scale) and moves its needle towards it like the mechanical needle
// of a VU meter; it draws the needle's frame of a film strip, or in code.

#include "HwFaceControl.h"

namespace quillmoor::hw
{

/** A needle meter of the faceplate. */
class FaceMeter : public FaceControl
{
public:
    /** Builds the meter its layout entry describes, its needle at rest. */
    FaceMeter (FaceModel& model, FaceHost& host, const LookAndFeel& lnf, const ControlSpec& spec, bool onArt,
               const ImageLoader& imageLoader);

    /** Puts a dimmed wordmark on the meter's face, over area (art pixels) of the photograph. */
    void setFace (const juce::Image& image, juce::Rectangle<float> area);

    /** The meter's current mode: its own, or the one its view property picks. */
    MeterMode mode() const;

    /** The needle position of a level in decibels, as a fraction of the sweep: by the printed marks, else the VU law. */
    float positionForDb (float db) const;

    /** Where a gain-reduction needle rests, as a fraction of the sweep. */
    float restValue() const;

    /** Where the needle heads for this feed, as a fraction of the sweep. */
    float deflectionTarget (const UiFeed& feed) const;

    /** Needle position, as a fraction of the sweep. */
    float needlePosition() const noexcept { return needlePos; }

    /** Moves the needle by the feed's elapsed time towards its target and repaints. */
    bool feed (const UiFeed& uiFeed) override;

    /** Draws the needle's frame (with the face's wordmark), else the meter in code. */
    void paint (juce::Graphics& g) override;

    /** Meters take no clicks. */
    bool hitTest (int x, int y) override;

private:
    float silentPosition() const;
    float gainReductionTarget (const UiFeed& feed) const;
    void stepNeedle (float target, float dt);
    float needleDegrees() const;
    void paintFaceMark (juce::Graphics& g, juce::Point<float> origin) const;
    void paintScale (juce::Graphics& g, juce::Point<float> pivot, float length);

    juce::Image faceImage;
    juce::Rectangle<float> faceRect;
    float needlePos = 0.0f;
    float needleVelocity = 0.0f;
};

} // namespace quillmoor::hw
