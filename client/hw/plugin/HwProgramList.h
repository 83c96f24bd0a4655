#pragma once

// Where the current settings came from: a factory program, in the order the
// programs are stepped, or a user preset named by its file.

#include "HwUnitSpec.h"

#include <atomic>
#include <vector>

namespace quillmoor::hw
{

/** The unit's programs, the current one and the loaded user preset's name. */
class ProgramList
{
public:
    explicit ProgramList (const std::vector<Preset>& presets);

    /** How many programs a host sees: the unit's presets, or a lone "Init". */
    int size() const noexcept;

    /** The unit's preset, or nullptr for an index out of range. */
    const Preset* preset (int index) const noexcept;

    /** A program's name, "Init" out of range. */
    juce::String name (int index) const;

    /** The order in which programs are stepped: ungrouped presets first, then each group. */
    const std::vector<int>& order() const noexcept { return stepOrder; }

    /** The program delta steps lead to, wrapping; from a user preset to the first or last. */
    int stepFrom (int delta) const;

    int current() const noexcept { return currentProgram.load(); }

    /** Makes a program current; an index out of range makes program 0 current. */
    void setCurrent (int index) noexcept;

    /** The name of the loaded user preset, empty for a factory program. */
    juce::String userPresetName() const;
    void setUserPresetName (const juce::String& name);

    /** The name the menu bar shows: the user preset, or the program without its group. */
    juce::String displayName() const;

    /** "user:" + user preset name, or "program:" + current program. */
    juce::String tag() const;

    /** Restores the user preset name or program a tag names. */
    void applyTag (const juce::String& tag);

    /** The program and user preset name that applying a tag would leave, without applying it. */
    void describeTag (const juce::String& tag, int& program, juce::String& userPresetName) const;

private:
    std::vector<int> buildOrder() const;

    const std::vector<Preset>& presets;
    // Guards the name alone and calls nothing while held: the undo history
    // reads the name from inside a parameter's listener lock, so a lock held
    // across parameter changes (the state lock) must not guard it.
    mutable juce::SpinLock nameLock;
    std::vector<int> stepOrder;
    std::atomic<int> currentProgram { 0 };
    juce::String userPreset;
};

} // namespace quillmoor::hw
