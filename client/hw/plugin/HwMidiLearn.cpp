/*
 * Maps MIDI controllers to parameters across the audio and message threads. On the audio thread
 * processMidi either records the first controller heard while listening, or looks the controller
 * up in a 16 by 128 table of atomic parameter pointers and pushes its value into a lock-free FIFO.
 * A 60 Hz message-thread timer drains the FIFO, jumps coarse parameters straight to the value and
 * glides fine ones, and turns a captured controller into a mapping. After each mapping change the
 * table is rebuilt and the list written into the tree under the state lock; restoreFromState reads
 * it back.
 */
#include "HwMidiLearn.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
const juce::Identifier mappingsType { "MIDI_MAPPINGS" };

// A parameter jumps to a controller's value when it has few positions; only
// finely divided ones glide.
bool isCoarse (const juce::RangedAudioParameter& p)
{
    // For example, a float range 0 to 10 with interval 0.1 has 100 steps and counts as coarse; a
    // range with interval 0 passes this second test as fine.
    if (p.isDiscrete() || p.isBoolean() || p.getNumSteps() < 128)
        return true;
    const auto& range = p.getNormalisableRange();
    return range.interval > 0.0f && (range.end - range.start) / range.interval < 128.0f;
}
} // namespace

MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& t, juce::CriticalSection& lock)
    : tree (t), stateLock (lock)
{
    // Room for 64 glides is reserved up front so the first ones don't reallocate.
    glides.reserve (64);
}

MidiLearn::~MidiLearn()
{
    // Stops the timer so no callback reaches a half-destroyed object.
    stopTimer();
}

void MidiLearn::processMidi (const juce::MidiBuffer& buffer) noexcept
{
    if (buffer.isEmpty())
        return;

    // The state is read once per block. While listening, controllers are only captured, never
    // dispatched.
    const bool capturing = audioState.load (std::memory_order_relaxed) == listening;
    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();
        if (! message.isController())
            continue;

        const int channel = message.getChannel();
        const int controller = message.getControllerNumber();

        if (capturing)
        {
            // Only the first controller is kept until the message thread consumes it; the release
            // store publishes controller and channel to the acquire load in timerCallback.
            if (! captured.load (std::memory_order_relaxed))
            {
                capturedController.store (controller, std::memory_order_relaxed);
                capturedChannel.store (channel, std::memory_order_relaxed);
                captured.store (true, std::memory_order_release);
            }
            continue;
        }

        // Bounds the dispatch index: channels 1 to 16, controllers 0 to 127.
        if (channel < 1 || channel > 16 || controller < 0 || controller > 127)
            continue;

        auto* parameter = dispatch[static_cast<size_t> (channel - 1)][static_cast<size_t> (controller)].load();
        if (parameter == nullptr)
            continue;

        // With 512 values already waiting the write gets no room and the value is dropped. The
        // value is scaled to 0..1: 127 gives 1.0, 64 gives about 0.504.
        const auto scope = pendingFifo.write (1);
        if (scope.blockSize1 > 0)
            pending[static_cast<size_t> (scope.startIndex1)] = { parameter, static_cast<float> (message.getControllerValue()) / 127.0f };
    }
}

bool MidiLearn::hasWork() const
{
    return pendingFifo.getNumReady() > 0 || ! glides.empty() || state == listening;
}

void MidiLearn::wake()
{
    if (hasWork() && ! isTimerRunning())
        startTimerHz (60);
}

// Rests once nothing arrives, glides or waits for a controller: whoever sees
// work again (the processor's housekeeping, the editor's tick, a learn step) wakes it.
void MidiLearn::timerCallback()
{
    // Queued values are applied before glides step, so a new target is approached in the same
    // tick.
    applyPending();
    stepGlides();

    if (state == listening && captured.load (std::memory_order_acquire))
    {
        heardController = capturedController.load();
        heardChannel = capturedChannel.load();
        captured = false;
        setState (heard);
        // With a parameter armed the learn completes at once; otherwise the state stays at heard
        // until completeLearn is called with a target.
        if (armed.isNotEmpty())
            completeLearn (armed);
    }

    if (! hasWork())
        stopTimer();
}

