/*
 * Follows the device manager's saved choice of device. When the chosen device is not the one
 * playing but its type lists it again, this closes whatever runs and opens the choice anew; the
 * two private checks decide whether that happens.
 */
#include "HwChosenDevice.h"

namespace quillmoor::hw
{

ChosenDevice::ChosenDevice (juce::AudioDeviceManager& manager, int inputChannels, int outputChannels)
    : devices (manager), inputs (inputChannels), outputs (outputChannels)
{
}

bool ChosenDevice::reopenIfBack()
{
    // The manager's own record of what the user chose; none before they chose anything.
    const auto choice = devices.createStateXml();
    // No saved choice, the choice already playing, or its device not yet listed each leave the
    // running device as it is.
    if (choice == nullptr || isRunning (*choice) || ! isListed (*choice))
        return false;

    // The device it holds may be one that went away under it: a new one is made.
    devices.closeAudioDevice();
    // Passing false keeps the manager from falling back to another device if this fails; an empty
    // error string means the choice opened.
    return devices.initialise (inputs, outputs, choice.get(), false).isEmpty();
}

bool ChosenDevice::isRunning (const juce::XmlElement& choice) const
{
    auto* device = devices.getCurrentAudioDevice();
    const auto setup = devices.getAudioDeviceSetup();
    return device != nullptr && device->isPlaying()
           && device->getTypeName() == choice.getStringAttribute ("deviceType")
           && setup.inputDeviceName == choice.getStringAttribute ("audioInputDeviceName")
           && setup.outputDeviceName == choice.getStringAttribute ("audioOutputDeviceName");
}

bool ChosenDevice::isListed (const juce::XmlElement& choice) const
{
    const auto input = choice.getStringAttribute ("audioInputDeviceName");
    const auto output = choice.getStringAttribute ("audioOutputDeviceName");
    // A choice naming neither an input nor an output device has nothing to look for.
    if (input.isEmpty() && output.isEmpty())
        return false;

    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == choice.getStringAttribute ("deviceType"))
        {
            // The scan runs first so the names below are the devices present now. An empty side is
            // not checked, so a choice of output "X" alone needs only X among the outputs.
            type->scanForDevices();
            return (input.isEmpty() || type->getDeviceNames (true).contains (input))
                   && (output.isEmpty() || type->getDeviceNames (false).contains (output));
        }
    return false;
}

} // namespace quillmoor::hw
