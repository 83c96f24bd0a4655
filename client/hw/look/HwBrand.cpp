#include "HwBrand.h"

#if QUILLMOOR_HAS_BRAND_DATA
 #include <QuillHwBrand.h>
#endif

namespace quillmoor::hw
{

namespace
{
#if QUILLMOOR_HAS_BRAND_DATA
/** The brand typefaces, loaded once and shared by every window until JUCE shuts down. A face loaded
    for each window would be a new typeface to JUCE's glyph cache, which grows by every glyph it
    misses and keeps each face its glyphs were drawn with. */
class BrandTypefaces : private juce::DeletedAtShutdown
{
public:
    BrandTypefaces() : regular (load ("DMSansRegular_ttf")), bold (load ("DMSansBold_ttf")) {}
    ~BrandTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular, bold;

    JUCE_DECLARE_SINGLETON (BrandTypefaces, false)

private:
    static juce::Typeface::Ptr load (const char* name)
    {
        int size = 0;
        if (const char* data = QuillHwBrand::getNamedResource (name, size))
            return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
        return nullptr;
    }
};

JUCE_IMPLEMENT_SINGLETON (BrandTypefaces)
#endif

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

juce::Typeface::Ptr brandTypeface (bool bold)
{
   #if QUILLMOOR_HAS_BRAND_DATA
    const auto* faces = BrandTypefaces::getInstance();
    return bold ? faces->bold : faces->regular;
   #else
    juce::ignoreUnused (bold);
    return nullptr;
   #endif
}

juce::Image brandWordmark()    { return brandImage ("QuillmoorWordmark_png"); }
juce::Image brandWordmarkInk() { return brandImage ("QuillmoorWordmarkInk_png"); }
juce::Image brandMark()        { return brandImage ("QuillmoorMark_png"); }

} // namespace quillmoor::hw