void MidiLearn::applyPending()
{
    // Takes every ready value; the two blocks cover a read that wraps around the ring.
    const auto scope = pendingFifo.read (pendingFifo.getNumReady());
    const auto apply = [this] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
            if (auto* parameter = pending[static_cast<size_t> (i)].parameter)
                applyValue (*parameter, pending[static_cast<size_t> (i)].value);
    };
    apply (scope.startIndex1, scope.blockSize1);
    apply (scope.startIndex2, scope.blockSize2);
}

void MidiLearn::applyValue (juce::RangedAudioParameter& parameter, float value)
{
    if (isCoarse (parameter))
    {
        // Any glide on the parameter is dropped so it can't pull the value away afterwards; the
        // host is only notified when the value differs.
        glides.erase (std::remove_if (glides.begin(), glides.end(),
                                      [&] (const Glide& g) { return g.parameter == &parameter; }),
                      glides.end());
        if (parameter.getValue() != value)
            parameter.setValueNotifyingHost (value);
        return;
    }

    // A running glide is retargeted, so each parameter has at most one glide.
    for (auto& glide : glides)
    {
        if (glide.parameter == &parameter)
        {
            glide.target = value;
            return;
        }
    }
    glides.push_back ({ &parameter, value });
}

void MidiLearn::stepGlides()
{
    for (auto it = glides.begin(); it != glides.end();)
        it = stepGlide (*it) ? glides.erase (it) : it + 1;
}

// One tick of a one-pole approach; true once the glide has written its
// target. It ends then even when the parameter stores that value a hair off
// (a float range converts to its own units and back), so no glide keeps
// notifying the host for ever.
bool MidiLearn::stepGlide (const Glide& glide)
{
    auto& parameter = *glide.parameter;
    const float current = parameter.getValue();
    // Example with target 1 from 0: 0.487, 0.737, 0.865 and on; the gap shrinks by 0.513 each tick
    // and falls under 1e-4 after about 14 ticks (about 233 ms), when it snaps to the target.
    float next = current + (glide.target - current) * glideStep;
    // A parameter a host has left at a value that is not a number has no
    // distance to cover: it lands on the target at once.
    if (std::abs (glide.target - next) < 1e-4f || ! std::isfinite (current))
        next = glide.target;

    // No movement ends the glide only when the value already sits on the target.
    if (next == current)
        return next == glide.target;

    parameter.setValueNotifyingHost (next);
    if (parameter.getValue() == current)   // a quantised parameter that could not move
    {
        parameter.setValueNotifyingHost (glide.target);
        return true;
    }
    return next == glide.target;
}

//==============================================================================
juce::RangedAudioParameter* MidiLearn::parameterFor (const juce::String& paramId) const
{
    return paramId.isEmpty() ? nullptr : tree.getParameter (paramId);
}

void MidiLearn::resetCapture()
{
    captured = false;
    heardController = -1;
    heardChannel = -1;
}

void MidiLearn::armFor (const juce::String& paramId)
{
    // An unknown or empty id leaves the state unchanged.
    if (parameterFor (paramId) == nullptr)
        return;
    armed = paramId;
    resetCapture();
    setState (listening);
}

void MidiLearn::startLearn()
{
    armed.clear();
    resetCapture();
    setState (listening);
}

void MidiLearn::completeLearn (const juce::String& paramId)
{
    // Needs a captured controller and the heard state; otherwise nothing happens.
    if (state != heard || heardController < 0 || paramId.isEmpty())
        return;

    // Removes any mapping of the same controller and channel and any earlier mapping of this
    // parameter, so a controller drives one parameter and a learned parameter keeps one
    // controller.
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(), [&] (const Mapping& m)
                    {
                        return (m.controller == heardController && m.channel == heardChannel) || m.paramId == paramId;
                    }),
                    mappings.end());
    mappings.push_back ({ heardController, heardChannel, paramId });

    lastLearned = paramId;
    armed.clear();
    rebuildAtomicTable();
    saveToState();
    setState (learned);
}

