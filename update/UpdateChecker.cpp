#include "UpdateChecker.h"

#include "UpdateUrl.h"

namespace quillmoor::update
{

juce::String UpdateChecker::manifestAddress()
{
    return "https://" QUILLMOOR_HOST "/updates/manifest.json";
}

juce::String UpdateChecker::platformKey()
{
   #if JUCE_MAC
    return "mac-universal";
   #elif JUCE_WINDOWS
    return "win-x64";
   #else
    return "linux-x86_64";
   #endif
}

bool UpdateChecker::urlAllowedForManifest (const juce::String& address, bool allowLoopbackHttp)
{
    const juce::StringArray ownHost { toLowerCaseAscii (juce::URL (address).getDomain()) };
    return urlAllowed (address, ownHost, allowLoopbackHttp);
}

} // namespace quillmoor::update
