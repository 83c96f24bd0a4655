#pragma once

// The current values of a list of the unit's parameters, and the mode line.

#include "HwDisplay.h"

namespace quillmoor::hw
{

/** The current values of a list of the unit's parameters, and the mode line. */
class ParamReadoutsDisplay : public Display
{
public:
    /** The face's readoutParams name the parameters, its mode line runs along the bottom. */
    explicit ParamReadoutsDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    float preferredWidth() const override { return 150.0f; }
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** Splits a parameter's text into value and unit: the label when the text ends with a space and it. */
    static std::pair<juce::String, juce::String> splitValue (const juce::String& text, const juce::String& label);
};

} // namespace quillmoor::hw
