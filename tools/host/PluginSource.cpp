/*
 * Opens a plug-in bundle, chosen by its extension, into a PluginSource that owns the hosting
 * format, the first description the format found, the bundle path and, for LV2, a temporary folder
 * of links. create then asks the format for as many instances as needed. Failures travel back as
 * result structs with a sentence and no object. The destructor drops the format before removing
 * the link folder.
 */
#include "PluginSource.h"

namespace quillmoor::host
{

namespace
{
SourceResult failed (const juce::String& sentence)
{
    return { false, sentence, nullptr };
}

// JUCE 7.0.5 on Windows loads the module inside a VST3 bundle, not the bundle
// folder; elsewhere, and for a module given directly, the path is the one given.
juce::File vst3Module (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    // A bundle folder maps to Contents/x86_64-win/<bundle name>; a module file given directly
    // passes through unchanged.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #endif
    return bundle;
}
} // namespace

PluginSource::PluginSource (std::unique_ptr<juce::AudioPluginFormat> hostFormat, juce::PluginDescription description,
                            juce::File openedBundle, juce::File links)
    : format (std::move (hostFormat)),
      plugin (std::move (description)),
      bundleFile (std::move (openedBundle)),
      linkFolder (std::move (links))
{
}

PluginSource::~PluginSource()
{
    // The format goes first, so the LV2 host that loaded through the links is gone before the
    // links are deleted.
    format.reset();
    // VST3 sources pass an empty File here, so nothing is deleted for them.
    if (linkFolder != juce::File())
        linkFolder.deleteRecursively (false);
}

SourceResult PluginSource::open (const juce::String& path)
{
    // A relative path is resolved against the working directory; getChildFile leaves an absolute
    // one as given.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! bundle.exists())
        return failed ("The plug-in \"" + path + "\" does not exist.");
    if (bundle.hasFileExtension ("vst3"))
        return openVst3 (bundle);
    if (bundle.hasFileExtension ("lv2"))
       #if JUCE_PLUGINHOST_LV2
        return openLv2 (bundle);
       #else
        return failed ("This qmhost hosts VST3 plug-ins only; \"" + path + "\" is an LV2 bundle.");
       #endif
    return failed ("The plug-in \"" + path + "\" is neither a .vst3 nor a .lv2 bundle.");
}

SourceResult PluginSource::openVst3 (const juce::File& bundle)
{
    auto format = std::make_unique<juce::VST3PluginFormat>();
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, vst3Module (bundle).getFullPathName());

    if (found.isEmpty())
        return failed ("The VST3 bundle \"" + bundle.getFullPathName() + "\" did not load or holds no plug-in.");

    // Only the first plug-in the bundle declares is kept, as a copy owned by the source.
    auto description = *found.getFirst();
    return { true, {}, std::unique_ptr<PluginSource> (new PluginSource (std::move (format), description, bundle, {})) };
}

InstanceResult PluginSource::create (double sampleRate, int maximumBlockSize) const
{
    juce::String error;
    // Each call makes a new instance from the same description; the format's error text is
    // appended only when it gave one.
    auto instance = format->createInstanceFromDescription (plugin, sampleRate, maximumBlockSize, error);

    if (instance == nullptr)
        return { false, "The " + formatName() + " plug-in could not be created"
                            + (error.isNotEmpty() ? ": " + error : juce::String()) + ".", nullptr };
    return { true, {}, std::move (instance) };
}

} // namespace quillmoor::host
