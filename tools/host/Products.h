#pragma once

// The plug-ins of our own products that qmhost knows from their descriptions:
// for them it reads preset files through the product's own checks and takes
// the readings the plug-in shows at its detents as values.

#include "HwParamSpec.h"
#include "HwProductInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace quillmoor::host
{

/** One of our products: its identity and its parameter table. */
struct KnownProduct
{
    hw::ProductInfo product;
    std::vector<hw::ParamSpec> params;

    /** The description of the parameter with this id, or nullptr. */
    const hw::ParamSpec* spec (const juce::String& id) const;
};

/** The product a hosted plug-in is, by the name it gives, or nullptr for anyone else's plug-in. */
const KnownProduct* knownProduct (const juce::AudioProcessor& plugin);

/** The description of a hosted parameter of a known product, or nullptr. */
const hw::ParamSpec* specOf (const KnownProduct& product, const juce::AudioProcessorParameter& parameter);

} // namespace quillmoor::host
