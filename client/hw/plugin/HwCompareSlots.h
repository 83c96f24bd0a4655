#pragma once

// A/B compare: the settings and the undo history of the slot not being
// edited, and how they travel in the host's state.

#include "HwUndoHistory.h"

namespace quillmoor::hw
{

/** The slot being edited and the stored other slot. */
class CompareSlots
{
public:
    /** The A/B compare slots. */
    enum class Slot
    {
        a = 0,
        b = 1
    };

    /** The slot and the stored settings are guarded by stateLock, which host state reads also take. */
    explicit CompareSlots (juce::CriticalSection& stateLock);

    /** The slot being edited. */
    Slot active() const;

    /** A copy of the stored settings of the slot not being edited. */
    Snapshot other() const;

    /** Makes a slot active: current becomes the other slot. Returns what to apply (current when nothing
        was stored), with the value at sessionIndex (the host bypass) kept from current; until
        finishSwitch() that is also what switching() reports. */
    Snapshot switchTo (Slot slot, const Snapshot& current, int sessionIndex);

    /** The settings a switch is applying, empty when none is under way. The parameters reach them
        one by one, so a state saved meanwhile takes them from here. */
    Snapshot switching() const;

    /** Ends the switch once its settings are applied. */
    void finishSwitch();

    /** Stores current as the other slot, recording the settings it replaces in that slot's own history. */
    void storeAsOther (const Snapshot& current, int depth);

    /** The undo history of the slot not being edited. */
    UndoHistory::Stacks& otherHistory() noexcept { return otherStacks; }

    /** The state's "COMPARE" child; parameters give the ids of the snapshot's values. */
    juce::ValueTree toState (const juce::Array<juce::AudioProcessorParameter*>& parameters) const;

    /** Restores from a "COMPARE" child (missing or damaged values fall back to defaults). */
    void restore (const juce::ValueTree& compare, const juce::Array<juce::AudioProcessorParameter*>& parameters);

private:
    juce::CriticalSection& lock;
    Slot slot = Slot::a;
    Snapshot otherSlot;
    Snapshot applying;
    UndoHistory::Stacks otherStacks;
};

} // namespace quillmoor::hw
