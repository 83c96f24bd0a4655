#pragma once

// User preset files: the format, the default folder and file naming, saving,
// and loading through the checks of HwPresetCheck. Every failure comes back as
// one sentence for the user that names the file.

#include "HwPresetCheck.h"
#include "HwUnitSpec.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quillmoor::hw
{

class Processor;

namespace PresetFile
{

/** Documents / "Quillmoor" / short name / "Presets". */
juce::File defaultFolder (const ProductInfo& product);

/** The default folder, created when missing (a failure to create is ignored). */
juce::File ensureDefaultFolder (const ProductInfo& product);

/** The file with the product's preset extension, replacing a plain extension or appended. */
juce::File withExtension (const ProductInfo& product, const juce::File& file);

/** A file name for a preset: its name after the group, or "My preset". */
juce::String suggestedFileName (const juce::String& presetName);

/** Writes the processor's settings to a preset file, replacing it only once fully written. */
PresetResult save (Processor& processor, const juce::File& file);

/** Checks a preset file and applies it to the processor. */
PresetResult load (Processor& processor, const juce::File& file);

} // namespace PresetFile
} // namespace quillmoor::hw
