#pragma once

// What a hosted plug-in's window shows on the screen. A hosted editor draws
// into its own native window inside the host's, with its own copy of JUCE, so
// only the display server has its pixels.

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmoor::host
{

/** The pixels of a component's desktop window as the display shows them; invalid without one. */
juce::Image captureWindow (juce::Component& component);

/** True when some pixel is not black: a window nothing was drawn into stays black. */
bool showsAnything (const juce::Image& image);

/** Asks every native window inside the component's desktop window to draw itself again. A plug-in's own
    copy of JUCE can take the display's request to draw off the connection while busy with something
    else and then sleep until the next event arrives, leaving its window black until the pointer moves. */
void redrawEmbeddedWindows (juce::Component& component);

/** Opens a hosted editor on the desktop at the given scale and waits until it has drawn. */
void showEditor (juce::AudioProcessorEditor& editor, float scale, int settleMs);

} // namespace quillmoor::host
