#pragma once

// What every fuzz target shares: the input as text of the kind the product's
// parsers are handed, and the stop on a broken promise.

#include "QuillText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quillmoor::fuzz
{

/** The bytes as text when they are well-formed UTF-8, as every juce::String the product hands
    these parsers is (JUCE's string code trusts that); empty otherwise. */
inline juce::String textOf (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (std::min<size_t> (size, INT_MAX)));
    return isWellFormedText (text) ? text : juce::String();
}

/** Stops the run with the broken promise named, so that libFuzzer keeps the input as a crash. */
inline void require (bool kept, const char* promise)
{
    if (kept)
        return;
    std::fprintf (stderr, "broken: %s\n", promise);
    std::abort();
}

} // namespace quillmoor::fuzz
