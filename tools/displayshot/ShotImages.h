#pragma once

// The display render tools' one way of drawing a component off-screen and of
// saving the image.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor::shot
{

/** The component and its children drawn at a scale (2 for a high-density screen) into a fresh image. */
inline juce::Image renderAt (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (component.getHeight()) * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

/** Writes an image as a PNG in place of whatever the file held; false when it cannot. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace quillmoor::shot
