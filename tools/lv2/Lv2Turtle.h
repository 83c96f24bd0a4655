#pragma once

// What JUCE 7's LV2 wrapper writes into a bundle's Turtle files, amended to
// say what the wrapper cannot: which inputs are a side chain, toggles as
// booleans, the readings at a dial's detents, a value's unit, one bypass, and
// the UI's features where LV2 defines them. Every amendment checks that the
// wrapper wrote what it expects, so a JUCE that writes otherwise fails the
// build instead of shipping a description nobody checked.

#include "HwParamSpec.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quillmoor::lv2
{

/** What amending came to: ok, or one sentence saying what was not as expected. */
struct TurtleResult
{
    bool ok = true;
    juce::String message;
};

/** What the amendments need to know of the unit behind the bundle. */
struct TurtleUnit
{
    std::vector<hw::ParamSpec> params;
    juce::String bypassId;   ///< the processor's own bypass, which the designated lv2:enabled port replaces
    int audioInputs = 0;     ///< audio input ports, the side chain's included
};

/** Amends dsp.ttl: parameters, the plug-in's type and lists, the side-chain ports and group. */
TurtleResult amendPluginTurtle (juce::String& ttl, const TurtleUnit& unit);

/** Amends ui.ttl: the UI's features and extension data as LV2 defines them. */
TurtleResult amendUiTurtle (juce::String& ttl);

/** Amends manifest.ttl: defines the property the factory presets store their program in. */
TurtleResult amendManifestTurtle (juce::String& ttl);

/** Amends the three files of a bundle folder in place. */
TurtleResult amendBundle (const juce::File& bundle, const TurtleUnit& unit);

} // namespace quillmoor::lv2
