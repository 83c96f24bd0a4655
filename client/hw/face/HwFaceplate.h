#pragma once

// The unit's front panel: the photograph stretched over the component, one
// live control over every control of the layout, the maker's brand painted
// into the blank zones of the photograph and the MIDI learn marks on top.
// Without the photograph it paints a complete substitute panel in code.

#include "HwFaceControl.h"
#include "HwFaceModel.h"
#include "HwProcessor.h"

#include <memory>
#include <vector>

namespace quillmoor::hw
{

class FaceMeter;

/** The photographed front panel with its live controls. */
class Faceplate : public juce::Component
{
public:
    /** Loads the art through face's image loader and builds a control per layout control. */
    Faceplate (Processor& processor, FaceHost& host, const LookAndFeel& lnf, const FaceSpec& face, const FaceLayout& layout);
    ~Faceplate() override;

    /** The panel's finish colour, read from the top band of the photograph. */
    juce::Colour finish() const;

    /** A legible ink for text drawn over rect (art pixels). */
    juce::Colour inkFor (juce::Rectangle<float> rect) const;

    /** Hands the editor's metering to every control, in order. */
    void feed (const UiFeed& uiFeed);

    /** On the editor's tick: ends the wheel gestures idle for 650 ms at nowMs (see FaceControl::endIdleGesture). */
    void endIdleGestures (double nowMs);

    /** The first control with that id, or nullptr. */
    FaceControl* control (const juce::String& id) const;

    /** The control's extent in component coordinates. */
    juce::Rectangle<float> areaOf (const ControlSpec& spec) const;

    /** The controls in layout order. */
    const std::vector<std::unique_ptr<FaceControl>>& controls() const noexcept { return faceControls; }

    /** The layout copy, with its automatic badge inks resolved. */
    const FaceLayout& faceLayout() const noexcept { return layout; }

    /** Design points per art pixel: the scale its controls are drawn and turned at. */
    float scaleFactor() const;

    /** The faceplate in a window: the component given or the first among its descendants; nullptr when none. */
    static const Faceplate* findIn (const juce::Component& window);

    /** Whether the photograph loaded. */
    bool hasArt() const noexcept { return artImage.isValid(); }

    /** The photograph and the brand, or the substitute panel. */
    void paint (juce::Graphics& g) override;

    /** The MIDI learn marks over the controls. */
    void paintOverChildren (juce::Graphics& g) override;

    /** Places every control over its extent and hands it the scale. */
    void resized() override;

private:
    void resolveBadgeInks();
    void attachMeterFace (FaceMeter& meter);
    void paintBrand (juce::Graphics& g);
    void paintZones (juce::Graphics& g);
    void paintPlaceholder (juce::Graphics& g);
    void paintCaptions (juce::Graphics& g);

    Processor& processor;
    ProcessorModel controlModel { processor };
    FaceHost& host;
    const LookAndFeel& lnf;
    FaceLayout layout;
    juce::Image artImage;
    std::vector<std::unique_ptr<FaceControl>> faceControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Faceplate)
};

/** Makes the control of a layout entry's kind; nullptr for a display, which the faceplate does not draw. */
std::unique_ptr<FaceControl> makeFaceControl (FaceModel& model, FaceHost& host, const LookAndFeel& lnf, const ControlSpec& spec,
                                              bool onArt, const ImageLoader& imageLoader);

/** Draws one brand badge into rect (component coordinates). */
void paintBadge (juce::Graphics& g, const FaceLayout::Badge& badge, juce::Rectangle<float> rect, const Theme& theme,
                 const juce::String& shortName, const juce::String& description);

/** Draws the MIDI learn marks (dashed rings, the armed control's pulsing double ring) over controls. */
void paintLearnMarks (juce::Graphics& g, const std::vector<FaceControl*>& controls, const FaceHost& host, const Theme& theme);

/** Repaints, in its parent, the ring of a control when it is bound to the armed parameter: between
    changes of the learn state, its pulse is the only learn mark that moves. */
void repaintArmedRing (const FaceControl& control, const juce::String& armed);

/** repaintArmedRing for each of a list of controls (the faceplate's, or the advanced strip's keys). */
template <typename Control>
void repaintArmedRings (const std::vector<std::unique_ptr<Control>>& controls, const juce::String& armed)
{
    for (const auto& control : controls)
        repaintArmedRing (*control, armed);
}

} // namespace quillmoor::hw
