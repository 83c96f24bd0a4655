// The LV2 side of PluginSource: Linux's qmhost hosts LV2 bundles too.

#include "PluginSource.h"

#include <cstdlib>
#include <optional>

namespace quillmoor::host
{

namespace
{
SourceResult failed (const juce::String& sentence)
{
    return { false, sentence, nullptr };
}

// A random name, so that hosts running side by side (as CTest may run them)
// never share a folder.
juce::File makeTemporaryFolder (const juce::String& prefix)
{
    const auto name = prefix + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    folder.createDirectory();
    return folder;
}

// Points HOME at another folder for as long as it exists.
class ScopedEmptyHome
{
public:
    explicit ScopedEmptyHome (const juce::File& emptyFolder)
    {
        if (const char* home = std::getenv ("HOME"))
            previous = juce::CharPointer_UTF8 (home);
        ::setenv ("HOME", emptyFolder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEmptyHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
    }

private:
    std::optional<juce::String> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEmptyHome)
};

// JUCE's LV2 host loads every bundle in the user's and the system's LV2
// folders when it starts, and LV2 takes a plug-in from the first bundle that
// declares its URI. A copy installed in ~/.lv2 would then stand in for the
// bundle asked for, so the user's folder is out of sight while the host starts.
std::unique_ptr<juce::LV2PluginFormat> startLv2Host (const juce::File& emptyFolder)
{
    const ScopedEmptyHome hidden (emptyFolder);
    return std::make_unique<juce::LV2PluginFormat>();
}

// The URIs of the plug-ins that loading the bundles of a folder adds.
juce::StringArray urisAddedBy (juce::LV2PluginFormat& format, const juce::File& folder, const juce::File& emptyFolder)
{
    const auto known = format.searchPathsForPlugins (juce::FileSearchPath (emptyFolder.getFullPathName()), false, false);
    auto all = format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
    for (const auto& uri : known)
        all.removeString (uri);
    return all;
}
} // namespace

// The bundle is loaded from a folder of its own that links to it, so that the
// plug-ins it adds are exactly the ones the bundle declares.
SourceResult PluginSource::openLv2 (const juce::File& bundle)
{
    if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
        return failed ("\"" + bundle.getFullPathName() + "\" is not an LV2 bundle: it has no manifest.ttl.");

    const auto emptyFolder = makeTemporaryFolder ("qmhost-home");
    auto format = startLv2Host (emptyFolder);

    const auto links = makeTemporaryFolder ("qmhost-lv2");
    const bool linked = bundle.createSymbolicLink (links.getChildFile (bundle.getFileName()), false);
    const auto added = urisAddedBy (*format, links, emptyFolder);
    emptyFolder.deleteRecursively();

    juce::OwnedArray<juce::PluginDescription> found;
    if (linked && ! added.isEmpty())
        format->findAllTypesForFile (found, added[0]);

    if (found.isEmpty())
    {
        links.deleteRecursively (false);
        return failed ("The LV2 bundle \"" + bundle.getFullPathName() + "\" declares no plug-in that loads, or one "
                       "that a system LV2 folder already provides.");
    }

    auto description = *found.getFirst();
    return { true, {}, std::unique_ptr<PluginSource> (new PluginSource (std::move (format), description, bundle, links)) };
}

} // namespace quillmoor::host
