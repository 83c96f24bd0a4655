// User preset files: whatever file the user picks is loaded into the product's
// processor or refused with a sentence that names it.

#include "FuzzProduct.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "HwPresetFile.h"

using namespace quillmoor;

namespace
{
// One file with the product's extension for the whole run, removed at exit.
const juce::File& presetFile()
{
    static const juce::TemporaryFile file (fuzz::productProcessor().unitSpec().product.presetExtension);
    return file.getFile();
}

void requireSentence (const hw::PresetResult& result, const juce::File& file)
{
    fuzz::require (result.ok == result.message.isEmpty(), "a preset refusal says why, and only a refusal");
    fuzz::require (result.ok || result.message.startsWith ("\"" + file.getFileName() + "\""),
                   "a preset refusal names the file");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzz::productProcessor();
    const auto& file = presetFile();
    if (! file.replaceWithData (data, size))
        return 0;

    const auto tag = processor.parameterTree().state.getType().toString();
    requireSentence (hw::PresetFile::check (processor.unitSpec().product, tag, file, nullptr), file);

    const auto loaded = hw::PresetFile::load (processor, file);
    requireSentence (loaded, file);
    if (loaded.ok)
        fuzz::processOneBlock (processor);
    return 0;
}
