#pragma once

// The editor's own settings that travel with the project ("HW_VIEW"): display
// open, trace switches, meter modes. The message thread reads and writes them
// while a host may save or restore the state from any thread.

#include <juce_data_structures/juce_data_structures.h>

namespace quillmoor::hw
{

/** Named view values behind the state lock; a missing one takes the reader's default. */
class ViewProperties
{
public:
    explicit ViewProperties (juce::CriticalSection& stateLock) : lock (stateLock) {}

    /** A property, or the default when it is not set. */
    juce::var get (const juce::Identifier& name, const juce::var& defaultValue) const;

    /** Sets a property; true when its value changed. */
    bool set (const juce::Identifier& name, const juce::var& value);

    /** A copy of every property, as the state stores it. */
    juce::ValueTree copy() const;

    /** Replaces every property with a stored "HW_VIEW" tree (none when it is invalid). */
    void replace (const juce::ValueTree& stored);

private:
    juce::CriticalSection& lock;
    juce::ValueTree tree { "HW_VIEW" };
};

} // namespace quillmoor::hw
