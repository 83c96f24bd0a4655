#pragma once

// The checks a preset file passes before anything in it is applied, and the
// reading of its values. The plug-in and the command-line host both load
// presets through these, so they refuse the same files with the same sentence.

#include "HwProductInfo.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillmoor::hw
{

/** The outcome of saving, checking or loading a preset file. */
struct PresetResult
{
    bool ok = false;
    juce::String message;   ///< empty on success
    juce::File file;        ///< the file used (with the preset extension, when saving)
};

namespace PresetFile
{

/** How deep a preset's elements may nest: it needs two levels, and JUCE's reader
    recurses once per level, so deeper text is refused before it is parsed. */
constexpr int maxElementDepth = 32;

/** A refusal whose sentence is the file's name in double quotes followed by rest. */
PresetResult refusalAbout (const juce::File& file, const juce::String& rest);

/** Validates a preset file; on success hands out its XML when xmlOut is given. */
PresetResult check (const ProductInfo& product, const juce::String& expectedTag, const juce::File& file,
                    std::unique_ptr<juce::XmlElement>* xmlOut);

/** Refuses a checked file none of whose "PARAM" ids is one that known accepts. */
PresetResult checkKnownSettings (const ProductInfo& product, const juce::File& file, const juce::XmlElement& xml,
                                 const std::function<bool (const juce::String&)>& known);

/** The value a checked file gives the parameter id (the first child with that id and a value), if any. */
std::optional<float> valueOf (const juce::XmlElement& xml, const juce::String& id);

} // namespace PresetFile
} // namespace quillmoor::hw
