/*
 * Resolves a module's manual to an installed index.html, else to its web address. url and
 * whereabouts check the file again on each call, so a page removed after the search falls back to
 * the address.
 */
#include "HwManual.h"

namespace quillmoor::hw
{

juce::String ManualPlace::url() const
{
    return installed.existsAsFile() ? juce::URL (installed).toString (false) : address;
}

juce::String ManualPlace::whereabouts() const
{
    return installed.existsAsFile() ? installed.getFullPathName() : address;
}

ManualPlace findManual (const juce::File& module, const juce::String& address)
{
    const auto folder = module.getParentDirectory();
    for (const auto& page : { folder.getChildFile ("manual/index.html"),
                              folder.getSiblingFile ("Resources").getChildFile ("manual/index.html") })
        if (page.existsAsFile())
            return { page, address };
    return { {}, address };
}

} // namespace quillmoor::hw
