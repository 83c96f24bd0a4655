#pragma once

// The display area: a second piece of rack hardware under (or beside) the
// faceplate, holding the unit's analysis displays behind glass, the trace
// switches in its header and the advanced strip with keys for parameters
// that have no faceplate control. It asks the analyser for what its displays
// measure and hands them the results on the editor's tick.

#include "HwAnalyser.h"
#include "HwDisplay.h"
#include "HwFaceLayout.h"
#include "HwFaceModel.h"
#include "HwProcessor.h"
#include "HwStripKey.h"

#include <memory>
#include <vector>

namespace quillmoor::hw
{

/** A mode-line template with its "{param}" and "{param|A|B|...}" fields filled in from the processor. */
juce::String expandModeLine (Processor& processor, const juce::String& text);

/** The display area: chassis, trace switches, glass with the displays and advanced strip. */
class DisplayUnit : public juce::Component
{
public:
    /** One trace switch of the header. */
    struct TraceKey
    {
        juce::String label;
        juce::Identifier key;
        juce::Rectangle<float> chip;
    };

    /** Builds the displays of kinds and the keys of the parameters the layout leaves off the panel;
        the analyser measures for the displays and must outlive the unit. */
    DisplayUnit (Processor& processor, FaceHost& host, const LookAndFeel& lnf, const FaceLayout& layout,
                 const std::vector<DisplayKind>& kinds, Analyser& analyser);
    ~DisplayUnit() override;

    /** The ids of the unit's parameters that no faceplate control is bound to, in parameter order. */
    static juce::StringArray paramsOffPanel (const Processor& processor, const FaceLayout& layout);

    /** True when there is a display or a strip key to show. */
    bool hasContent() const noexcept { return ! displays.empty() || ! controls.empty(); }

    /** True when any display reads the sample histories. */
    bool wantsSamples() const;

    /** Header, displays and strip height; 0 when there is nothing to show. */
    float preferredHeight() const;

    /** Lays the unit out beside a tall faceplate instead of below it. */
    void setStacked (bool shouldStack);

    /** One editor tick: follows the controls, then feeds every display. */
    void feed (const UiFeed& feed);

    /** One editor tick with no audio to show: what follows the controls rather than the audio (the
        measurements, the header's side-chain notice and the strip's value texts) keeps up. */
    void followControls (double sampleRate);

    /** Asks for new measurements where the settings or the rate changed; hands finished ones to the displays. */
    void updateMeasurements (double sampleRate);

    /** True when every display holds the measurement of the current settings. */
    bool hasMeasurements() const;

    /** Blocks until every measurement is in or the time-out passes; for off-line rendering only. */
    bool waitForMeasurements (int timeoutMs);

    /** Ends the strip keys' wheel gestures that have been idle long enough; on the editor's tick. */
    void endIdleGestures (double nowMs);

    /** Flips a trace's view property (missing counts as on) and repaints. */
    void toggleTrace (const juce::Identifier& key);

    /** Sets the chassis colour from the faceplate's finish, keeping 35 % of its saturation. */
    void setFinish (juce::Colour colour);

    /** The displays, in the unit's order. */
    const std::vector<std::unique_ptr<Display>>& getDisplays() const noexcept { return displays; }

    /** The first display of a type, or null. */
    template <typename DisplayType>
    DisplayType* findDisplay() const
    {
        for (const auto& d : displays)
            if (auto* found = dynamic_cast<DisplayType*> (d.get()))
                return found;
        return nullptr;
    }

    /** The advanced strip's keys, in parameter order. */
    const std::vector<std::unique_ptr<StripKey>>& getStripKeys() const noexcept { return controls; }

    /** The header's trace switches. */
    const std::vector<TraceKey>& getTraceKeys() const noexcept { return traceKeys; }

    /** The displays' titles joined by " · ", as the header shows them. */
    const juce::String& getCaption() const noexcept { return captionLine; }

    /** A warning the header shows instead of the caption, or empty. */
    const juce::String& getNotice() const noexcept { return notice; }

    /** The chassis colour. */
    juce::Colour getFinish() const noexcept { return finish; }

    /** How many measurements the displays draw; displays that need the same one share it. */
    size_t measurementCount() const noexcept { return subscriptions.size(); }

    /** The glass window. */
    juce::Rectangle<float> screenArea() const;

    /** The advanced strip. */
    juce::Rectangle<float> stripArea() const;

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

private:
    // One measurement the displays draw: the probe that measures it, the
    // displays that draw it (with the index of the need in each) and the
    // request last made.
    struct Subscription
    {
        MeasureNeed need;
        Analyser::Probe* probe = nullptr;
        std::vector<std::pair<Display*, size_t>> readers;
        MeasureRequest sent;
        bool hasSent = false;
        bool delivered = false;   // the result of `sent` has reached the readers
    };

    DisplayContext contextFor (const FaceSpec& face);
    void addDisplays (const std::vector<DisplayKind>& kinds);
    void subscribe (Display& display);
    void readValues (double sampleRate);
    void refreshNotice();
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

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lnf;
    Analyser& analyser;
    std::vector<std::unique_ptr<Display>> displays;      // in the unit's order
    ProcessorModel keyModel { processor };               // what the strip's keys read and write
    std::vector<std::unique_ptr<StripKey>> controls;     // the advanced strip's keys, in parameter order
    std::vector<Subscription> subscriptions;
    MeasureRequest current;                              // the settings of this tick, as every request starts
    juce::String captionLine;
    juce::String notice;
    juce::Colour finish;                                 // chassis colour
    juce::StringArray groups;                            // group word of each control
    std::vector<float> dividers;                         // x of the separators between displays
    std::vector<TraceKey> traceKeys;
    bool stacked = false;
    juce::Image background;      // surroundings, chassis and glass window; empty when they must be drawn anew
    float backgroundScale = 0.0f;
    juce::StringArray shownPills;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayUnit)
};

} // namespace quillmoor::hw
