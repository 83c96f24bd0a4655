/*
 * Keeps the unit's factory presets by reference, the current program in an atomic and the loaded
 * user preset's name behind a spin lock. The stepping order is built once at construction. The
 * menu text and the "user:"/"program:" tags that save and restore where the settings came from are
 * worked out from this state on each call.
 */
#include "HwProgramList.h"

namespace quillmoor::hw
{

namespace
{
// Host programs: a name "Group / Member" belongs to Group.
juce::String groupOf (const juce::String& presetName)
{
    // A separator at position 0 is not taken, so a name that begins with " / " stays ungrouped.
    const int separator = presetName.indexOf (" / ");
    return separator > 0 ? presetName.substring (0, separator) : juce::String();
}

const juce::String userPrefix = "user:";
const juce::String programPrefix = "program:";
} // namespace

// presets is declared before stepOrder, so it is already bound when buildOrder reads it.
ProgramList::ProgramList (const std::vector<Preset>& unitPresets)
    : presets (unitPresets), stepOrder (buildOrder())
{
}

// Groups keep the order of their first member. For "Init", "Drums / Kick", "Vox / Lead", "Drums /
// Snare" the order is 0, 1, 3, 2.
std::vector<int> ProgramList::buildOrder() const
{
    std::vector<int> order;
    juce::StringArray groups;
    std::vector<std::vector<int>> members;

    for (int i = 0; i < static_cast<int> (presets.size()); ++i)
    {
        const auto group = groupOf (presets[static_cast<size_t> (i)].name);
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

int ProgramList::size() const noexcept
{
    return std::max (1, static_cast<int> (presets.size()));
}

const Preset* ProgramList::preset (int index) const noexcept
{
    return index >= 0 && index < static_cast<int> (presets.size()) ? &presets[static_cast<size_t> (index)] : nullptr;
}

juce::String ProgramList::name (int index) const
{
    const auto* p = preset (index);
    return p != nullptr ? p->name : juce::String ("Init");
}

int ProgramList::stepFrom (int delta) const
{
    const auto position = std::find (stepOrder.begin(), stepOrder.end(), current());
    // A user preset, or a program missing from the order, has no position, so stepping jumps to an
    // end. The order must not be empty, and Processor::stepPreset checks that before calling.
    if (userPresetName().isNotEmpty() || position == stepOrder.end())
        return delta > 0 ? stepOrder.front() : stepOrder.back();

    const int count = static_cast<int> (stepOrder.size());
    const int from = static_cast<int> (position - stepOrder.begin());
    // Adding count again keeps the index non-negative: from position 0 with delta -1 among four
    // programs, (-1 % 4 + 4) % 4 = 3.
    return stepOrder[static_cast<size_t> (((from + delta) % count + count) % count)];
}

void ProgramList::setCurrent (int index) noexcept
{
    // This is checked against size(), so with no presets index 0 is accepted even though preset(0)
    // is nullptr.
    currentProgram = index >= 0 && index < size() ? index : 0;
}

juce::String ProgramList::userPresetName() const
{
    const juce::SpinLock::ScopedLockType scope (nameLock);
    return userPreset;
}

void ProgramList::setUserPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType scope (nameLock);
    userPreset = name;
}

juce::String ProgramList::displayName() const
{
    const auto user = userPresetName();
    if (user.isNotEmpty())
        return user;

    const auto full = name (current());
    return full.contains (" / ") ? full.fromLastOccurrenceOf (" / ", false, false) : full;
}

juce::String ProgramList::tag() const
{
    const auto user = userPresetName();
    return user.isNotEmpty() ? userPrefix + user : programPrefix + juce::String (current());
}

void ProgramList::applyTag (const juce::String& tag)
{
    int program = current();
    auto user = userPresetName();
    describeTag (tag, program, user);
    setCurrent (program);
    setUserPresetName (user);
}

void ProgramList::describeTag (const juce::String& tag, int& program, juce::String& userPresetName) const
{
    // A tag with neither prefix leaves both outputs as they were, and a "user:" tag leaves the
    // program unchanged.
    if (tag.startsWith (userPrefix))
    {
        userPresetName = tag.substring (userPrefix.length());
    }
    else if (tag.startsWith (programPrefix))
    {
        userPresetName = {};
        const int index = tag.substring (programPrefix.length()).getIntValue();
        // An index that is not a number reads as 0.
        program = index >= 0 && index < size() ? index : 0;
    }
}

} // namespace quillmoor::hw
