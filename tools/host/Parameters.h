#pragma once

// Finding a hosted plug-in's parameters by what a user types and turning the
// user's values into the normalised values hosts send.
//
// A parameter is found by its identifier in the format (an LV2 parameter's
// URI or its last part, a VST3 parameter's number), by the string identifier
// a JUCE plug-in derives its VST3 number from, or by its name with case,
// spaces and punctuation ignored. A value is a number in the parameter's own
// units (a dial position, 0 or 1 for a switch), on/off for a switch, for a
// knob of one of our products the reading it shows at a detent ("-13 dB"), or
// any other text that the parameter itself reads back as the same value.

#include "HostResult.h"
#include "HwParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmoor::host
{

/** The parameters a host shows and automates: those the plug-in marks automatable. */
juce::Array<juce::AudioProcessorParameter*> hostParameters (juce::AudioProcessor& plugin);

/** True for the parameter a VST3 publishes its program list through: named "Program", with
    one step per program. Setting it loads a program, which replaces the other values. */
bool isProgramChange (juce::AudioProcessor& plugin, const juce::AudioProcessorParameter& parameter);

/** The identifier a user types: an LV2 URI's last part, a VST3 number, else the format's identifier. */
juce::String shortIdOf (const juce::AudioProcessorParameter& parameter);

/** True when the parameter has exactly two states. */
bool isSwitch (const juce::AudioProcessorParameter& parameter);

/** True when key is the parameter's identifier in its format or the string identifier its VST3 number derives from. */
bool hasIdentifier (const juce::AudioProcessorParameter& parameter, const juce::String& key);

/** The parameter a user means by key, or nullptr: any the plug-in has, as a host's
    own controls reach those it does not offer for automation too. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key);

/** A value to send to one parameter, or why the text is not one. */
struct Setting
{
    bool ok = false;
    juce::String message;
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalised = 0.0f;
};

/** Reads a value for the parameter from text; its description, when known, adds the readings at its detents. */
Setting parseValue (juce::AudioProcessorParameter& parameter, const juce::String& text,
                    const hw::ParamSpec* spec = nullptr);

/** Reads "key=value" into a setting of one of the plug-in's parameters. */
Setting parseAssignment (juce::AudioProcessor& plugin, const juce::String& assignment);

/** The settings of a preset file, or the sentence that refuses it. */
struct PresetSettings
{
    bool ok = false;
    juce::String message;
    std::vector<Setting> settings;
};

/** Reads a preset file into settings. A plug-in of one of our products gets the file through the
    product's own checks and sentences, and every unit parameter the file's value or its default,
    as the plug-in loads it; anyone else's gets each PARAM element's id and value of a JUCE
    parameter tree, failing on the first one the plug-in cannot take. Either way the text is
    guarded before JUCE's XML reader sees it. */
PresetSettings readPresetFile (juce::AudioProcessor& plugin, const juce::File& file);

/** Sends a setting to its parameter, as a host does when the user moves a control. */
void apply (const Setting& setting);

} // namespace quillmoor::host
