/*
 * Looks up files compiled into the binary by their original file name and returns them as UTF-8
 * text or as images decoded through the image cache. When the build has no resource data, every
 * lookup finds nothing, so resource() returns an empty string and image() an invalid image.
 */
#include "HwCorvaneCompResources.h"

#if HWCORVANECOMP_HAS_RESOURCES
 #include <HwCorvaneCompData.h>
#endif

namespace hwcorvanecomp
{

namespace
{
// Finds the embedded file whose original name matches.
const char* embedded (const juce::String& fileName, int& size)
{
    // The size is cleared first so that callers read 0 whenever no name matches.
    size = 0;
   #if HWCORVANECOMP_HAS_RESOURCES
    for (int i = 0; i < HwCorvaneCompData::namedResourceListSize; ++i)
    {
        const char* name = HwCorvaneCompData::namedResourceList[i];
        if (fileName == HwCorvaneCompData::getNamedResourceOriginalFilename (name))
            return HwCorvaneCompData::getNamedResource (name, size);
    }
   #else
    juce::ignoreUnused (fileName);
   #endif
    return nullptr;
}
} // namespace

juce::String resource (const char* fileName)
{
    int size = 0;
    const char* data = embedded (fileName, size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

juce::Image image (const juce::String& fileName)
{
    int size = 0;
    const char* data = embedded (fileName, size);
    return data != nullptr && size > 0 ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

} // namespace hwcorvanecomp
