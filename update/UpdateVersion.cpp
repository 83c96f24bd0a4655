/*
 * Parses release numbers strictly and compares them part by part. parse trims the text, drops one
 * leading v or V, and rejects anything but digits with single dots between them. It then splits
 * the text into at most four parts of at most six digits each. compare pads the shorter version
 * with zeros, so trailing zeros make no difference.
 */
#include "UpdateVersion.h"

namespace quillmoor::update
{

namespace
{
constexpr int maxParts = 4;
constexpr int maxDigitsPerPart = 6; // keeps every part inside 32 bits

juce::String withoutPrefix (const juce::String& text)
{
    auto trimmed = text.trim();
    // Only one prefix letter is removed: "vv1" keeps a "v" and then fails looksLikeVersion.
    return trimmed.startsWithIgnoreCase ("v") ? trimmed.substring (1) : trimmed;
}

bool looksLikeVersion (const juce::String& text)
{
    // Rules out empty parts, such as ".1", "1." and "1..2", before the split.
    return text.isNotEmpty()
        && text.containsOnly ("0123456789.")
        && ! text.startsWithChar ('.')
        && ! text.endsWithChar ('.')
        && ! text.contains ("..");
}

int partAt (const Version& v, size_t i) noexcept
{
    return i < v.parts.size() ? v.parts[i] : 0;
}
} // namespace

std::optional<Version> Version::parse (const juce::String& text)
{
    const auto digits = withoutPrefix (text);

    if (! looksLikeVersion (digits))
        return std::nullopt;

    const auto pieces = juce::StringArray::fromTokens (digits, ".", "");

    if (pieces.size() > maxParts)
        return std::nullopt;

    Version version;

    for (const auto& piece : pieces)
    {
        // A part like "0000001" is refused by its length even though its value is 1.
        if (piece.length() > maxDigitsPerPart)
            return std::nullopt;

        version.parts.push_back (piece.getIntValue());
    }

    return version;
}

int Version::compare (const Version& other) const noexcept
{
    const auto length = std::max (parts.size(), other.parts.size());

    for (size_t i = 0; i < length; ++i)
    {
        const auto mine = partAt (*this, i);
        const auto theirs = partAt (other, i);

        // The first differing part decides: 1.2.10 is newer than 1.2.9 because 10 > 9 as numbers.
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }

    return 0;
}

juce::String Version::toString() const
{
    juce::StringArray pieces;

    for (auto part : parts)
        pieces.add (juce::String (part));

    // Parts print without leading zeros, so "v01.2" reads back as "1.2".
    return pieces.joinIntoString (".");
}

} // namespace quillmoor::update
