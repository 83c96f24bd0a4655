#pragma once

// The display render tools' one way of saving an image.

#include <juce_graphics/juce_graphics.h>

namespace quillmoor::shot
{

/** Writes an image as a PNG in place of whatever the file held; false when it cannot. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace quillmoor::shot
