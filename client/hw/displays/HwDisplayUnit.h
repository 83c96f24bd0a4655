#pragma once

// The display area: a second piece of rack hardware under (or beside) the
// faceplate, holding the unit's analysis displays behind glass, the trace
// switches in its header and the advanced strip with keys for parameters
// that have no faceplate control. It owns the probes that measure the unit
// offline and takes their results into the displays on the editor's tick.

#include "HwCurveDisplays.h"
#include "HwEqCurveDisplay.h"
#include "HwFaceControl.h"
#include "HwFaceLayout.h"
#include "HwHarmonicsDisplays.h"
#include "HwProbe.h"
#include "HwProcessor.h"

#include <memory>
#include <vector>

namespace quillmoor::hw
{

/** A mode-line template with its "{param}" and "{param|A|B|...}" fields filled in from the processor. */
juce::String expandModeLine (Processor& processor, const juce::String& text);

/** The display area: chassis, trace switches, glass with the displays, advanced strip and probes. */
class DisplayUnit : public juce::Component
{
public:
    /** One trace switch of the header. */
    struct TraceKey
    {
        juce::String label;
        juce::String key;
        juce::Rectangle<float> chip;
    };

    /** Builds the displays of kinds and the keys of the parameters the layout leaves off the panel. */
    DisplayUnit (Processor& processor, FaceHost& host, const LookAndFeel& lnf, const FaceLayout& layout,
                 const std::vector<DisplayKind>& kinds);
    ~DisplayUnit() override;

    /** The ids of the unit's parameters that no faceplate control is bound to and that want a key
        on the strip (ParamSpec::offPanelKey), in parameter order. */
    static juce::StringArray paramsOffPanel (const Processor& processor, const FaceLayout& layout);

    /** True when any display reads the sample histories. */
    bool wantsSamples() const;

    /** Header, displays and strip height; 0 when there is nothing to show. */
    float preferredHeight() const;

    /** The glass window. */
    juce::Rectangle<float> screenArea() const;

    /** The advanced strip. */
    juce::Rectangle<float> stripArea() const;

    /** One editor tick: follows the controls, then feeds every display. */
    void feed (const UiFeed& feed);

    /** One editor tick with no audio to show: what follows the controls rather than the audio (the
        measured curves, the header's side-chain notice and the strip's value texts) keeps up. */
    void followControls (double sampleRate);

    /** Requests new measurements when the parameters, bypass or rate changed; takes finished results. */
    void updateCurve (double sampleRate);

    /** The process-curve part of updateCurve: one request per probe on a new key, results into their slots. */
    void updateCurves (const std::vector<float>& values, const juce::String& key, double sampleRate, bool reference);

    /** Moves a measured curve into the transfer display or, without one, into the EQ display; nothing without either. */
    void takeCurve (Curve curve);

    /** The transfer display (or, without one, the EQ display) holds a measured curve. */
    bool hasCurve() const;

    /** Blocks until every measurement is in or the time-out passes; for off-line rendering only. */
    bool waitForCurve (int timeoutMs);

    /** Flips a trace's view property (missing counts as on) and repaints. */
    void toggleTrace (const juce::String& key);

    /** Sets the chassis colour from the faceplate's finish, keeping 35 % of its saturation. */
    void setFinish (juce::Colour colour);

    void resized() override;
    /** The cached background holds the parent's paint around the chassis: a move, a new parent size or
        another parent redraws it. */
    void moved() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lnf;
    std::vector<std::unique_ptr<Display>> displays;      ///< in the unit's order
    std::vector<std::unique_ptr<FaceControl>> controls;  ///< the advanced strip's keys, in parameter order
    juce::String captionLine;                            ///< the displays' titles joined by " · "
    juce::String notice;                                 ///< a warning the header shows instead of the caption
    juce::Colour finish;                                 ///< chassis colour
    juce::StringArray groups;                            ///< group word of each control
    std::vector<float> dividers;                         ///< x of the separators between displays
    std::vector<TraceKey> traceKeys;                     ///< the header's trace switches
    std::unique_ptr<BasicProbeWorker<ProbeCurve>> curveProbe;   ///< transfer probe, or response probe for an EQ alone
    TransferDisplay* transferDisplay = nullptr;
    std::unique_ptr<SineProbe> sineProbe;                ///< for the sine displays and readout lines that show distortion
    std::vector<SineCaptureDisplay*> sineDisplays;       ///< every display that draws the sine capture
    SineCapture capture;                                 ///< the latest sine capture
    juce::String sineKey;
    EqCurveDisplay* eqDisplay = nullptr;                 ///< the EQ curve display, when the unit has one
    bool stacked = false;                                ///< beside a tall faceplate instead of below it
    juce::String curveKey;
    ProcessCurveDisplay* processDisplay = nullptr;
    std::vector<std::unique_ptr<ResponseProbe>> processProbes;
    juce::String processKey;
    /** The EQ display's own response probe, when the curve probe serves a transfer display. */
    std::unique_ptr<ResponseProbe> eqProbe;
    juce::String eqKey;

private:
    /** The normalised values of every parameter, in the unit's order. */
    std::vector<float> currentValues() const;
    bool isReference() const;
    juce::String requestKey (const std::vector<float>& values, bool reference, double sampleRate) const;
    void wire (Display& display);
    void addOffPanelControl (const juce::String& id);
    void layoutControls();
    juce::Colour chassisInk() const;
    void paintSurroundings (juce::Graphics& g);
    void paintChassis (juce::Graphics& g);
    void paintTraceKeys (juce::Graphics& g);
    void paintGlassWindow (juce::Graphics& g);
    void paintStrip (juce::Graphics& g);
    /** Chassis and glass window, cached at the device scale they are drawn for. */
    void paintBackground (juce::Graphics& g);
    /** The value texts of the strip's knobs; a change of any repaints the strip. */
    juce::StringArray pillTexts() const;
    juce::String thdText() const;
    void exchange (BasicProbeWorker<ProbeCurve>& probe, juce::String& lastKey, const juce::String& key,
                   const std::vector<float>& values, double sampleRate, bool reference,
                   const std::function<void (Curve)>& take);

    juce::Image background;      ///< surroundings, chassis and glass window; empty when they must be drawn anew
    float backgroundScale = 0.0f;
    juce::StringArray shownPills;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayUnit)
};

} // namespace quillmoor::hw
