#include "HwBrand.h"

#if QUILLMOOR_HAS_BRAND_DATA
 #include <QuillHwBrand.h>
#endif

namespace quillmoor::hw
{

juce::Typeface::Ptr brandTypeface (bool bold)
{
   #if QUILLMOOR_HAS_BRAND_DATA
    const char* const name = bold ? "DMSansBold_ttf" : "DMSansRegular_ttf";
    int size = 0;
    if (const char* data = QuillHwBrand::getNamedResource (name, size))
        return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
   #else
    juce::ignoreUnused (bold);
   #endif
    return nullptr;
}

namespace
{
juce::Image brandImage (const char* name)
{
   #if QUILLMOOR_HAS_BRAND_DATA
    int size = 0;
    if (const char* data = QuillHwBrand::getNamedResource (name, size))
        return juce::ImageCache::getFromMemory (data, size);
   #else
    juce::ignoreUnused (name);
   #endif
    return {};
}
} // namespace

juce::Image brandWordmark()    { return brandImage ("QuillmoorWordmark_png"); }
juce::Image brandWordmarkInk() { return brandImage ("QuillmoorWordmarkInk_png"); }
juce::Image brandMark()        { return brandImage ("QuillmoorMark_png"); }

} // namespace quillmoor::hw
