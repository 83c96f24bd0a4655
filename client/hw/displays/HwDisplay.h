#pragma once

// The base of every analysis display: a component fed once per editor tick
// with the metering snapshot, drawn as a title row and a glass area, and
// wired by the display unit to the view properties and the parameters. The
// factory turns a unit's display kinds into displays.

#include "HwLookAndFeel.h"
#include "HwUiFeed.h"
#include "HwUnitSpec.h"
#include "HwViewIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

/** One analysis display; lives, is fed and paints on the message thread. */
class Display : public juce::Component
{
public:
    /** The look-and-feel supplies every colour and font; it must outlive the display. */
    Display (const LookAndFeel& look, juce::String displayTitle);
    ~Display() override;

    /** Takes in one editor tick; keeps none of the feed's pointers. */
    virtual void feed (const UiFeed& feed) = 0;

    /** True when the display reads the feed's sample histories. */
    virtual bool wantsSamples() const { return false; }

    /** A fixed width in design points, or 0 for a share of the free width. */
    virtual float preferredWidth() const { return 0.0f; }

    /** The (label, view-property key) pairs of the trace switches this display reacts to. */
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

    /** Whether the trace switch of a view-property key is on; on when nobody answers. */
    bool traceOn (const juce::Identifier& key) const;

    /** Draws a grid label in the label ink. */
    void drawGridLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification) const;

    /** Draw the title row. */
    bool showTitle = true;
    /** Reads a view property (name, default); installed by the display unit. */
    std::function<juce::var (const juce::Identifier&, const juce::var&)> getView;
    /** Writes a view property; installed by the display unit. */
    std::function<void (const juce::Identifier&, const juce::var&)> setView;
    /** Finds a parameter by id, or null; installed by the display unit. */
    std::function<juce::RangedAudioParameter* (const juce::String&)> findParam;
    /** Colours and fonts. */
    const LookAndFeel& lnf;
    /** The display's name. */
    const juce::String title;

    /** The theme's font at a height, optionally with extra kerning. */
    juce::Font font (float height, bool bold, float kerning = 0.0f) const;

    /** The theme the look-and-feel carries. */
    const Theme& theme() const noexcept { return lnf.theme; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
};

/** A display of the given kind for a unit, or null for a kind that does not exist. */
std::unique_ptr<Display> makeDisplay (DisplayKind kind, const LookAndFeel& lnf, const FaceSpec& face);

/** 20 log10 of a linear level, -120 for silence and anything quieter. */
float levelDb (double linear) noexcept;

} // namespace quillmoor::hw
