#pragma once

// A lamp of the faceplate, lit by its source (power, gain reduction, a level
// peak or a parameter) from the editor's feed, or by its own parameter when
// its binding keeps one; a lamp with a parameter flips it when clicked.

#include "HwFaceControl.h"

namespace quillmoor::hw
{

/** A lamp of the faceplate. */
class FaceLamp : public FaceControl
{
public:
    /** Builds the lamp its layout entry describes. */
    FaceLamp (FaceModel& model, FaceHost& host, const LookAndFeel& lnf, const ControlSpec& spec, bool onArt,
              const ImageLoader& imageLoader);

    /** Lit by its own parameter when it has one, else by its source. */
    bool isLit() const override;

    /** Takes this tick's reduction and levels; repaints when the lamp's state changed (a level lamp always). */
    bool feed (const UiFeed& uiFeed) override;

    /** Draws the lit or dark frame (a lit level lamp glows in its colour), else the lamp in code. */
    void paint (juce::Graphics& g) override;

protected:
    void press (const juce::MouseEvent& e) override;

private:
    bool litBySource() const;
    void paintGlow (juce::Graphics& g, juce::Point<float> centre) const;

    juce::RangedAudioParameter* sourceParameter = nullptr;
    float reductionDb = 0.0f;
    float levelDb = -120.0f;
    bool hasLevel = false;
    bool litShown = false;
};

} // namespace quillmoor::hw
