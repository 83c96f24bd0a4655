/*
 * Turns binding texts into values. viewBindingOf recognises the "view:" prefix, and the lamp and
 * mode readers try exact words before prefixes. MeterSource combines a view binding or a fixed
 * mode with the list of modes that a view property indexes.
 */
#include "HwFaceSources.h"

namespace quillmoor::hw
{

namespace
{
const juce::String viewPrefix ("view:");

float numberAfterColon (const juce::String& text)
{
    // Reads everything after the first colon as a float, so "gr:6" gives 6.
    return text.fromFirstOccurrenceOf (":", false, false).getFloatValue();
}
} // namespace

std::optional<juce::Identifier> viewBindingOf (const juce::String& text)
{
    if (! text.startsWith (viewPrefix))
        return std::nullopt;
    // "view:" alone still binds: to the unnamed property, as it always has.
    const auto name = text.substring (viewPrefix.length());
    return name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
}

LampSource LampSource::parse (const juce::String& text)
{
    using K = Kind;
    static const std::pair<const char*, K> words[] = {
        { "power", K::power }, { "gr", K::reducing }, { "above", K::above }, { "below", K::below },
    };
    // Exact words are tried first, so "gr" means reducing while "gr:6" falls through to the
    // threshold prefixes.
    for (const auto& [word, kind] : words)
        if (text == word)
            return { kind, 0.0f, {} };

    static const std::pair<const char*, K> thresholds[] = {
        { "gr:", K::reductionOver }, { "in:", K::inputOver }, { "out:", K::outputOver },
    };
    for (const auto& [prefix, kind] : thresholds)
        if (text.startsWith (prefix))
            return { kind, numberAfterColon (text), {} };

    if (text.startsWith ("param:"))
        return { K::parameterOn, 0.0f, text.fromFirstOccurrenceOf (":", false, false) };
    return {};
}

MeterMode MeterMode::parse (const juce::String& text)
{
    MeterMode mode;
    // Plain "gr" keeps the default gain-reduction kind; any other text, "out+N" included, becomes
    // output unless it is exactly "in" or "off".
    if (text == "gr")
        return mode;
    mode.kind = text == "in" ? Kind::input : text == "off" ? Kind::off : Kind::output;
    if (text.startsWith ("out+"))
    {
        // A raised scale moves the needle down by N less the 4 dB its reference already allows.
        mode.raised = true;
        mode.raise = text.substring (4);
        // "out+10" gives raise "10" and offsetDb 6, while "out+2" gives 0 because of the floor.
        mode.offsetDb = juce::jmax (mode.raise.getFloatValue() - 4.0f, 0.0f);
    }
    return mode;
}

MeterSource MeterSource::parse (const juce::String& text, const juce::StringArray& modeTexts)
{
    MeterSource source;
    source.isBound = text.isNotEmpty();
    source.view = viewBindingOf (text);
    // A view-bound meter leaves mode at its default and takes its mode from modes through pick.
    if (! source.view)
        source.mode = MeterMode::parse (text);
    for (const auto& m : modeTexts)
        source.modes.push_back (MeterMode::parse (m));
    return source;
}

MeterMode MeterSource::pick (int k) const
{
    return juce::isPositiveAndBelow (k, static_cast<int> (modes.size())) ? modes[static_cast<size_t> (k)] : MeterMode();
}

} // namespace quillmoor::hw
