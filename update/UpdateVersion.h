#pragma once

// Release numbers as the update manifest writes them ("1.0.1") and the order
// in which they compare.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillmoor::update
{

/** A release number of 1 to 4 parts; missing trailing parts count as 0, so 1.0 equals 1.0.0. */
struct Version
{
    std::vector<int> parts; ///< each 0 to 999999

    /** Reads "1.0.1", also with a leading "v" or "V"; absent when the text is not a version number. */
    static std::optional<Version> parse (const juce::String& text);

    /** -1, 0 or +1 as this version is older than, equal to or newer than the other. */
    int compare (const Version& other) const noexcept;

    /** The parts joined with "." ("1.0.1"). */
    juce::String toString() const;
};

} // namespace quillmoor::update
