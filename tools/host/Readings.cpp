/*
 * Maps text a user types to a dial number. It formats each whole-number detent between the spec's
 * min and max with hw::formatValue and compares the two texts, each split into a number and a
 * lowercase remainder without spaces. readingUnitForNumber walks the same detents and splitting
 * the other way, from a number to the text that follows it.
 */
#include "Readings.h"

#include <cmath>
#include <cstdlib>

namespace quillmoor::host
{

namespace
{
// A reading split into its number and what follows it, lower case without spaces.
struct Reading
{
    std::optional<double> number;
    juce::String rest;
};

Reading split (const juce::String& text)
{
    // Case and spaces are dropped before parsing, so "-13 DB" and "-13.0 dB" both become -13 with
    // rest "db".
    const auto compact = text.toLowerCase().removeCharacters (" \t\r\n");
    const auto utf8 = compact.toStdString();
    char* end = nullptr;
    const double number = std::strtod (utf8.c_str(), &end);
    // Text with no leading number, or one that is infinite or NaN, keeps all of its compact text
    // as rest.
    if (end == utf8.c_str() || ! std::isfinite (number))
        return { std::nullopt, compact };
    return { number, juce::String::fromUTF8 (end) };
}

bool sameReading (const Reading& typed, const Reading& shown)
{
    // Two readings without numbers match only on equal text; one with a number and one without
    // never match.
    if (! typed.number.has_value() || ! shown.number.has_value())
        return ! typed.number.has_value() && ! shown.number.has_value() && typed.rest == shown.rest;
    // The tolerance lets "-13" match "-13.0", but "-13.05" does not match "-13.0".
    return typed.rest == shown.rest && std::abs (*typed.number - *shown.number) < 1.0e-9;
}

std::vector<int> detents (const hw::ParamSpec& spec)
{
    std::vector<int> dials;
    // From ceil(min) to floor(max): a range of -0.5 to 10.2 gives dials 0 to 10, and a range
    // holding no whole number gives none.
    for (auto dial = static_cast<int> (std::ceil (spec.min)); dial <= static_cast<int> (std::floor (spec.max)); ++dial)
        dials.push_back (dial);
    return dials;
}
} // namespace

bool hasDetentReadings (const hw::ParamSpec& spec)
{
    return spec.kind == hw::ParamKind::continuous && spec.nominal.size() >= 2;
}

DetentValue detentForReading (const hw::ParamSpec& spec, const juce::String& text)
{
    const auto typed = split (text);
    const auto dials = detents (spec);
    juce::StringArray shown, matching;
    std::vector<int> found;
    for (const auto dial : dials)
    {
        const auto reading = hw::formatValue (spec, static_cast<float> (dial));
        shown.add (reading);
        if (sameReading (typed, split (reading)))
        {
            found.push_back (dial);
            matching.add (juce::String (dial));
        }
    }

    const auto quoted = "\"" + text.trim() + "\"";
    // Exactly one matching detent is the only successful case.
    if (found.size() == 1)
        return { true, {}, static_cast<float> (found.front()) };
    if (found.size() > 1)
        return { false, spec.name + " reads " + quoted + " at dials " + matching.joinIntoString (" and ")
                            + "; give the dial number instead.", 0.0f };
    if (dials.empty())
        return { false, spec.name + " has no detents; give a number in its own units.", 0.0f };
    return { false, spec.name + " shows " + quoted + " at no detent; its detents read " + shown.joinIntoString (", ")
                        + " (dials " + juce::String (dials.front()) + " to " + juce::String (dials.back())
                        + "), or give a dial number.", 0.0f };
}

std::optional<juce::String> readingUnitForNumber (const hw::ParamSpec& spec, double number)
{
    std::optional<juce::String> unit;
    for (const auto dial : detents (spec))
    {
        const auto reading = hw::formatValue (spec, static_cast<float> (dial));
        const auto shown = split (reading);
        // Only the number is compared here; the text after it is ignored.
        if (! shown.number.has_value() || std::abs (*shown.number - number) >= 1.0e-9)
            continue;
        // A second detent showing the same number makes the unit ambiguous.
        if (unit.has_value())
            return std::nullopt;
        // Strips the leading sign, digits and point: "-13.0 dB" gives " dB" and "2.8:1" gives
        // ":1".
        unit = reading.trimCharactersAtStart ("+-0123456789.");
    }
    return unit;
}

} // namespace quillmoor::host
