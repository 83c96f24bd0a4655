#pragma once

// Mouse events for driving components directly in tests, without a window.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor::testing
{

/** A button event (the left one unless told) at a point of a component, as its mouse handlers receive it. */
inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, int buttons = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (buttons), 0.0f, 0.0f, 0.0f, 0.0f,
             0.0f, &c, &c, now, at, now, 1, false };
}

} // namespace quillmoor::testing
