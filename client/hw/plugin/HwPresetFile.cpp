#include "HwPresetFile.h"

#include "HwProcessor.h"
#include "QuillText.h"

#include <cmath>

namespace quillmoor::hw::PresetFile
{

namespace
{
constexpr juce::int64 maxPresetBytes = 1048576;

PresetResult failure (const juce::File& file, const juce::String& message)
{
    return { false, message, file };
}

// Every check message starts with the file's name in double quotes.
PresetResult failureAbout (const juce::File& file, const juce::String& rest)
{
    return failure (file, "\"" + file.getFileName() + "\"" + rest);
}

bool isPlainExtension (const juce::String& extension)
{
    if (extension.length() < 2 || extension.length() > 16)
        return false;
    for (auto c : extension.substring (1))
        if (c > 127 || ! juce::CharacterFunctions::isLetterOrDigit (c))
            return false;
    return true;
}

bool endsLikeTheRoot (const juce::String& text, const juce::XmlElement& root)
{
    const auto trimmed = text.trimEnd();
    if (trimmed.endsWith ("</" + root.getTagName() + ">"))
        return true;
    return root.getNumChildElements() == 0 && trimmed.endsWith ("/>");
}

// JUCE's reader ignores the C locale, so a host that sets a comma as its
// decimal mark still reads "5.5" as five and a half.
bool isFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsOnly ("0123456789.-+eE") || ! trimmed.containsAnyOf ("0123456789"))
        return false;
    auto position = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (position);
    return position.isEmpty() && std::isfinite (value);
}

// A preset nests two elements deep; deeper text is refused before JUCE's
// reader, which recurses once per level, could exhaust the stack on it.
constexpr int maxElementDepth = 32;

bool everyValueIsANumber (const juce::XmlElement& root)
{
    for (const auto* param : root.getChildWithTagNameIterator ("PARAM"))
        if (! param->hasAttribute ("value") || ! isFiniteNumber (param->getStringAttribute ("value")))
            return false;
    return true;
}

bool hasAnySetting (const juce::XmlElement& root, const std::function<bool (const juce::String&)>& known)
{
    for (const auto* param : root.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        if (id.isNotEmpty() && known (id))
            return true;
    }
    return false;
}

juce::String wrongProduct (const ProductInfo& product, const juce::XmlElement& root)
{
    const auto productAttribute = root.getStringAttribute ("product");
    const auto productName = root.getStringAttribute ("productName", productAttribute);
    if (productName.isNotEmpty() && productAttribute != product.code)
        return " is a preset for " + productName + ", so it was not loaded.";
    return " is not a " + product.shortName + " preset, so it was not loaded.";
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
    if (file == juce::File())
        return {};

    const auto extension = file.getFileExtension();
    if (extension.equalsIgnoreCase (product.presetExtension))
        return file;
    if (isPlainExtension (extension))
        return file.withFileExtension (product.presetExtension);
    return file.getSiblingFile (file.getFileName() + product.presetExtension);
}

juce::String suggestedFileName (const juce::String& presetName)
{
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
    xml->setAttribute ("presetName", target.getFileNameWithoutExtension());

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return failure (target, "The folder " + folder.getFullPathName() + " could not be created.");

    // Written beside the target and swapped in whole, so a failure never
    // leaves a half-written preset in place of a good one.
    juce::TemporaryFile temporary (target);
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
        return failure (target, "The preset could not be written to " + target.getFullPathName()
                                    + ". Check that the folder is not read-only.");

    processor.setUserPresetName (target.getFileNameWithoutExtension());
    return { true, {}, target };
}

PresetResult check (const ProductInfo& product, const juce::String& expectedTag, const juce::File& file,
                    std::unique_ptr<juce::XmlElement>* xmlOut)
{
    const auto& name = product.shortName;
    if (! file.getFileExtension().equalsIgnoreCase (product.presetExtension))
        return failureAbout (file, " is not a " + name + " preset. " + name + " presets end in " + product.presetExtension + ".");
    if (! file.existsAsFile())
        return failureAbout (file, " could not be found.");

    const auto size = file.getSize();
    if (size <= 0 || size > maxPresetBytes)
        return failureAbout (file, " is " + juce::String (size <= 0 ? "empty" : "too large to be a preset") + ", so it was not loaded.");

    const auto text = file.loadFileAsString();
    auto xml = isReadableXml (text, maxElementDepth) ? juce::XmlDocument::parse (text) : nullptr;
    if (xml == nullptr || ! endsLikeTheRoot (text, *xml))
        return failureAbout (file, " is damaged or incomplete, so it was not loaded.");

    if (! xml->hasTagName (expectedTag) || xml->getStringAttribute ("product") != product.code)
        return failureAbout (file, wrongProduct (product, *xml));

    const int format = xml->getIntAttribute ("presetFormat", 0);
    if (format <= 0 || format >= 2)
        return failureAbout (file, " was saved by a newer version of " + name + ", so it was not loaded.");

    if (! everyValueIsANumber (*xml))
        return failureAbout (file, " has a setting that is not a number, so it was not loaded.");

    if (! hasAnySetting (*xml, [] (const juce::String&) { return true; }))
        return failureAbout (file, " has no " + name + " settings in it, so it was not loaded.");

    if (xmlOut != nullptr)
        *xmlOut = std::move (xml);
    return { true, {}, file };
}

PresetResult load (Processor& processor, const juce::File& file)
{
    const auto& product = processor.unitSpec().product;
    std::unique_ptr<juce::XmlElement> xml;
    auto result = check (product, processor.parameterTree().state.getType().toString(), file, &xml);
    if (! result.ok)
        return result;

    if (! hasAnySetting (*xml, [&] (const juce::String& id) { return processor.paramSpec (id) != nullptr; }))
        return failureAbout (file, " has no " + product.shortName + " settings in it, so it was not loaded.");

    if (! processor.loadUserPresetState (*xml, file.getFileNameWithoutExtension()))
        return failureAbout (file, " is not a " + product.shortName + " preset, so it was not loaded.");

    return { true, {}, file };
}

} // namespace quillmoor::hw::PresetFile
