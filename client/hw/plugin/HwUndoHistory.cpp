/*
 * Keeps undo and redo lists of snapshots, each holding every parameter's normalised value and the
 * tag from tagGetter. Undo returns to the newest recorded state that differs from the present and
 * pushes the present onto redo. last holds the state after the latest checkpoint, undo or redo, so
 * any change since then ends the redo future. User gestures on the message thread take checkpoints
 * by themselves, and exchange swaps whole Stacks for the other A/B slot.
 */
#include "HwUndoHistory.h"

namespace quillmoor::hw
{

bool Snapshot::operator== (const Snapshot& other) const noexcept
{
    if (values.size() != other.values.size() || tag != other.tag)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (! (values[i] == other.values[i]))
            return false;
    return true;
}

void UndoHistory::Stacks::record (Snapshot point, int depth)
{
    // A repeat of the newest point is dropped. Beyond depth the oldest points go: with depth 3 and
    // four points, the first is erased. A depth of 0 or less keeps none.
    if (! undo.empty() && undo.back() == point)
        return;
    undo.push_back (std::move (point));
    const auto limit = static_cast<size_t> (std::max (depth, 0));
    if (undo.size() > limit)
        undo.erase (undo.begin(), undo.end() - static_cast<long> (limit));
}

UndoHistory::UndoHistory (juce::AudioProcessor& processor, int historyDepth)
    : depth (historyDepth), parameters (processor.getParameters())
{
    for (auto* p : parameters)
        p->addListener (this);
}

UndoHistory::~UndoHistory()
{
    for (auto* p : parameters)
        p->removeListener (this);
}

Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve (static_cast<size_t> (parameters.size()));
    for (auto* p : parameters)
        s.values.push_back (p->getValue());
    if (tagGetter)
        s.tag = tagGetter();
    return s;
}

void UndoHistory::checkpoint()
{
    dropStaleFuture();
    auto s = capture();
    stacks.record (s, depth);
    stacks.last = std::move (s);
}

void UndoHistory::undo()
{
    dropStaleFuture();
    auto present = capture();
    const int i = firstDifferentFromNow();
    if (i < 0)
        return;

    // Undo entries above i matched the present and are discarded. With [A, B, C] and the present
    // equal to C, the target is B and the list becomes [A].
    stacks.redo.push_back (std::move (present));
    const auto target = stacks.undo[static_cast<size_t> (i)];
    stacks.undo.resize (static_cast<size_t> (i));
    apply (target);
    stacks.last = capture();
}

void UndoHistory::redo()
{
    dropStaleFuture();
    if (stacks.redo.empty())
        return;

    stacks.undo.push_back (capture());
    const auto target = stacks.redo.back();
    stacks.redo.pop_back();
    apply (target);
    stacks.last = capture();
}

void UndoHistory::apply (const Snapshot& snapshot)
{
    // The flag is saved and restored rather than cleared, so the gestures that apply starts, even
    // when nested, take no checkpoint.
    const bool wasApplying = applying;
    applying = true;

    const auto count = std::min (snapshot.values.size(), static_cast<size_t> (parameters.size()));
    for (size_t j = 0; j < count; ++j)
    {
        auto* p = parameters[static_cast<int> (j)];
        if (p->getValue() != snapshot.values[j])
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (snapshot.values[j]);
            p->endChangeGesture();
        }
    }

    if (tagSetter)
        tagSetter (snapshot.tag);
    applying = wasApplying;
}

int UndoHistory::firstDifferentFromNow() const
{
    const auto present = capture();
    for (int i = static_cast<int> (stacks.undo.size()) - 1; i >= 0; --i)
        if (stacks.undo[static_cast<size_t> (i)] != present)
            return i;
    return -1;
}

void UndoHistory::dropStaleFuture()
{
    // Redo is valid only while the present still equals the state the last step left.
    if (! stacks.redo.empty() && capture() != stacks.last)
        stacks.redo.clear();
}

void UndoHistory::clear()
{
    stacks.undo.clear();
    stacks.redo.clear();
    stacks.last = {};
}

UndoHistory::Stacks UndoHistory::exchange (Stacks other)
{
    std::swap (stacks, other);
    return other;
}

void UndoHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    // A host automating with gestures from its own thread must not fill the
    // user's history.
    if (gestureIsStarting && ! applying && suppression == 0
        && juce::MessageManager::existsAndIsCurrentThread())
        checkpoint();
}

} // namespace quillmoor::hw
