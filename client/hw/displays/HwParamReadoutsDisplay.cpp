/*
 * Draws the face's readout parameters as rows of name, value and unit, then the face's mode line
 * when it has one. Every feed that brings at least one frame repaints, so the values follow the
 * parameters.
 */
#include "HwParamReadoutsDisplay.h"
#include "HwReadoutRows.h"

#include <cmath>

namespace quillmoor::hw
{

ParamReadoutsDisplay::ParamReadoutsDisplay (const DisplayContext& context) : Display (context, "Readouts")
{
    showTitle = false;
}

void ParamReadoutsDisplay::feed (const UiFeed& feed)
{
    if (feed.frameCount > 0)
        repaint();
}

std::pair<juce::String, juce::String> ParamReadoutsDisplay::splitValue (const juce::String& text, const juce::String& label)
{
    // For example, "3.0 dB" with the label "dB" splits into "3.0" and "dB". "3.0dB" has no
    // separating space, so it stays whole with an empty unit.
    if (label.isNotEmpty() && text.endsWith (" " + label))
        return { text.dropLastCharacters (label.length() + 1), label };
    return { text, {} };
}

void ParamReadoutsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    auto r = readoutRows::area (*this);
    const auto& params = face().readoutParams;
    for (int i = 0; i < params.size(); ++i)
    {
        // Unknown names are skipped but still count in i, so when the first name is missing, no
        // row gets the first-row flag.
        auto* param = findParam (params[i]);
        if (param == nullptr)
            continue;
        const auto [value, unit] = splitValue (param->getCurrentValueAsText(), param->getLabel());
        readoutRows::draw (*this, g, r, param->getName (32).toUpperCase(), value, unit, i == 0);
    }
    if (face().modeLine.isNotEmpty())
        readoutRows::drawModeLine (*this, g, expand (face().modeLine));
}

} // namespace quillmoor::hw
