#pragma once

// What a lamp, a needle or a view-bound control is bound to, read once from
// the small texts a unit's bindings and its layout file use ("gr:6",
// "out+4", "view:paneMeter"), so that drawing and ticks work from values.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace quillmoor::hw
{

/** The view property named by a "view:NAME" text, or nothing when the text names no view property. */
std::optional<juce::Identifier> viewBindingOf (const juce::String& text);

/** What lights a lamp. Thresholds are decibels of reduction for "gr:N" and dBFS peaks for "in:N" and "out:N". */
struct LampSource
{
    /** The conditions a lamp can show; every one but reducing needs the unit powered (not bypassed). */
    enum class Kind
    {
        never,          ///< a text this reader does not know: the lamp stays dark
        power,          ///< "power": powered
        reducing,       ///< "gr": more than half a decibel of reduction
        above,          ///< "above": more than 0.1 dB of reduction
        below,          ///< "below": 0.1 dB of reduction or less
        reductionOver,  ///< "gr:N": N dB of reduction or more
        inputOver,      ///< "in:N": an input peak of N dBFS or more
        outputOver,     ///< "out:N": an output peak of N dBFS or more
        parameterOn     ///< "param:ID": that parameter is on
    };

    Kind kind = Kind::never;
    float threshold = 0.0f;   ///< N of the "gr:", "in:" and "out:" sources
    juce::String paramId;     ///< ID of a "param:" source

    /** Reads a source text; a text it does not know gives a lamp that never lights. */
    static LampSource parse (const juce::String& text);

    /** True for the lamps lit by a level peak: they glow in their colour. */
    bool readsLevel() const noexcept { return kind == Kind::inputOver || kind == Kind::outputOver; }
};

/** What a needle shows. */
struct MeterMode
{
    /** The readings a needle can follow; output with a raise is "out+N". */
    enum class Kind
    {
        gainReduction,   ///< "gr"
        input,           ///< "in"
        output,          ///< "out", and any text this reader does not know
        off              ///< "off": the needle rests below the scale
    };

    Kind kind = Kind::gainReduction;
    bool raised = false;      ///< "out+N": the scale is printed N dB up
    float offsetDb = 0.0f;    ///< how far a raised scale moves the needle down: N − 4, never below 0
    juce::String raise;       ///< N as the text writes it, for the meter's caption

    /** Reads a mode text. */
    static MeterMode parse (const juce::String& text);
};

/** Where a meter takes its mode: fixed, or picked from a list by a view property. */
struct MeterSource
{
    bool isBound = false;                   ///< a source was given at all; a meter without one is reported
    MeterMode mode;                         ///< the mode when no view property picks one
    std::optional<juce::Identifier> view;   ///< the view property whose value indexes modes
    std::vector<MeterMode> modes;           ///< the modes a view property picks from

    /** Reads a source text, "view:NAME" or a mode, with the modes a view property picks from. */
    static MeterSource parse (const juce::String& text, const juce::StringArray& modeTexts);

    /** The mode for the view property's value k: modes[k], or gain reduction past the list. */
    MeterMode pick (int k) const;
};

} // namespace quillmoor::hw