void MidiLearn::cancel()
{
    armed.clear();
    captured = false;
    setState (idle);
}

void MidiLearn::setLearnMode (bool on)
{
    if (on == learnMode)
        return;
    learnMode = on;
    // Resets the state directly rather than through setState, so the timer isn't woken, and
    // notifies once.
    if (! on && state != idle)
    {
        armed.clear();
        captured = false;
        state = idle;
        audioState = idle;
    }
    notify();
}

void MidiLearn::setState (State newState)
{
    state = newState;
    audioState = newState;
    wake();
    notify();
}

void MidiLearn::notify()
{
    if (onChange)
        onChange();
}

//==============================================================================
bool MidiLearn::getMappingFor (const juce::String& paramId, int& controller, int& channel) const
{
    for (const auto& m : mappings)
    {
        if (m.paramId == paramId)
        {
            controller = m.controller;
            channel = m.channel;
            return true;
        }
    }
    return false;
}

void MidiLearn::removeMapping (const juce::String& paramId)
{
    const auto before = mappings.size();
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m) { return m.paramId == paramId; }),
                    mappings.end());
    // When nothing was removed, nothing is rebuilt, saved or notified.
    if (mappings.size() == before)
        return;
    rebuildAtomicTable();
    saveToState();
    notify();
}

void MidiLearn::clearAllMappings()
{
    mappings.clear();
    rebuildAtomicTable();
    saveToState();
    notify();
}

void MidiLearn::rebuildAtomicTable()
{
    for (auto& channel : dispatch)
        for (auto& entry : channel)
            entry = nullptr;

    // A mapping whose parameter id no longer resolves stays in mappings but gets no table entry.
    for (const auto& m : mappings)
        if (m.controller >= 0 && m.controller <= 127 && m.channel >= 1 && m.channel <= 16)
            if (auto* parameter = parameterFor (m.paramId))
                dispatch[static_cast<size_t> (m.channel - 1)][static_cast<size_t> (m.controller)] = parameter;
}

void MidiLearn::saveToState()
{
    // The child is built outside the lock; only the swap into the shared tree is locked.
    juce::ValueTree saved (mappingsType);
    for (const auto& m : mappings)
    {
        juce::ValueTree map ("MAP");
        map.setProperty ("cc", m.controller, nullptr);
        map.setProperty ("ch", m.channel, nullptr);
        map.setProperty ("param", m.paramId, nullptr);
        saved.appendChild (map, nullptr);
    }

    // The host may be copying the state on another thread right now.
    const juce::ScopedLock lock (stateLock);
    auto& treeState = tree.state;
    treeState.removeChild (treeState.getChildWithName (mappingsType), nullptr);
    treeState.appendChild (saved, nullptr);
}

void MidiLearn::restoreFromState()
{
    mappings.clear();
    // Glides are dropped so they don't keep pulling parameters toward old controller targets.
    glides.clear();

    juce::ValueTree saved;
    {
        const juce::ScopedLock lock (stateLock);
        // Copies the child under the lock and parses the copy outside it.
        saved = tree.state.getChildWithName (mappingsType).createCopy();
    }

    for (const auto& map : saved)
    {
        const int controller = map.getProperty ("cc", -1);
        const int channel = map.getProperty ("ch", -1);
        const juce::String paramId = map.getProperty ("param", juce::String()).toString();
        // A missing property reads as -1 and fails these checks, so damaged entries are silently
        // skipped.
        if (controller >= 0 && controller <= 127 && channel >= 1 && channel <= 16 && parameterFor (paramId) != nullptr)
            mappings.push_back ({ controller, channel, paramId });
    }

    rebuildAtomicTable();
    notify();
}

} // namespace quillmoor::hw
