/*
 * Finds which known product a hosted plug-in is by comparing the name it reports, then finds a
 * parameter's description in that product's table, either by id or by the hosted parameter's
 * identifier. Each lookup is a linear scan that returns a pointer into the table, or nullptr.
 */
#include "Products.h"

#include "HwCorvaneCompParams.h"
#include "Parameters.h"

namespace quillmoor::host
{

const hw::ParamSpec* KnownProduct::spec (const juce::String& id) const
{
    for (const auto& candidate : params)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

const KnownProduct* knownProduct (const juce::AudioProcessor& plugin)
{
    // Built once, on the first call, and kept for the life of the program, so the pointers handed
    // out stay valid.
    static const std::vector<KnownProduct> products { { hwcorvanecomp::productInfo(), hwcorvanecomp::table() } };
    for (const auto& known : products)
        if (plugin.getName() == known.product.name)
            return &known;
    return nullptr;
}

const hw::ParamSpec* specOf (const KnownProduct& product, const juce::AudioProcessorParameter& parameter)
{
    for (const auto& candidate : product.params)
        if (hasIdentifier (parameter, candidate.id))
            return &candidate;
    return nullptr;
}

} // namespace quillmoor::host
