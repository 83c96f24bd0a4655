// The processor's operations on what it remembers beyond the parameter
// values: programs, the user preset, the A/B compare slots and the host state
// chunk. Each change that sets several parameters takes one undo checkpoint
// and applies its values with recording suppressed.

#include "HwProcessor.h"
#include "HwPresetCheck.h"
#include "HwStateChunk.h"

#include <cmath>

namespace quillmoor::hw
{

int Processor::getNumPrograms()
{
    return programList.size();
}

const juce::String Processor::getProgramName (int index)
{
    return programList.name (index);
}

void Processor::setCurrentProgram (int index)
{
    const auto* preset = programList.preset (index);
    if (preset == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        undo.checkpoint();

    const ScopedUndoSuppression suppress (undo);
    programList.setCurrent (index);
    programList.setUserPresetName ({});
    applyPreset (*preset);
}

void Processor::applyPreset (const Preset& preset)
{
    setUnitParameters ([&] (size_t i, float) { return presetValue (preset, i); });
}

// What a preset sets a unit parameter to, normalised: its own value or the default.
float Processor::presetValue (const Preset& preset, size_t i) const
{
    for (const auto& [id, value] : preset.values)
        if (id == spec.params[i].id)
            return params[i]->convertTo0to1 (value);
    return params[i]->getDefaultValue();
}

void Processor::setUnitParameters (const std::function<float (size_t, float)>& target)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        auto& parameter = *params[i];
        const float value = target (i, parameter.getDefaultValue());
        if (std::abs (parameter.getValue() - value) > 1e-7f)
            setParameterInGesture (parameter, value);
    }
}

void Processor::setParameterInGesture (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void Processor::stepPreset (int delta)
{
    if (delta != 0 && ! programList.order().empty())
        setCurrentProgram (programList.stepFrom (delta));
}

juce::String Processor::presetDisplayName() const { return programList.displayName(); }

void Processor::resetToDefaults()
{
    undo.checkpoint();
    const ScopedUndoSuppression suppress (undo);
    programList.setCurrent (0);
    programList.setUserPresetName ({});
    applyPreset ({ "Init", {} });
}

juce::String Processor::presetTag() const { return programList.tag(); }

void Processor::applyPresetTag (const juce::String& tag) { programList.applyTag (tag); }

juce::String Processor::userPresetName() const { return programList.userPresetName(); }

void Processor::setUserPresetName (const juce::String& name)
{
    programList.setUserPresetName (name);
    rememberUserPresetValues();
}

void Processor::rememberUserPresetValues()
{
    userPresetValuesName = programList.userPresetName();
    userPresetValues.clear();
    for (auto* parameter : params)
        userPresetValues.push_back (parameter->getValue());
}

// A factory program's values are known at any time; a user preset's are
// those it was saved or loaded with in this session. A state restored from a
// project counts as the user preset as it stands, and so does the other A/B
// slot's user preset, whose values were never seen.
bool Processor::isPresetModified() const
{
    const auto differs = [this] (const std::function<float (size_t)>& expected)
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (std::abs (params[i]->getValue() - expected (i)) > 1e-6f)
                return true;
        return false;
    };
    if (const auto name = programList.userPresetName(); name.isNotEmpty())
        return name == userPresetValuesName && userPresetValues.size() == params.size() && differs ([this] (size_t i) { return userPresetValues[i]; });

    const auto* preset = programList.preset (programList.current());
    return preset != nullptr && differs ([this, preset] (size_t i) { return presetValue (*preset, i); });
}

//==============================================================================
juce::ValueTree Processor::copyTreeState()
{
    // MIDI learn edits the tree's state under the same lock.
    const juce::ScopedLock lock (stateLock);
    return tree.copyState();
}

std::unique_ptr<juce::XmlElement> Processor::userPresetXml()
{
    auto state = copyTreeState();
    state.setProperty ("program", programList.current(), nullptr);
    state.removeChild (state.getChildWithName ("MIDI_MAPPINGS"), nullptr);
    return state.createXml();
}

bool Processor::loadUserPresetState (const juce::XmlElement& xml, const juce::String& name)
{
    if (! xml.hasTagName (tree.state.getType()))
        return false;

    undo.checkpoint();
    const ScopedUndoSuppression suppress (undo);

    setUnitParameters ([&] (size_t i, float defaultValue)
    {
        const auto value = PresetFile::valueOf (xml, spec.params[i].id);
        return value.has_value() ? params[i]->convertTo0to1 (*value) : defaultValue;
    });

    programList.setCurrent (xml.getIntAttribute ("program", 0));
    setUserPresetName (name);
    return true;
}

