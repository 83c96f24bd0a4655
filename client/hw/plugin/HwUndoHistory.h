#pragma once

// The plug-in's own undo and redo of control changes: whole-state snapshots
// taken just before a change begins, independent of the host's undo.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace quillmoor::hw
{

/** Every processor parameter's normalised value, and where the settings came from. */
struct Snapshot
{
    std::vector<float> values;
    juce::String tag;

    bool isEmpty() const noexcept { return values.empty() && tag.isEmpty(); }

    /** Exact comparison: same length, every value equal (NaN never is), same tag. */
    bool operator== (const Snapshot& other) const noexcept;
    bool operator!= (const Snapshot& other) const noexcept { return ! operator== (other); }
};

/** Undo and redo over snapshots of all parameters, with a fixed depth. */
class UndoHistory : private juce::AudioProcessorParameter::Listener
{
public:
    /** The undo and redo lists and the state recorded last; one set per A/B slot. */
    struct Stacks
    {
        std::vector<Snapshot> undo;
        std::vector<Snapshot> redo;
        Snapshot last;

        /** Adds an undo point unless it repeats the newest, keeping at most depth points. */
        void record (Snapshot point, int depth);
    };

    UndoHistory (juce::AudioProcessor& processor, int depth);
    ~UndoHistory() override;

    /** Reads and applies the preset tag that travels with each snapshot. */
    std::function<juce::String()> tagGetter;
    std::function<void (const juce::String&)> tagSetter;

    /** The present state. */
    Snapshot capture() const;

    /** Records the present state as an undo point. */
    void checkpoint();

    /** Returns to the most recent recorded state that differs from the present. */
    void undo();

    /** Goes forward again after an undo, while nothing changed in between. */
    void redo();

    /** Sets the parameters (in change gestures) and the tag of a snapshot. */
    void apply (const Snapshot& snapshot);

    /** The topmost undo entry that differs from the present, or -1. */
    int firstDifferentFromNow() const;

    /** Ends the redo future when the state moved since the last undo or redo. */
    void dropStaleFuture();

    /** Forgets everything. */
    void clear();

    /** Puts another history (the other A/B slot's) in place of this one and returns this one. */
    Stacks exchange (Stacks other);

    /** How many undo points are kept. */
    int numUndoPoints() const noexcept { return static_cast<int> (stacks.undo.size()); }

    /** Whether the menu may offer undo and redo. */
    bool canUndo() const { return firstDifferentFromNow() >= 0; }
    bool canRedo() const { return ! stacks.redo.empty() && capture() == stacks.last; }

    /** While above zero, gestures make no checkpoints (the processor's own loads). */
    std::atomic<int> suppression { 0 };

    const int depth;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    Stacks stacks;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    bool applying = false;
};

/** Raises an undo history's suppression for a scope. */
class ScopedUndoSuppression
{
public:
    explicit ScopedUndoSuppression (UndoHistory& h) : history (h) { ++history.suppression; }
    ~ScopedUndoSuppression() { --history.suppression; }

private:
    UndoHistory& history;
    JUCE_DECLARE_NON_COPYABLE (ScopedUndoSuppression)
};

} // namespace quillmoor::hw
