#include "Parameters.h"

#include "HwPresetCheck.h"
#include "Products.h"
#include "QuillText.h"
#include "Readings.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace quillmoor::host
{

namespace
{
// Lower-case letters and digits only, so "EQ Gain", "eq-gain" and "eqGain" meet.
juce::String comparable (const juce::String& text)
{
    return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789");
}

// JUCE's VST3 wrapper numbers a parameter by the hash of its string identifier,
// with the top bit cleared for hosts that reject negative numbers.
juce::String juceVst3Number (const juce::String& stringId)
{
    const auto hash = static_cast<juce::uint32> (stringId.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

std::optional<double> asNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// On/off and their synonyms, or the numbers 0 and 1 however written ("1.0"
// is how parameter trees store a switch that is on).
std::optional<float> switchValue (const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    for (const auto* on : { "on", "true", "yes" })
        if (word == on)
            return 1.0f;
    for (const auto* off : { "off", "false", "no" })
        if (word == off)
            return 0.0f;

    const auto number = asNumber (word);
    if (number.has_value() && (*number == 0.0 || *number == 1.0))
        return static_cast<float> (*number);
    return std::nullopt;
}

Setting accepted (juce::AudioProcessorParameter& parameter, float normalised)
{
    return { true, {}, &parameter, normalised };
}

Setting refused (const juce::String& sentence)
{
    return { false, sentence, nullptr, 0.0f };
}

juce::String nameOf (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (64);
}

// The unit a value's text carries after its number, without spaces and case:
// "%" for "50 %", "db" for "-3.0 dB", empty for a bare number.
juce::String unitOf (const juce::String& text)
{
    return text.trim().trimCharactersAtStart ("+-0123456789.").removeCharacters (" ").toLowerCase();
}

// True when the parameter shows the normalised value as this number, in its own units.
bool showsNumber (const juce::AudioProcessorParameter& parameter, float normalised, double number)
{
    const auto shown = parameter.getText (normalised, 64).trim();
    return shown.containsAnyOf ("0123456789") && std::abs (shown.getDoubleValue() - number) < 1.0e-3;
}

// A number is read by the parameter itself; one that lands on an end of the
// range is accepted when the parameter shows that end as the same number, or
// when a step back toward the inside leaves that end: either tells a value on
// the end from one beyond it. (A parameter that snaps to whole steps reads the
// step back as the end itself, so only its text can tell.)
Setting numericValue (juce::AudioProcessorParameter& parameter, const juce::String& text, double number)
{
    const float value = parameter.getValueForText (text);
    if (value > 0.0f && value < 1.0f)
        return accepted (parameter, value);

    const float end = juce::jlimit (0.0f, 1.0f, value);
    if (showsNumber (parameter, end, number))
        return accepted (parameter, end);

    const double step = std::max (1.0, std::abs (number)) * 1.0e-3;
    const double inside = value <= 0.0f ? number + step : number - step;
    const float probe = parameter.getValueForText (juce::String (inside, 6));
    const bool onTheEnd = value <= 0.0f ? probe > 0.0f : probe < 1.0f;

    if (! onTheEnd)
        return refused (text + " is outside the range of " + nameOf (parameter) + ".");
    return accepted (parameter, juce::jlimit (0.0f, 1.0f, value));
}

// Text is accepted when the parameter shows the value it read as that text,
// or as the same number in the same unit ("50%" for "50 %", never "50 dB").
Setting textValue (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const float value = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text));
    const auto shown = parameter.getText (value, 64).trim();
    const auto typed = text.trim();
    const bool sameText = shown.equalsIgnoreCase (typed);
    const bool sameNumber = typed.containsAnyOf ("0123456789") && showsNumber (parameter, value, typed.getDoubleValue())
                            && unitOf (typed) == unitOf (shown);

    if (sameText || sameNumber)
        return accepted (parameter, value);
    return refused (nameOf (parameter) + " does not read \"" + text + "\" back as the same value; give a number "
                    "in the parameter's own units instead.");
}
} // namespace

juce::Array<juce::AudioProcessorParameter*> hostParameters (juce::AudioProcessor& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> shown;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable())
            shown.add (parameter);
    return shown;
}

bool isProgramChange (juce::AudioProcessor& plugin, const juce::AudioProcessorParameter& parameter)
{
    return plugin.getNumPrograms() > 1 && parameter.getNumSteps() == plugin.getNumPrograms()
           && parameter.getName (64) == "Program";
}

juce::String shortIdOf (const juce::AudioProcessorParameter& parameter)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    if (hosted == nullptr)
        return juce::String (parameter.getParameterIndex());

    const auto id = hosted->getParameterID();
    if (id.containsChar (':') && id.contains ("/"))
        return id.fromLastOccurrenceOf (":", false, false).fromLastOccurrenceOf ("#", false, false);
    return id;
}

bool isSwitch (const juce::AudioProcessorParameter& parameter)
{
    return parameter.isBoolean() || parameter.getNumSteps() == 2;
}

