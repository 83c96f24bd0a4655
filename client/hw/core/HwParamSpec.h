#pragma once

// One parameter's description: its range, its value law and the text of its
// values. The audio side reads it as much as the plug-in does, so it needs
// nothing beyond the core module.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

/** The three kinds of host parameter a unit can have. */
enum class ParamKind : int32_t
{
    continuous = 0,
    choice = 1,
    toggle = 2
};

/** One parameter: its range, law, texts and the physical reading of its dial. */
struct ParamSpec
{
    juce::String id;
    juce::String name;
    ParamKind kind = ParamKind::continuous;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    juce::String unit;
    int decimals = 1;
    juce::StringArray choices;
    juce::String help;
    juce::String shortLabel;
    juce::String group;
    juce::String minText;
    juce::String onText;
    float skew = 1.0f;
    float interval = 0.0f;
    std::vector<std::pair<float, float>> law;          ///< (position 0..1, value); used with 2+ points
    juce::String nominalUnit;
    std::vector<std::pair<double, double>> nominal;    ///< (value, reading); used with 2+ points
    bool nominalLog = false;
    bool nominalOnly = false;
    bool automatable = true;    ///< false: a setting hosts may show but should not offer for automation

    /** True when the explicit law replaces min/max/skew. */
    bool hasExplicitLaw() const noexcept { return law.size() >= 2; }

    /** Position 0..1 to value, through the explicit law or the default one. */
    float lawForward (float position) const noexcept;

    /** Value to position 0..1, the inverse of lawForward. */
    float lawInverse (float value) const noexcept;

    /** The range a host parameter of this description uses, laws included. */
    juce::NormalisableRange<float> makeRange() const;
};

/** Text of a value in the parameter's own units, as the host, tooltips and readouts show it. */
juce::String formatValue (const ParamSpec& spec, float value);

/** The normalised 0..1 value a host parameter made from this description starts at. */
float normalisedDefault (const ParamSpec& spec);

/** The normalised 0..1 value a host parameter made from this description takes for a value
    in the parameter's own units (clamped into its range), as when a preset sets it. */
float normalisedValue (const ParamSpec& spec, float value);

/** normalisedDefault of every parameter of a list, in its order: what a unit's port
    receives before anything has moved. */
std::vector<float> normalisedDefaults (const std::vector<ParamSpec>& specs);

} // namespace quillmoor::hw
