/*
 * Assembles the compressor's unit description: product info, parameter table, factory programs, a
 * factory for its Port, and a face that binds panel elements to parameters and meters. bindings()
 * maps each control on the left and the right panel side to the same parameter, so both sides show
 * one value.
 */
#include "HwCorvaneCompUnit.h"

#include "HwCorvaneCompPort.h"
#include "HwCorvaneCompPrograms.h"
#include "HwCorvaneCompResources.h"

namespace hwcorvanecomp
{

using quillmoor::hw::DisplayKind;

namespace
{
std::map<juce::String, quillmoor::hw::FaceSpec::Binding> bindings()
{
    std::map<juce::String, quillmoor::hw::FaceSpec::Binding> map;
    // Assigning through map[element] creates the entry on first use, so binding one element twice
    // keeps only the last parameter.
    const auto bind = [&map] (const juce::String& element, const juce::String& param) { map[element].param = param; };

    const std::pair<const char*, const char*> pairs[] = {
        { "threshold", "threshold" }, { "attack", "attack" },     { "release", "release" },
        { "ratio", "ratio" },         { "eq_gain", "eqGain" },    { "eq_freq", "eqFreq" },
        { "gr_limit", "grLimit" },    { "gain", "gain" },         { "auto_fast", "autoFast" },
        { "anti_log", "antiLog" },    { "eq_on", "eqOn" },        { "eq_x10", "eqX10" },
        { "gr_limit_on", "grLimitOn" }, { "sc_extern", "sideChain" },
    };
    for (const auto& [element, param] : pairs)
    {
        bind (juce::String ("l_") + element, param);
        bind (juce::String ("r_") + element, param);
    }

    // Lamp k of each side lights at 1.5 (k + 1) dB of gain reduction; the
    // amber thirteenth shows that the limit is switched in.
    for (int k = 0; k <= 12; ++k)
    {
        // Builds the lamp's meter key with trailing zeros and a bare point trimmed: k = 0 gives
        // 1.5, so "gr:1.5"; k = 1 gives "3.0", which becomes "3." and then "3", so "gr:3"; k = 12
        // gives "gr:19.5".
        const auto threshold = "gr:" + juce::String (1.5 * (k + 1), 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        bind ("gr_l_" + juce::String (k), threshold);
        bind ("gr_r_" + juce::String (k), threshold);
    }
    bind ("gr_l_13", "param:grLimitOn");
    bind ("gr_r_13", "param:grLimitOn");

    bind ("active_l", "active");
    bind ("active_r", "active");
    bind ("link", "link");
    return map;
}
} // namespace

quillmoor::hw::UnitSpec makeUnit()
{
    quillmoor::hw::UnitSpec unit;
    unit.product = productInfo();
    unit.params = table();
    unit.presets = factoryPrograms();
    // Each call builds a fresh Port with its own engine state.
    unit.makePort = [] { return std::make_unique<HwCorvaneCompPort>(); };
    unit.monoFeedsSilence = false;
    unit.portTakesMono = false;
    unit.sideChainParam = "sideChain";
    unit.oversamplingParam = "oversampling";
    unit.listenParam = "scListen";

    auto& face = unit.face;
    face.bindings = bindings();
    face.layoutJson = resource ("controls.json");
    face.themeJson = resource ("theme.json");
    face.image = [] (const juce::String& name) { return image (name); };
    face.displays = { DisplayKind::readouts, DisplayKind::grHistory, DisplayKind::transfer, DisplayKind::needle };
    face.needleSource = "gr";
    face.grRangeDb = 20.0f;
    face.modeLine = juce::String (juce::CharPointer_UTF8 ("RATIO {ratio} \xc2\xb7 {autoFast|AUTO OFF|AUTO FAST}"));
    return unit;
}

} // namespace hwcorvanecomp
