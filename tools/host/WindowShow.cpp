// The parts of WindowShot.h that need no window system of their own.

#include "WindowShot.h"

namespace quillmoor::host
{

bool showsAnything (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((pixels.getPixelColour (x, y).getARGB() & 0x00ffffffu) != 0)
                return true;
    return false;
}

void showEditor (juce::AudioProcessorEditor& editor, float scale, int settleMs)
{
    if (scale != 1.0f)
        editor.setScaleFactor (scale);
    editor.addToDesktop (0);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
}

} // namespace quillmoor::host
