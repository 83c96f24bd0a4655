/*
 * Loads DM Sans from the folder named by QUILLMOOR_ARTGEN_FONTS, falling back to the default sans,
 * and turns text into glyph outlines so placement goes by inked bounds. Each draw helper builds
 * the outline at the origin, measures its box, translates the path and fills it in the context's
 * current colour.
 */
#include "Type.h"

namespace artgen
{

namespace
{
// DM Sans from the setup script's cache, the same files the product embeds.
juce::Typeface::Ptr cachedFont (const char* fileName)
{
    juce::MemoryBlock data;
    // A missing or empty file yields null, which typeface takes as the cue to use the default
    // sans.
    if (! juce::File (QUILLMOOR_ARTGEN_FONTS).getChildFile (fileName).loadFileAsData (data) || data.isEmpty())
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
} // namespace

juce::Font typeface (float height, bool bold, float tracking)
{
    // Function-local statics load each file once, on the first call, and later fonts reuse the
    // same two typefaces.
    static const auto regular = cachedFont ("DMSans-Regular.ttf");
    static const auto heavy = cachedFont ("DMSans-Bold.ttf");
    const auto& chosen = bold ? heavy : regular;

    // The height is set afterwards because the typeface constructor takes none.
    juce::Font font = chosen != nullptr ? juce::Font (chosen) : juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);
    return font;
}

juce::Path textOutline (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

void drawInkCentred (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre)
{
    auto path = textOutline (text, font);
    const auto box = path.getBounds();
    // Moving by the target minus the box centre puts the middle of the ink, not the baseline
    // origin, on the target.
    path.applyTransform (juce::AffineTransform::translation (centre - box.getCentre()));
    g.fillPath (path);
}

void drawInkBeside (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float y, bool alignRight)
{
    auto path = textOutline (text, font);
    const auto box = path.getBounds();
    const float dx = alignRight ? x - box.getRight() : x - box.getX();
    path.applyTransform (juce::AffineTransform::translation (dx, y - box.getCentreY()));
    g.fillPath (path);
}

float inkWidth (const juce::String& text, const juce::Font& font)
{
    return textOutline (text, font).getBounds().getWidth();
}

} // namespace artgen
