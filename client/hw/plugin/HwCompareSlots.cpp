/*
 * Keeps the A/B compare state: which slot is being edited, a snapshot of the other slot's
 * settings, the snapshot a switch is still applying, and the other slot's undo stacks. The slot
 * and both snapshots are read and written under the shared state lock; otherStacks is changed
 * outside it. A switch runs in order: switchTo, then the caller applies the returned snapshot,
 * then finishSwitch; in between, switching() hands that snapshot to a state save. toState and
 * restore carry the active slot and the stored snapshot in a "COMPARE" tree whose values are keyed
 * by parameter id.
 */
#include "HwCompareSlots.h"

#include <cmath>

namespace quillmoor::hw
{

CompareSlots::CompareSlots (juce::CriticalSection& stateLock) : lock (stateLock) {}

CompareSlots::Slot CompareSlots::active() const
{
    const juce::ScopedLock scope (lock);
    return slot;
}

Snapshot CompareSlots::other() const
{
    const juce::ScopedLock scope (lock);
    return otherSlot;
}

Snapshot CompareSlots::switchTo (Slot newSlot, const Snapshot& current, int sessionIndex)
{
    const juce::ScopedLock scope (lock);
    // On the first switch nothing is stored yet, so the other slot starts as a copy of current and
    // only the slot label changes.
    auto next = otherSlot.isEmpty() ? current : otherSlot;
    const auto session = static_cast<size_t> (sessionIndex);
    // The session value (the host bypass) is carried over so toggling A/B never flips bypass; a
    // negative index or a snapshot shorter than it skips the copy, e.g. index 5 with four values.
    if (sessionIndex >= 0 && session < next.values.size() && session < current.values.size())
        next.values[session] = current.values[session];

    otherSlot = current;
    slot = newSlot;
    applying = next;
    return next;
}

Snapshot CompareSlots::switching() const
{
    const juce::ScopedLock scope (lock);
    return applying;
}

void CompareSlots::finishSwitch()
{
    const juce::ScopedLock scope (lock);
    applying = {};
}

void CompareSlots::storeAsOther (const Snapshot& current, int depth)
{
    Snapshot old;
    {
        const juce::ScopedLock scope (lock);
        old = otherSlot;
        otherSlot = current;
    }
    // An empty or unchanged old snapshot adds no undo step; the swap is locked but the history is
    // recorded outside the lock.
    if (! old.isEmpty() && old != current)
        otherStacks.record (old, depth);
    otherStacks.redo.clear();
    otherStacks.last = current;
}

juce::ValueTree CompareSlots::toState (const juce::Array<juce::AudioProcessorParameter*>& parameters) const
{
    const juce::ScopedLock scope (lock);
    juce::ValueTree compare ("COMPARE");
    compare.setProperty ("active", slot == Slot::b ? "B" : "A", nullptr);

    if (! otherSlot.isEmpty())
    {
        juce::ValueTree other ("OTHER");
        other.setProperty ("preset", otherSlot.tag, nullptr);
        // Stops at the shorter of parameters and stored values; a parameter without an id is
        // skipped, so its value is not saved.
        for (int j = 0; j < parameters.size() && static_cast<size_t> (j) < otherSlot.values.size(); ++j)
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[j]);
            if (withId == nullptr)
                continue;
            juce::ValueTree p ("P");
            p.setProperty ("id", withId->getParameterID(), nullptr);
            p.setProperty ("v", otherSlot.values[static_cast<size_t> (j)], nullptr);
            other.appendChild (p, nullptr);
        }
        compare.appendChild (other, nullptr);
    }
    return compare;
}

void CompareSlots::restore (const juce::ValueTree& compare, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    Snapshot restored;
    const auto other = compare.getChildWithName ("OTHER");
    if (other.isValid())
    {
        // Builds one value per parameter in parameter order, so indices line up with parameters: a
        // missing id gives the default, a non-finite value gives the default, and 1.7 is clamped
        // to 1.0. Without an "OTHER" child the snapshot stays empty and the stored slot is
        // cleared.
        for (auto* parameter : parameters)
        {
            float value = parameter->getDefaultValue();
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                const auto p = other.getChildWithProperty ("id", withId->getParameterID());
                const float stored = p.isValid() ? static_cast<float> (p.getProperty ("v", value)) : value;
                value = std::isfinite (stored) ? juce::jlimit (0.0f, 1.0f, stored) : value;
            }
            restored.values.push_back (value);
        }
        restored.tag = other.getProperty ("preset").toString();
    }

    const juce::ScopedLock scope (lock);
    otherSlot = std::move (restored);
    // Anything but "B", including a missing property, selects slot a.
    slot = compare.getProperty ("active").toString() == "B" ? Slot::b : Slot::a;
}

} // namespace quillmoor::hw
