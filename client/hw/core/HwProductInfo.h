#pragma once

// A product's identity strings. They name its state, its preset files and its
// update key, so anything that reads those files needs them, GUI or not.

#include <juce_core/juce_core.h>

namespace quillmoor::hw
{

/** Identity strings of a product. */
struct ProductInfo
{
    juce::String code;            ///< state tree type, preset "product" attribute, update key
    juce::String shortName;       ///< menu bar title, alternate host name
    juce::String name;            ///< the plug-in name a host lists
    juce::String description;     ///< one line about the product
    juce::String presetExtension; ///< user preset extension, with its dot
    juce::String manualUrl;       ///< the manual page the Help menu opens
    juce::String version;         ///< shown in the about box, compared by the update check
};

} // namespace quillmoor::hw
