#pragma once

// A built plug-in bundle opened the way a DAW opens it: through JUCE's VST3 or
// LV2 hosting, chosen by the bundle's extension. One source makes as many
// instances as a command needs.

#include "HostResult.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillmoor::host
{

class PluginSource;

/** An opened bundle, or why it could not be opened. */
struct SourceResult
{
    bool ok = false;
    juce::String message;
    std::unique_ptr<PluginSource> source;
};

/** A new plug-in instance, or why the format could not make one. */
struct InstanceResult
{
    bool ok = false;
    juce::String message;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** One plug-in of a .vst3 or .lv2 bundle and the format that hosts it. */
class PluginSource
{
public:
    ~PluginSource();

    /** Opens the first plug-in of a .vst3 or .lv2 bundle (a path relative to the working directory is fine). */
    static SourceResult open (const juce::String& path);

    /** Makes a new instance set up for the rate and largest block. */
    InstanceResult create (double sampleRate, int maximumBlockSize) const;

    /** The description the format gave for the plug-in. */
    const juce::PluginDescription& description() const noexcept { return plugin; }

    /** "VST3" or "LV2". */
    juce::String formatName() const { return format->getName(); }

    /** True for an LV2 bundle, whose ports, and with them its channel layouts, are fixed. */
    bool isLv2() const { return formatName() == "LV2"; }

    /** The bundle that was opened. */
    const juce::File& bundle() const noexcept { return bundleFile; }

private:
    PluginSource (std::unique_ptr<juce::AudioPluginFormat> hostFormat, juce::PluginDescription description,
                  juce::File bundleFile, juce::File linkFolder);

    static SourceResult openVst3 (const juce::File& bundle);
    static SourceResult openLv2 (const juce::File& bundle);

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription plugin;
    juce::File bundleFile;
    juce::File linkFolder;
};

} // namespace quillmoor::host
