#pragma once

// The base of every analysis display: a component fed once per editor tick
// with the metering snapshot and drawn as a title row and a glass area. A
// display says what it needs beyond the feed (the measurements it draws, the
// sample histories) and gets the unit's face, its parameters and the view
// properties from the context it is made with.

#include "HwLookAndFeel.h"
#include "HwMeasurement.h"
#include "HwUiFeed.h"
#include "HwUnitSpec.h"
#include "HwViewIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

/** A face without displays, bands or readouts: what a display made on its own sees. */
const FaceSpec& emptyFace();

/** What a display may read and write besides the feed. Each part may be left out: a
    display then finds no parameter, reads every view property at its default and keeps
    the text of a template as it is. */
struct DisplayContext
{
    /** Looks a parameter up by id; null when the unit has none of that id. */
    using ParamLookup = std::function<juce::RangedAudioParameter* (const juce::String&)>;
    /** Reads a view property, or the default given. */
    using ViewReader = std::function<juce::var (const juce::Identifier&, const juce::var&)>;
    /** Writes a view property. */
    using ViewWriter = std::function<void (const juce::Identifier&, const juce::var&)>;
    /** Fills a template's "{param}" and "{param|A|B}" fields from the parameters. */
    using TextExpander = std::function<juce::String (const juce::String&)>;

    /** A context of a look and a face alone; it converts from a look, so that a display
        that needs nothing else can be made from one. */
    DisplayContext (const LookAndFeel& look, const FaceSpec& unitFace = emptyFace()) : lnf (look), face (unitFace) {}

    const LookAndFeel& lnf;     ///< colours and fonts; must outlive the display
    const FaceSpec& face;       ///< the unit's display description; must outlive the display
    ParamLookup findParam;
    ViewReader getView;
    ViewWriter setView;
    TextExpander expand;
};

/** A measurement a display draws: what to measure, and which parameters to set to 0
    for it (a part of the process taken out). Displays that need the same share it. */
struct MeasureNeed
{
    Measure what = Measure::transfer;
    juce::StringArray zeroParams;
    double settleSeconds = 0.0;   ///< silence before a response measurement's impulse

    bool operator== (const MeasureNeed& other) const
    {
        return what == other.what && zeroParams == other.zeroParams && settleSeconds == other.settleSeconds;
    }
};

/** One analysis display; lives, is fed and paints on the message thread. */
class Display : public juce::Component
{
public:
    /** The context's look-and-feel and face must outlive the display. */
    Display (const DisplayContext& context, juce::String displayTitle);
    ~Display() override;

    /** Takes in one editor tick; keeps none of the feed's pointers. */
    virtual void feed (const UiFeed& feed) = 0;

    /** True when the display reads the feed's sample histories. */
    virtual bool wantsSamples() const { return false; }

    /** The measurements the display draws, in the order measured() numbers them. */
    virtual std::vector<MeasureNeed> measureNeeds() const { return {}; }

    /** Need i has been measured at the current settings; the display keeps what it draws. */
    virtual void measured (size_t need, const MeasureResult& result) { juce::ignoreUnused (need, result); }

    /** A fixed width in design points, or 0 for a share of the free width. */
    virtual float preferredWidth() const { return 0.0f; }

    /** The (label, view property) pairs of the trace switches this display reacts to. */
    virtual std::vector<std::pair<juce::String, juce::Identifier>> traceKeys() const { return {}; }

    /** Draws the content into the glass rectangle. */
    virtual void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) = 0;

    /** The right-hand text of the title row. */
    virtual juce::String caption() const { return {}; }

    /** Draws the left part of the title row: the title, upper-cased. */
    virtual void paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row);

    /** Title row, caption and glass content; no background, the display unit draws the glass. */
    void paint (juce::Graphics& g) override;

    /** The content rectangle handed to paintGlass. */
    juce::Rectangle<float> glass() const;

    /** True when the display draws a title row above its glass. */
    bool hasTitleRow() const noexcept { return showTitle; }

    /** Whether the trace switch of a view property is on; on when nobody answers. */
    bool traceOn (const juce::Identifier& key) const;

    /** Draws a grid label in the label ink. */
    void drawGridLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification) const;

    /** The theme's font at a height, optionally with extra kerning. */
    juce::Font font (float height, bool bold, float kerning = 0.0f) const;

    /** The theme the look-and-feel carries. */
    const Theme& theme() const noexcept { return lnf.theme; }

    /** Colours and fonts. */
    const LookAndFeel& lnf;
    /** The display's name. */
    const juce::String title;

protected:
    /** Draw the title row (the readouts draw none). */
    bool showTitle = true;

    /** The unit's display description. */
    const FaceSpec& face() const noexcept { return services.face; }
    /** A parameter of the unit, or null. */
    juce::RangedAudioParameter* findParam (const juce::String& id) const;
    /** True when the display was given the unit's parameters. */
    bool hasParams() const noexcept { return services.findParam != nullptr; }
    /** A view property, or the default. */
    juce::var viewValue (const juce::Identifier& name, const juce::var& fallback) const;
    /** Sets a view property. */
    void setViewValue (const juce::Identifier& name, const juce::var& value) const;
    /** A template with its parameter fields filled in. */
    juce::String expand (const juce::String& text) const;

private:
    DisplayContext services;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};

/** 20 log10 of a linear level, -120 for silence and anything quieter. */
float levelDb (double linear) noexcept;

/** The largest input and output peaks of a tick's frames, in dBFS. */
std::pair<float, float> peakLevelsDb (const UiFeed& feed) noexcept;

/** The deepest gain reduction among the tick's frames that are not bypassed, 0 at most. */
float deepestReductionDb (const UiFeed& feed) noexcept;

} // namespace quillmoor::hw
