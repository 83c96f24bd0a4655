#pragma once

// The outcome of a step that can fail for reasons the user can act on (a bad
// argument, an unreadable file, a bundle that does not load): a success flag
// and one sentence that says what went wrong.

#include <juce_core/juce_core.h>

namespace quillmoor::host
{

/** Success, or failure with one user-readable sentence. */
struct Outcome
{
    bool ok = true;
    juce::String message;   ///< empty on success

    /** A successful outcome. */
    static Outcome success() { return {}; }

    /** A failed outcome that says why in one sentence. */
    static Outcome failure (const juce::String& sentence) { return { false, sentence }; }
};

} // namespace quillmoor::host
