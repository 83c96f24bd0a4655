#pragma once

// The editor side of the face controls: MIDI learn, tooltips and help text
// reach the editor through this small interface, so the faceplate needs no
// editor to be drawn, tested or rendered.

#include "HwFaceLayout.h"

namespace quillmoor::hw
{

/** What a face control asks of the editor that holds it. */
class FaceHost
{
public:
    virtual ~FaceHost() = default;

    /** Opens the MIDI learn menu for the control. */
    virtual void showLearnMenu (const ControlSpec& spec) = 0;

    /** True while MIDI learn mode is on. */
    virtual bool isLearnMode() const = 0;

    /** The control was clicked in learn mode (the editor arms it). */
    virtual void learnClicked (const ControlSpec& spec) = 0;

    /** The id of the parameter armed for learning, or empty. */
    virtual juce::String armedParam() const = 0;

    /** Tooltip and help text of the control. */
    virtual juce::String tooltipFor (const ControlSpec& spec) const = 0;
};

} // namespace quillmoor::hw
