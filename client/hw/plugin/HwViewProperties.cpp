/*
 * Holds the editor's view settings in one "HW_VIEW" tree. Every access takes the state lock it
 * shares by reference with its owner, so a host saving through copy() or restoring through
 * replace() on another thread never meets a half-changed tree.
 */
#include "HwViewProperties.h"

namespace quillmoor::hw
{

juce::var ViewProperties::get (const juce::Identifier& name, const juce::var& defaultValue) const
{
    const juce::ScopedLock scope (lock);
    return tree.getProperty (name, defaultValue);
}

bool ViewProperties::set (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock scope (lock);
    // An equal value already stored counts as no change, so a caller can skip notifying on false;
    // a property not yet present is always stored.
    if (tree.hasProperty (name) && tree.getProperty (name) == value)
        return false;
    tree.setProperty (name, value, nullptr);
    return true;
}

juce::ValueTree ViewProperties::copy() const
{
    const juce::ScopedLock scope (lock);
    return tree.createCopy();
}

void ViewProperties::replace (const juce::ValueTree& stored)
{
    // The copy is made before the lock is taken, so the locked part is one assignment. An invalid
    // tree leaves an empty one, and every get then returns its default.
    auto fresh = stored.isValid() ? stored.createCopy() : juce::ValueTree ("HW_VIEW");
    const juce::ScopedLock scope (lock);
    tree = fresh;
}

} // namespace quillmoor::hw