bool hasIdentifier (const juce::AudioProcessorParameter& parameter, const juce::String& key)
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    const auto shortId = shortIdOf (parameter);
    return shortId == key || (hosted != nullptr && hosted->getParameterID() == key) || shortId == juceVst3Number (key);
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key)
{
    const auto& parameters = plugin.getParameters();
    const auto matches = [&] (auto&& test) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : parameters)
            if (test (*parameter))
                return parameter;
        return nullptr;
    };

    const auto asIdentifier = [&] (const juce::AudioProcessorParameter& p) { return hasIdentifier (p, key); };
    const auto asName = [&] (const juce::AudioProcessorParameter& p) { return comparable (nameOf (p)) == comparable (key); };

    if (auto* found = matches (asIdentifier))
        return found;
    return comparable (key).isEmpty() ? nullptr : matches (asName);
}

Setting parseValue (juce::AudioProcessorParameter& parameter, const juce::String& text, const hw::ParamSpec* spec)
{
    if (isSwitch (parameter))
    {
        if (const auto value = switchValue (text))
            return accepted (parameter, *value);
        return refused (nameOf (parameter) + " is a switch: give on or off, not \"" + text + "\".");
    }

    if (const auto number = asNumber (text))
        return numericValue (parameter, text.trim(), *number);
    if (spec != nullptr && hasDetentReadings (*spec))
    {
        const auto detent = detentForReading (*spec, text);
        if (! detent.ok)
            return refused (detent.message);
        return accepted (parameter, hw::normalisedValue (*spec, detent.value));
    }
    return textValue (parameter, text);
}

Setting parseAssignment (juce::AudioProcessor& plugin, const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        return refused ("\"" + assignment + "\" is not a setting: write it as id=value, like threshold=6.");

    const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = findParameter (plugin, key);

    if (parameter == nullptr)
        return refused ("The plug-in has no parameter \"" + key + "\"; `qmhost info` lists them.");
    if (text.isEmpty())
        return refused ("The setting of \"" + key + "\" has no value after the =.");
    const auto* product = knownProduct (plugin);
    const auto* spec = product != nullptr ? specOf (*product, *parameter) : nullptr;
    auto setting = parseValue (*parameter, text, spec);

    // A number beyond the dial that a detent reads was meant as that reading.
    const auto number = asNumber (text);
    if (! setting.ok && number.has_value() && spec != nullptr && hasDetentReadings (*spec))
        if (const auto unit = readingUnitForNumber (*spec, *number))
            setting.message << " " << nameOf (*parameter) << " reads " << text << *unit << " at a detent: did you mean \""
                            << key << "=" << text << *unit << "\"?";
    return setting;
}

namespace
{
// As the product's plug-in loads a preset: its checks in order, then every
// unit parameter set to the file's value or to its default.
PresetSettings readProductPreset (juce::AudioProcessor& plugin, const KnownProduct& known, const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> xml;
    auto checked = hw::PresetFile::check (known.product, known.product.code, file, &xml);
    if (checked.ok)
        checked = hw::PresetFile::checkKnownSettings (known.product, file, *xml,
                                                      [&] (const juce::String& id) { return known.spec (id) != nullptr; });
    if (! checked.ok)
        return { false, checked.message, {} };

    PresetSettings result;
    for (const auto& spec : known.params)
    {
        auto* parameter = findParameter (plugin, spec.id);
        if (parameter == nullptr)
            return { false, "The plug-in has no parameter \"" + spec.id + "\", so this qmhost cannot apply its presets.", {} };
        const auto value = hw::PresetFile::valueOf (*xml, spec.id);
        const float normalised = value.has_value() ? hw::normalisedValue (spec, *value) : parameter->getDefaultValue();
        result.settings.push_back (accepted (*parameter, normalised));
    }
    result.ok = true;
    return result;
}

// Anyone else's plug-in: the PARAM elements of a JUCE parameter tree, each
// read as a --set would be.
PresetSettings readParameterTree (juce::AudioProcessor& plugin, const juce::File& file)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    if (! file.existsAsFile())
        return { false, "The preset " + name + " does not exist.", {} };

    const auto text = file.loadFileAsString();
    const auto xml = isReadableXml (text, hw::PresetFile::maxElementDepth) ? juce::parseXML (text) : nullptr;
    if (xml == nullptr)
        return { false, "The preset " + name + " is not an XML preset file.", {} };

    PresetSettings result;
    for (const auto* element : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = element->getStringAttribute ("id");
        auto setting = parseAssignment (plugin, id + "=" + element->getStringAttribute ("value"));
        if (! setting.ok)
            return { false, "The preset " + name + " cannot be applied: " + setting.message, {} };
        result.settings.push_back (setting);
    }

    if (result.settings.empty())
        return { false, "The preset " + name + " holds no parameter values (PARAM elements).", {} };

    result.ok = true;
    return result;
}
} // namespace

PresetSettings readPresetFile (juce::AudioProcessor& plugin, const juce::File& file)
{
    if (const auto* product = knownProduct (plugin))
        return readProductPreset (plugin, *product, file);
    return readParameterTree (plugin, file);
}

void apply (const Setting& setting)
{
    if (setting.parameter != nullptr)
        setting.parameter->setValue (setting.normalised);
}

} // namespace quillmoor::host
