/*
 * Saves and loads user preset files for a Processor. save resolves the file name through
 * withExtension, stamps the processor's preset XML with product code, short name, format number
 * and preset name, and writes it through a temporary file beside the target. load runs check and
 * checkKnownSettings, the latter told which ids the processor knows, before handing the XML to the
 * processor. Each failure comes back as a PresetResult holding a message and the file.
 */
#include "HwPresetFile.h"

#include "HwProcessor.h"

namespace quillmoor::hw::PresetFile
{

namespace
{
PresetResult failure (const juce::File& file, const juce::String& message)
{
    return { false, message, file };
}

bool isPlainExtension (const juce::String& extension)
{
    // The extension includes its dot: ".txt" is plain and is replaced, while ".my preset" (a
    // space) or an extension over 16 characters is not.
    if (extension.length() < 2 || extension.length() > 16)
        return false;
    for (auto c : extension.substring (1))
        if (c > 127 || ! juce::CharacterFunctions::isLetterOrDigit (c))
            return false;
    return true;
}
} // namespace

juce::File defaultFolder (const ProductInfo& product)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quillmoor")
        .getChildFile (juce::File::createLegalFileName (product.shortName))
        .getChildFile ("Presets");
}

juce::File ensureDefaultFolder (const ProductInfo& product)
{
    const auto folder = defaultFolder (product);
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File withExtension (const ProductInfo& product, const juce::File& file)
{
    // An empty file stays empty, which save reports as no file chosen.
    if (file == juce::File())
        return {};

    const auto extension = file.getFileExtension();
    if (extension.equalsIgnoreCase (product.presetExtension))
        return file;
    if (isPlainExtension (extension))
        return file.withFileExtension (product.presetExtension);
    // A non-plain extension is kept as part of the name: "Kick.v2-final" becomes "Kick.v2-final"
    // followed by the preset extension.
    return file.getSiblingFile (file.getFileName() + product.presetExtension);
}

juce::String suggestedFileName (const juce::String& presetName)
{
    // "Factory / Warm" gives "Warm"; a name that is empty once made legal gives "My preset".
    const auto name = presetName.contains (" / ") ? presetName.fromLastOccurrenceOf (" / ", false, false) : presetName;
    const auto legal = juce::File::createLegalFileName (name.trim());
    return legal.isEmpty() ? juce::String ("My preset") : legal;
}

PresetResult save (Processor& processor, const juce::File& file)
{
    const auto& product = processor.unitSpec().product;
    const auto target = withExtension (product, file);
    if (target == juce::File())
        return failure (target, "No file was chosen.");

    auto xml = processor.userPresetXml();
    if (xml == nullptr)
        return failure (target, "The settings could not be read.");

    xml->setAttribute ("product", product.code);
    xml->setAttribute ("productName", product.shortName);
    xml->setAttribute ("presetFormat", 1);
    // The stored preset name comes from the target file name, not from the processor.
    xml->setAttribute ("presetName", target.getFileNameWithoutExtension());

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return failure (target, "The folder " + folder.getFullPathName() + " could not be created.");

    // Written beside the target and swapped in whole, so a failure never
    // leaves a half-written preset in place of a good one. A folder in the
    // way is refused first: the Windows replacement (Wine's, at least) puts
    // the file in its place, and everything the folder held goes with it.
    juce::TemporaryFile temporary (target);
    if (target.isDirectory() || ! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return failure (target, "The preset could not be written to " + target.getFullPathName()
                                    + ". Check that the folder is not read-only.");

    // The processor's preset name changes only after the file is in place.
    processor.setUserPresetName (target.getFileNameWithoutExtension());
    return { true, {}, target };
}

PresetResult load (Processor& processor, const juce::File& file)
{
    const auto& product = processor.unitSpec().product;
    std::unique_ptr<juce::XmlElement> xml;
    // check reads the file, tests it against the tree's type and fills xml; a failure returns here
    // with xml unused.
    auto result = check (product, processor.parameterTree().state.getType().toString(), file, &xml);
    if (! result.ok)
        return result;

    result = checkKnownSettings (product, file, *xml,
                                 [&] (const juce::String& id) { return processor.paramSpec (id) != nullptr; });
    if (! result.ok)
        return result;

    // A refusal from the processor is reported as the file not being a preset for this product.
    if (! processor.loadUserPresetState (*xml, file.getFileNameWithoutExtension()))
        return refusalAbout (file, " is not a " + product.shortName + " preset, so it was not loaded.");

    return { true, {}, file };
}

} // namespace quillmoor::hw::PresetFile
