#pragma once

// The plug-in's update checker: where it asks for the manifest, which
// installers it looks for, and the address rule for the manifest itself.

#include <juce_core/juce_core.h>

namespace quillmoor::update
{

/** The update checker of a plug-in window. Its fixed values and address rule are static so that the
    job thread and tools can use them without a checker. */
class UpdateChecker
{
public:
    /** The largest manifest reply accepted, in bytes. */
    static constexpr size_t manifestByteLimit = 1048576;

    /** The https address of the signed manifest on the maker's download host. */
    static juce::String manifestAddress();

    /** The manifest's key for this build's installers: "linux-x86_64", "mac-universal" or "win-x64". */
    static juce::String platformKey();

    /** True when the manifest address is https (or loopback http when allowed) on the standard port,
        with nothing ambiguous in its host part. */
    static bool urlAllowedForManifest (const juce::String& address, bool allowLoopbackHttp);
};

} // namespace quillmoor::update
