// Host state chunks: the product's processor takes or ignores whatever a host
// hands back, saves what it took so that it reloads unchanged, and plays on.

#include "FuzzProduct.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

using namespace quillmoor;

namespace
{
juce::MemoryBlock stateOf (hw::Processor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

void restore (hw::Processor& processor, const void* data, size_t size)
{
    processor.setStateInformation (data, static_cast<int> (std::min<size_t> (size, INT_MAX)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzz::productProcessor();
    restore (processor, data, size);

    // A chunk from elsewhere can hold what no saved state holds (an attribute
    // written twice), so its first save may differ from it. From then on a
    // project that is reopened and saved again must keep its settings exactly.
    const auto first = stateOf (processor);
    restore (processor, first.getData(), first.getSize());
    const auto saved = stateOf (processor);
    fuzz::processOneBlock (processor);

    restore (processor, saved.getData(), saved.getSize());
    fuzz::require (stateOf (processor) == saved, "a saved state reloads as it was saved");
    return 0;
}