//==============================================================================
Processor::Slot Processor::compareSlot() const { return compare.active(); }

Snapshot Processor::getOtherSlot() const { return compare.other(); }

void Processor::selectCompareSlot (Slot newSlot)
{
    if (newSlot == compare.active())
        return;

    // The bypass belongs to the session, not to a compare slot.
    const auto next = compare.switchTo (newSlot, undo.capture(), bypassIndex());
    compare.otherHistory() = undo.exchange (std::move (compare.otherHistory()));

    const ScopedUndoSuppression suppress (undo);
    undo.apply (next);
    compare.finishSwitch();
}

void Processor::copyAToB()
{
    const auto current = undo.capture();

    if (compare.active() == Slot::a)
    {
        compare.storeAsOther (current, undo.depth);
        return;
    }

    auto source = compare.other();
    if (source.isEmpty() || source == current)
        return;

    const int bypassAt = bypassIndex();
    if (bypassAt >= 0 && static_cast<size_t> (bypassAt) < source.values.size())
        source.values[static_cast<size_t> (bypassAt)] = current.values[static_cast<size_t> (bypassAt)];

    undo.checkpoint();
    const ScopedUndoSuppression suppress (undo);
    undo.apply (source);
}

//==============================================================================
void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    StateChunk chunk;
    {
        // One picture of the slots, the parameters and the names: an A/B
        // switch on the message thread cannot move between its pieces.
        const juce::ScopedLock lock (stateLock);
        chunk.parameters = copyTreeState();
        chunk.program = programList.current();
        chunk.userPreset = programList.userPresetName();
        chunk.compare = compare.toState (getParameters());

        // Mid-switch the parameters hold a mixture of both slots; the slot
        // being switched to is what the chunk must hold.
        if (const auto target = compare.switching(); ! target.isEmpty())
        {
            writeValues (chunk.parameters, target);
            programList.describeTag (target.tag, chunk.program, chunk.userPreset);
        }
    }
    chunk.view = view.copy();
    chunk.write (destData);
}

void Processor::writeValues (juce::ValueTree& parameterState, const Snapshot& snapshot) const
{
    const auto& all = getParameters();
    for (int j = 0; j < all.size() && static_cast<size_t> (j) < snapshot.values.size(); ++j)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[j]))
        {
            auto stored = parameterState.getChildWithProperty ("id", ranged->getParameterID());
            if (stored.isValid())
                stored.setProperty ("value", ranged->convertFrom0to1 (snapshot.values[static_cast<size_t> (j)]), nullptr);
        }
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    StateChunk chunk;
    if (! StateChunk::read (data, sizeInBytes, tree.state.getType(), chunk))
        return;

    {
        const juce::ScopedLock lock (stateLock);
        tree.replaceState (chunk.parameters);
    }
    programList.setCurrent (chunk.program);
    programList.setUserPresetName (chunk.userPreset);
    restoreParametersFromTree();
    view.replace (chunk.view);
    compare.restore (chunk.compare, getParameters());

    // Hosts restore from any thread; MIDI learn's mappings and glides and the
    // undo histories belong to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadRestore.handleAsyncUpdate();
    else
        messageThreadRestore.triggerAsyncUpdate();
}

void Processor::MessageThreadRestore::handleAsyncUpdate()
{
    cancelPendingUpdate();
    owner.learn.restoreFromState();
    owner.rememberUserPresetValues();
    owner.undo.clear();
    owner.compare.otherHistory() = {};
}

void Processor::restoreParametersFromTree()
{
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        if (const auto* raw = tree.getRawParameterValue (ranged->getParameterID()))
        {
            const float stored = raw->load();
            const float target = std::isfinite (stored) ? ranged->convertTo0to1 (stored) : ranged->getDefaultValue();
            // Written so that a parameter the tree has already set to a stored
            // NaN is caught too: a NaN fails every comparison.
            if (! (std::abs (ranged->getValue() - target) <= 1e-6f))
                ranged->setValueNotifyingHost (target);
        }
    }
}

} // namespace quillmoor::hw
