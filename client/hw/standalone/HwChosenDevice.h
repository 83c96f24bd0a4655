#pragma once

// The audio device the user chose, opened again when it comes back. JUCE's
// device manager remembers the choice, and falls back to another device or to
// none while it is missing (no JACK server running, a sound card unplugged),
// but does not notice it return: a JACK server gives no word when it starts.

#include <juce_audio_devices/juce_audio_devices.h>

namespace quillmoor::hw
{

/** Watches for the user's chosen device to come back, and opens it then. */
class ChosenDevice
{
public:
    /** The manager whose choice to follow, and the channels the application asks a device for. */
    ChosenDevice (juce::AudioDeviceManager& manager, int inputChannels, int outputChannels);

    /** When the chosen device is not the one running but its type lists it again, opens it
        with the chosen inputs and outputs; true when it did. Message thread. */
    bool reopenIfBack();

private:
    bool isRunning (const juce::XmlElement& choice) const;
    bool isListed (const juce::XmlElement& choice) const;

    juce::AudioDeviceManager& devices;
    int inputs, outputs;
};

} // namespace quillmoor::hw
