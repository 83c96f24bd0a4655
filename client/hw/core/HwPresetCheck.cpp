/*
 * Validates a preset file step by step and builds the sentence shown when a file is refused, then
 * reads single values out of a file that passed. check refuses in a fixed order: wrong extension,
 * a missing file, an empty or oversized file, text that fails the depth guard, does not parse or
 * does not end at its root, a wrong root tag or product code, a presetFormat other than 1, a PARAM
 * value that is not a finite number, and no PARAM with an id. checkKnownSettings is a further step
 * on XML that check has handed out, with the caller deciding which ids count. Every refusal names
 * the file in quotes through refusalAbout.
 */
#include "HwPresetCheck.h"

#include "QuillText.h"

#include <cmath>

namespace quillmoor::hw::PresetFile
{

namespace
{
constexpr juce::int64 maxPresetBytes = 1048576;

// Trailing whitespace aside, the text must end with the root's closing tag, or with "/>" when the
// root has no child elements, so text cut short or followed by trailing content is refused.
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
    // The character filter alone rejects "inf", "nan" and "0x10"; a lone "." or "-" has no digit
    // and fails too.
    if (! trimmed.containsOnly ("0123456789.-+eE") || ! trimmed.containsAnyOf ("0123456789"))
        return false;
    auto position = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (position);
    // Characters the reader did not consume, or a value that reads as infinite or NaN, refuse the
    // text.
    return position.isEmpty() && std::isfinite (value);
}

bool everyValueIsANumber (const juce::XmlElement& root)
{
    // A single PARAM without a value attribute refuses the whole file.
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
        // An empty or missing id never counts, whatever known says.
        if (id.isNotEmpty() && known (id))
            return true;
    }
    return false;
}

juce::String noSettings (const ProductInfo& product)
{
    return " has no " + product.shortName + " settings in it, so it was not loaded.";
}

juce::String wrongProduct (const ProductInfo& product, const juce::XmlElement& root)
{
    const auto productAttribute = root.getStringAttribute ("product");
    const auto productName = root.getStringAttribute ("productName", productAttribute);
    // A name is given only when the file names another product; a file with the right code but the
    // wrong root tag gets the generic sentence.
    if (productName.isNotEmpty() && productAttribute != product.code)
        return " is a preset for " + productName + ", so it was not loaded.";
    return " is not a " + product.shortName + " preset, so it was not loaded.";
}
} // namespace

PresetResult refusalAbout (const juce::File& file, const juce::String& rest)
{
    return { false, "\"" + file.getFileName() + "\"" + rest, file };
}

PresetResult check (const ProductInfo& product, const juce::String& expectedTag, const juce::File& file,
                    std::unique_ptr<juce::XmlElement>* xmlOut)
{
    const auto& name = product.shortName;
    if (! file.getFileExtension().equalsIgnoreCase (product.presetExtension))
        return refusalAbout (file, " is not a " + name + " preset. " + name + " presets end in " + product.presetExtension + ".");
    if (! file.existsAsFile())
        return refusalAbout (file, " could not be found.");

    const auto size = file.getSize();
    // A zero-byte file is reported as empty; anything over 1048576 bytes is refused before it is
    // read into memory.
    if (size <= 0 || size > maxPresetBytes)
        return refusalAbout (file, " is " + juce::String (size <= 0 ? "empty" : "too large to be a preset") + ", so it was not loaded.");

    const auto text = file.loadFileAsString();
    auto xml = isReadableXml (text, maxElementDepth) ? juce::XmlDocument::parse (text) : nullptr;
    if (xml == nullptr || ! endsLikeTheRoot (text, *xml))
        return refusalAbout (file, " is damaged or incomplete, so it was not loaded.");

    if (! xml->hasTagName (expectedTag) || xml->getStringAttribute ("product") != product.code)
        return refusalAbout (file, wrongProduct (product, *xml));

    const int format = xml->getIntAttribute ("presetFormat", 0);
    // Only format 1 passes; a missing attribute reads as 0 and gets the same sentence.
    if (format <= 0 || format >= 2)
        return refusalAbout (file, " was saved by a newer version of " + name + ", so it was not loaded.");

    if (! everyValueIsANumber (*xml))
        return refusalAbout (file, " has a setting that is not a number, so it was not loaded.");

    // Any PARAM with a non-empty id passes here; whether its id is known is left to
    // checkKnownSettings.
    if (! hasAnySetting (*xml, [] (const juce::String&) { return true; }))
        return refusalAbout (file, noSettings (product));

    // The parsed tree leaves only on full success; on every refusal it is dropped.
    if (xmlOut != nullptr)
        *xmlOut = std::move (xml);
    return { true, {}, file };
}

PresetResult checkKnownSettings (const ProductInfo& product, const juce::File& file, const juce::XmlElement& xml,
                                 const std::function<bool (const juce::String&)>& known)
{
    if (! hasAnySetting (xml, known))
        return refusalAbout (file, noSettings (product));
    return { true, {}, file };
}

std::optional<float> valueOf (const juce::XmlElement& xml, const juce::String& id)
{
    // Every child is searched, not only PARAM elements, and the first match wins.
    for (const auto* child : xml.getChildIterator())
        if (child->getStringAttribute ("id") == id && child->hasAttribute ("value"))
            return static_cast<float> (child->getDoubleAttribute ("value"));
    return std::nullopt;
}

} // namespace quillmoor::hw::PresetFile
