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

} // namespace quillmoor::hw
