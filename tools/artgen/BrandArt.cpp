#include "BrandArt.h"

#include "Type.h"

namespace artgen
{

namespace
{
constexpr float margin = 3.0f;

// The word set in DM Sans Bold, spaced out so that it fills the image's width
// with its capitals as tall as the height allows.
juce::Path wordmarkPath()
{
    const juce::String word ("QUILLMOOR");
    const float boxWidth = static_cast<float> (wordmarkWidth) - 2.0f * margin;
    const float boxHeight = static_cast<float> (wordmarkHeight) - 2.0f * margin;

    // Letter height follows the ink box (the Q's tail hangs below the line).
    auto font = typeface (100.0f, true);
    const float inkHeight = textOutline (word, font).getBounds().getHeight();
    font = typeface (100.0f * boxHeight / inkHeight, true);

    // Spacing that makes the line exactly as wide as the box.
    const float plain = textOutline (word, font).getBounds().getWidth();
    const float perGap = (boxWidth - plain) / static_cast<float> (word.length() - 1);
    font.setExtraKerningFactor (perGap / font.getHeight());

    auto path = textOutline (word, font);
    const auto box = path.getBounds();
    path.applyTransform (juce::AffineTransform::scale (boxWidth / box.getWidth(), boxHeight / box.getHeight(), box.getX(), box.getY())
                             .translated (margin - box.getX(), margin - box.getY()));
    return path;
}

// A quill: a leaf-shaped vane on a diagonal shaft that ends in a cut nib,
// with three notches in the vane where the barbs part. Drawn upright, then
// turned onto the diagonal.
juce::AffineTransform quillTilt()
{
    const float s = static_cast<float> (markSize);
    return juce::AffineTransform::rotation (juce::degreesToRadians (35.0f), 0.5f * s, 0.5f * s);
}

juce::Path vane()
{
    const float s = static_cast<float> (markSize);
    juce::Path p;
    // A long vane, fuller on the left, over a bare quill that tapers to the nib.
    p.startNewSubPath (0.50f * s, 0.76f * s);
    p.cubicTo (0.22f * s, 0.60f * s, 0.26f * s, 0.20f * s, 0.53f * s, 0.03f * s);
    p.cubicTo (0.70f * s, 0.22f * s, 0.70f * s, 0.56f * s, 0.50f * s, 0.76f * s);
    p.closeSubPath();
    p.addTriangle (0.478f * s, 0.70f * s, 0.522f * s, 0.70f * s, 0.50f * s, 0.99f * s);
    return p;
}

// Everything but the notches and the shaft's groove: the vane is clipped to it.
juce::Path notchedGround()
{
    const float s = static_cast<float> (markSize);
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, s, s);
    for (int i = 0; i < 3; ++i)
    {
        const float y = (0.30f + 0.15f * static_cast<float> (i)) * s;
        p.addTriangle (0.10f * s, y - 0.03f * s, 0.10f * s, y + 0.02f * s, 0.47f * s, y + 0.09f * s);
    }
    p.addTriangle (0.70f * s, 0.44f * s, 0.70f * s, 0.48f * s, 0.525f * s, 0.53f * s);
    p.addRectangle (0.491f * s, 0.12f * s, 0.018f * s, 0.58f * s);
    p.setUsingNonZeroWinding (false);
    return p;
}
} // namespace

juce::Image renderWordmark (juce::Colour ink)
{
    juce::Image image (juce::Image::ARGB, wordmarkWidth, wordmarkHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (ink);
    g.fillPath (wordmarkPath());
    return image;
}

juce::Image renderMark()
{
    juce::Image image (juce::Image::ARGB, markSize, markSize, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (quillTilt());
    g.reduceClipRegion (notchedGround());
    g.setColour (lightBrandInk);
    g.fillPath (vane());
    return image;
}

} // namespace artgen
