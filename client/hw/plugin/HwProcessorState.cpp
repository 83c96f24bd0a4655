// What the processor remembers beyond the parameter values: programs, the
// user preset name, the A/B compare slots and the host state chunk.

#include "HwProcessor.h"

#include "QuillText.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
// Host programs: a name "Group / Member" belongs to Group.
juce::String groupOf (const juce::String& presetName)
{
    const int separator = presetName.indexOf (" / ");
    return separator > 0 ? presetName.substring (0, separator) : juce::String();
}

const juce::String userPrefix = "user:";
const juce::String programPrefix = "program:";

// A damaged chunk can hold a child twice. Only the first counts, and no other
// may stay in the tree, where the next save would keep it and the next load
// could find it first. Returns the first, taken out of the tree.
juce::ValueTree takeFirstChild (juce::ValueTree& state, const juce::Identifier& type)
{
    const auto first = state.getChildWithName (type);
    for (auto child = first; child.isValid(); child = state.getChildWithName (type))
        state.removeChild (child, nullptr);
    return first;
}

// The same for a child that stays in the tree: every copy after the first goes.
void keepFirstChildOnly (juce::ValueTree& state, const juce::Identifier& type)
{
    const auto first = state.getChildWithName (type);
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (type) && state.getChild (i) != first)
            state.removeChild (i, nullptr);
}

// Deeper than any state the processor writes, far shallower than the stack allows.
constexpr int maxStateDepth = 32;

// The XML text of a chunk where getXmlFromBinary reads it: after the magic
// number and the text's length.
juce::String chunkText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    return length > 0 ? juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length))
                      : juce::String();
}
} // namespace

//==============================================================================
std::vector<int> Processor::buildProgramOrder() const
{
    std::vector<int> order;
    juce::StringArray groups;
    std::vector<std::vector<int>> members;

    for (int i = 0; i < static_cast<int> (spec.presets.size()); ++i)
    {
        const auto group = groupOf (spec.presets[static_cast<size_t> (i)].name);
        if (group.isEmpty())
        {
            order.push_back (i);
            continue;
        }
        if (! groups.contains (group))
        {
            groups.add (group);
            members.emplace_back();
        }
        members[static_cast<size_t> (groups.indexOf (group))].push_back (i);
    }

    for (const auto& group : members)
        order.insert (order.end(), group.begin(), group.end());
    return order;
}

int Processor::getNumPrograms()
{
    return std::max (1, static_cast<int> (spec.presets.size()));
}

const juce::String Processor::getProgramName (int index)
{
    if (index < 0 || index >= static_cast<int> (spec.presets.size()))
        return "Init";
    return spec.presets[static_cast<size_t> (index)].name;
}

void Processor::setCurrentProgram (int index)
{
    if (index < 0 || index >= static_cast<int> (spec.presets.size()))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        undo.checkpoint();

    const ScopedUndoSuppression suppress (undo);
    currentProgram = index;
    setUserPresetName ({});
    applyPreset (spec.presets[static_cast<size_t> (index)]);
}

void Processor::applyPreset (const Preset& preset)
{
    setUnitParameters ([&] (size_t i, float defaultValue)
    {
        float target = defaultValue;
        for (const auto& [id, value] : preset.values)
            if (id == spec.params[i].id)
                target = params[i]->convertTo0to1 (value);
        return target;
    });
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
    if (delta == 0 || programs.empty())
        return;

    const auto position = std::find (programs.begin(), programs.end(), currentProgram.load());
    int next = 0;
    if (userPresetName().isNotEmpty() || position == programs.end())
    {
        next = delta > 0 ? programs.front() : programs.back();
    }
    else
    {
        const int count = static_cast<int> (programs.size());
        const int from = static_cast<int> (position - programs.begin());
        next = programs[static_cast<size_t> (((from + delta) % count + count) % count)];
    }
    setCurrentProgram (next);
}

juce::String Processor::presetDisplayName() const
{
    const auto user = userPresetName();
    if (user.isNotEmpty())
        return user;

    const int program = currentProgram.load();
    if (program < 0 || program >= static_cast<int> (spec.presets.size()))
        return "Init";

    const auto& name = spec.presets[static_cast<size_t> (program)].name;
    return name.contains (" / ") ? name.fromLastOccurrenceOf (" / ", false, false) : name;
}

void Processor::resetToDefaults()
{
    undo.checkpoint();
    const ScopedUndoSuppression suppress (undo);
    currentProgram = 0;
    setUserPresetName ({});
    applyPreset ({ "Init", {} });
}

juce::String Processor::presetTag() const
{
    const auto user = userPresetName();
    return user.isNotEmpty() ? userPrefix + user : programPrefix + juce::String (currentProgram.load());
}

void Processor::applyPresetTag (const juce::String& tag)
{
    if (tag.startsWith (userPrefix))
    {
        setUserPresetName (tag.substring (userPrefix.length()));
    }
    else if (tag.startsWith (programPrefix))
    {
        setUserPresetName ({});
        const int program = tag.substring (programPrefix.length()).getIntValue();
        currentProgram = program >= 0 && program < getNumPrograms() ? program : 0;
    }
}

juce::String Processor::userPresetName() const
{
    const juce::ScopedLock lock (compareLock);
    return userPreset;
}

