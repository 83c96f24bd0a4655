#pragma once

// Where the plug-in's manual is read: the copy installed with the plug-in, in
// the bundle or folder the running module was loaded from, so that it opens
// offline and always matches the version; else the manual's address on the
// web.

#include <juce_core/juce_core.h>

namespace quillmoor::hw
{

/** The manual a window opens. */
struct ManualPlace
{
    juce::File installed;   ///< the installed page, when there is one
    juce::String address;   ///< the manual's web address, for when none is installed

    /** True when there is a page to open, installed or on the web. */
    bool exists() const { return installed.existsAsFile() || address.isNotEmpty(); }

    /** What a browser opens: the installed page's file URL, else the address. */
    juce::String url() const;

    /** Where the user finds it: the installed page's path, else the address. */
    juce::String whereabouts() const;
};

/** The manual of a module (the plug-in's .so or .dll, or the Standalone's program): index.html in a
    "manual" folder beside it (an LV2 bundle, the Standalone's folder) or in the Resources folder of its
    bundle (a VST3's Contents/Resources), else the address. */
ManualPlace findManual (const juce::File& module, const juce::String& address);

} // namespace quillmoor::hw
