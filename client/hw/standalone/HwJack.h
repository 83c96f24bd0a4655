#pragma once

// The JACK side of the Standalone application: names for its JACK ports that
// say what each one carries (JUCE registers them as in_1, in_2, ... and out_1,
// out_2, ...; JACK lets a client's ports be renamed, so a patchbay shows
// "Side chain L" where it would show in_3), and a quiet JACK library.

#include <juce_core/juce_core.h>

namespace quillmoor::hw
{

/** Renames the JACK ports JUCE registered for the client named `client` (or a
    numbered twin JACK made of it, "client-01"): in_N to inputs[N-1], out_N to
    outputs[N-1]. Ports past the lists keep their names. Does nothing where JUCE has
    not loaded the JACK library or no server answers. Returns how many it renamed. */
int nameJackPorts (const juce::String& client, const juce::StringArray& inputs, const juce::StringArray& outputs);

/** Keeps the JACK library loaded, and quiet, while it lives: libjack prints to the console
    whenever a client looks for a server that is not running, as JUCE does at start. Where
    the library is not installed it does nothing. */
class QuietJack
{
public:
    QuietJack();
    ~QuietJack();

private:
    void* library;
    JUCE_DECLARE_NON_COPYABLE (QuietJack)
};

} // namespace quillmoor::hw