void Processor::setUserPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (compareLock);
    userPreset = name;
}

//==============================================================================
juce::ValueTree Processor::copyTreeState()
{
    // MIDI learn edits the tree's state under the same lock.
    const juce::ScopedLock lock (compareLock);
    return tree.copyState();
}

std::unique_ptr<juce::XmlElement> Processor::userPresetXml()
{
    auto state = copyTreeState();
    state.setProperty ("program", currentProgram.load(), nullptr);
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
        for (const auto* child : xml.getChildIterator())
            if (child->getStringAttribute ("id") == spec.params[i].id && child->hasAttribute ("value"))
                return params[i]->convertTo0to1 (static_cast<float> (child->getDoubleAttribute ("value")));
        return defaultValue;
    });

    const int program = xml.getIntAttribute ("program", 0);
    currentProgram = program >= 0 && program < getNumPrograms() ? program : 0;
    setUserPresetName (name);
    return true;
}

//==============================================================================
Processor::Slot Processor::compareSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return slot;
}

Snapshot Processor::getOtherSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return otherSlot;
}

void Processor::selectCompareSlot (Slot newSlot)
{
    if (newSlot == compareSlot())
        return;

    const auto current = undo.capture();
    Snapshot next;
    {
        const juce::ScopedLock lock (compareLock);
        next = otherSlot.isEmpty() ? current : otherSlot;
        otherSlot = current;
        slot = newSlot;
    }

    // The bypass belongs to the session, not to a compare slot.
    const int bypassAt = bypassIndex();
    if (bypassAt >= 0 && static_cast<size_t> (bypassAt) < next.values.size())
        next.values[static_cast<size_t> (bypassAt)] = current.values[static_cast<size_t> (bypassAt)];

    std::swap (undo.stacks, otherStacks);

    const ScopedUndoSuppression suppress (undo);
    undo.apply (next);
}

void Processor::copyAToB()
{
    const auto current = undo.capture();

    if (compareSlot() == Slot::a)
    {
        Snapshot old;
        {
            const juce::ScopedLock lock (compareLock);
            old = otherSlot;
            otherSlot = current;
        }
        if (! old.isEmpty() && old != current)
        {
            otherStacks.undo.push_back (old);
            const auto limit = static_cast<size_t> (undo.depth);
            if (otherStacks.undo.size() > limit)
                otherStacks.undo.erase (otherStacks.undo.begin(), otherStacks.undo.end() - static_cast<long> (limit));
        }
        otherStacks.redo.clear();
        otherStacks.last = current;
        return;
    }

    auto source = getOtherSlot();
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
juce::ValueTree Processor::compareState() const
{
    const juce::ScopedLock lock (compareLock);
    juce::ValueTree compare ("COMPARE");
    compare.setProperty ("active", slot == Slot::b ? "B" : "A", nullptr);

    if (! otherSlot.isEmpty())
    {
        juce::ValueTree other ("OTHER");
        other.setProperty ("preset", otherSlot.tag, nullptr);
        const auto& all = getParameters();
        for (int j = 0; j < all.size() && static_cast<size_t> (j) < otherSlot.values.size(); ++j)
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[j]);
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

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = copyTreeState();
    state.setProperty ("program", currentProgram.load(), nullptr);
    const auto user = userPresetName();
    if (user.isNotEmpty())
        state.setProperty ("userPreset", user, nullptr);

    state.appendChild (compareState(), nullptr);
    {
        const juce::ScopedLock lock (compareLock);
        state.appendChild (viewTree.createCopy(), nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // A chunk from a damaged project can hold text that JUCE's XML reader cannot take safely.
    const auto xml = isReadableXml (chunkText (data, sizeInBytes), maxStateDepth) ? getXmlFromBinary (data, sizeInBytes)
                                                                                   : nullptr;
    if (xml == nullptr || ! xml->hasTagName (tree.state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    const int program = state.getProperty ("program", 0);
    const auto user = state.getProperty ("userPreset", juce::String()).toString();
    state.removeProperty ("program", nullptr);
    state.removeProperty ("userPreset", nullptr);
    const auto compare = takeFirstChild (state, "COMPARE");
    const auto view = takeFirstChild (state, "HW_VIEW");
    keepFirstChildOnly (state, "MIDI_MAPPINGS");

    tree.replaceState (state);
    currentProgram = program >= 0 && program < getNumPrograms() ? program : 0;
    setUserPresetName (user);
    restoreParametersFromTree();

    {
        const juce::ScopedLock lock (compareLock);
        viewTree = view.isValid() ? view.createCopy() : juce::ValueTree ("HW_VIEW");
    }

    learn.restoreFromState();
    restoreCompareState (compare);
    undo.clear();
    otherStacks = {};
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

void Processor::restoreCompareState (const juce::ValueTree& compare)
{
    Snapshot restored;
    const auto other = compare.getChildWithName ("OTHER");
    if (other.isValid())
    {
        for (auto* parameter : getParameters())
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

    const juce::ScopedLock lock (compareLock);
    otherSlot = std::move (restored);
    slot = compare.getProperty ("active").toString() == "B" ? Slot::b : Slot::a;
}

} // namespace quillmoor::hw
