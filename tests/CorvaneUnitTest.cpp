// The product's unit description: parameters, readings, preset and bindings,
// and the processor built from it starting exactly at the user's settings.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using quillmoor::testing::noise;

namespace
{
const hw::ParamSpec& param (const std::vector<hw::ParamSpec>& params, const char* id)
{
    for (const auto& p : params)
        if (p.id == id)
            return p;
    throw std::runtime_error (id);
}

double readingAt (const hw::ParamSpec& p, double dial)
{
    for (const auto& [d, r] : p.nominal)
        if (d == dial)
            return r;
    throw std::runtime_error ("no such row");
}
} // namespace

TEST (CorvaneUnit, ParametersInPortOrderWithTheirRanges)
{
    using namespace hwcorvanecomp;
    const auto params = table();
    const struct { ParamIndex index; const char* id; hw::ParamKind kind; float defaultValue, max; } expected[] = {
        { thresholdParam, "threshold", hw::ParamKind::continuous, 0.0f, 11.0f },
        { attackParam, "attack", hw::ParamKind::continuous, 5.5f, 11.0f },
        { releaseParam, "release", hw::ParamKind::continuous, 5.5f, 11.0f },
        { ratioParam, "ratio", hw::ParamKind::continuous, 4.0f, 11.0f },
        { eqGainParam, "eqGain", hw::ParamKind::continuous, 5.5f, 11.0f },
        { eqFreqParam, "eqFreq", hw::ParamKind::continuous, 5.5f, 11.0f },
        { grLimitParam, "grLimit", hw::ParamKind::continuous, 5.5f, 11.0f },
        { gainParam, "gain", hw::ParamKind::continuous, 0.0f, 11.0f },
        { autoFastParam, "autoFast", hw::ParamKind::toggle, 0.0f, 1.0f },
        { antiLogParam, "antiLog", hw::ParamKind::toggle, 0.0f, 1.0f },
        { eqOnParam, "eqOn", hw::ParamKind::toggle, 0.0f, 1.0f },
        { eqX10Param, "eqX10", hw::ParamKind::toggle, 0.0f, 1.0f },
        { grLimitOnParam, "grLimitOn", hw::ParamKind::toggle, 0.0f, 1.0f },
        { linkParam, "link", hw::ParamKind::toggle, 1.0f, 1.0f },
        { activeParam, "active", hw::ParamKind::toggle, 1.0f, 1.0f },
        { noiseFloorParam, "noiseFloor", hw::ParamKind::toggle, 1.0f, 1.0f },
        { mixParam, "mix", hw::ParamKind::continuous, 100.0f, 100.0f },
        { sideChainParam, "sideChain", hw::ParamKind::toggle, 0.0f, 1.0f },
        { oversamplingParam, "oversampling", hw::ParamKind::choice, 2.0f, 2.0f },
        { keyFilterParam, "scFilter", hw::ParamKind::choice, 0.0f, 5.0f },
        { keyListenParam, "scListen", hw::ParamKind::toggle, 0.0f, 1.0f },
    };

    ASSERT_EQ (params.size(), std::size (expected));
    for (const auto& e : expected)
    {
        const auto& p = params[static_cast<size_t> (e.index)];
        EXPECT_EQ (p.id, e.id) << "parameter " << e.index;
        EXPECT_EQ (p.kind, e.kind) << p.id;
        EXPECT_EQ (p.defaultValue, e.defaultValue) << p.id;
        EXPECT_EQ (p.max, e.max) << p.id;
        EXPECT_TRUE (p.help.isNotEmpty()) << p.id;
    }

    const auto& floor = param (params, "noiseFloor");
    EXPECT_EQ (floor.shortLabel, "FLOOR");
    EXPECT_EQ (floor.group, "level");
    EXPECT_EQ (floor.onText, "ON");

    // Set to the percent, and labelled for the advanced strip.
    const auto& mix = param (params, "mix");
    EXPECT_EQ (mix.interval, 1.0f);
    EXPECT_EQ (mix.shortLabel, "MIX");

    // Off, x2 and x4, the unit's own; a setting hosts show but do not automate.
    const auto& oversampling = param (params, "oversampling");
    const juce::String expectedChoices[] = { "Off", juce::String::fromUTF8 ("\xc3\x97" "2"),
                                             juce::String::fromUTF8 ("\xc3\x97" "4") };
    EXPECT_EQ (oversampling.choices, juce::StringArray (expectedChoices, 3));
    EXPECT_FALSE (oversampling.automatable);
    for (const auto& p : params)
        EXPECT_EQ (p.automatable, p.id != "oversampling") << p.id;

    hw::Processor processor (hwcorvanecomp::makeUnit());
    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->isAutomatable(), dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID != "oversampling")
            << p->getName (32);
}

TEST (CorvaneUnit, DialTextsShowTheReadings)
{
    const auto params = hwcorvanecomp::table();
    const struct { const char* id; float dial; const char* text; } cases[] = {
        { "threshold", 0.0f, "16.0 dB" },  { "threshold", 11.0f, "-18.0 dB" },
        { "ratio", 4.0f, "2.8:1" },        { "ratio", 6.25f, "1.0:1" },
        { "ratio", 8.0f, "-1.0:1" },       { "eqGain", 5.5f, "0.0 dB" },
        { "eqGain", 0.0f, "-6.0 dB" },     { "attack", 5.5f, "19.0 ms" },
        { "eqFreq", 11.0f, "2200.0 Hz" },  { "grLimit", 10.0f, "1.5 dB" },
        { "gain", 11.0f, "20.0 dB" },      { "link", 1.0f, "On" },
        { "mix", 100.0f, "100 %" },        { "mix", 30.0f, "30 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hw::formatValue (param (params, c.id), c.dial), c.text) << c.id << " at " << c.dial;
}

TEST (CorvaneUnit, ReadingTablesFollowTheEngineLaws)
{
    const auto params = hwcorvanecomp::table();
    const auto& ratio = param (params, "ratio");
    const auto& eqGain = param (params, "eqGain");

    ASSERT_EQ (ratio.nominal.size(), 96u);
    ASSERT_EQ (eqGain.nominal.size(), 89u);

    const std::pair<double, double> ratioRows[] = {
        { 0, 1.2 }, { 0.125, 1.2117 }, { 1, 1.3 }, { 4, 2.8 }, { 6, 10 },
        { 6.225, 100 }, { 6.25025, -0.0001 }, { 7, -0.3 }, { 8, -1 }, { 11, -4 },
    };
    for (const auto& [dial, reading] : ratioRows)
        EXPECT_NEAR (readingAt (ratio, dial), reading, 1e-9) << "ratio dial " << dial;

    const std::pair<double, double> eqRows[] = {
        { 0, -6.0206 }, { 1, -6 }, { 2, -4.5 }, { 5, -1 }, { 5.5, 0 }, { 6, 1 }, { 10, 6 }, { 11, 6.0206 },
    };
    for (const auto& [dial, reading] : eqRows)
        EXPECT_NEAR (readingAt (eqGain, dial), reading, 1e-9) << "EQ gain dial " << dial;

    for (size_t i = 1; i < ratio.nominal.size(); ++i)
        EXPECT_LT (ratio.nominal[i - 1].first, ratio.nominal[i].first) << "dial numbers ascend";
}

TEST (CorvaneUnit, BindingsPairTheSidesAndLightLampsEveryOneAndAHalfDecibels)
{
    const auto unit = hwcorvanecomp::makeUnit();
    const auto& bindings = unit.face.bindings;
    ASSERT_EQ (bindings.size(), 59u);

    EXPECT_EQ (bindings.at ("l_threshold").param, "threshold");
    EXPECT_EQ (bindings.at ("r_eq_gain").param, "eqGain");
    EXPECT_EQ (bindings.at ("l_sc_extern").param, "sideChain");
    EXPECT_EQ (bindings.at ("r_sc_extern").param, "sideChain");
    EXPECT_EQ (unit.sideChainParam, "sideChain");
    EXPECT_EQ (bindings.at ("link").param, "link");
    EXPECT_EQ (bindings.at ("active_r").param, "active");
    EXPECT_EQ (bindings.at ("gr_r_13").param, "param:grLimitOn");

    for (int k = 0; k <= 12; ++k)
        for (const char* side : { "gr_l_", "gr_r_" })
        {
            const auto& lamp = bindings.at (side + juce::String (k)).param;
            ASSERT_TRUE (lamp.startsWith ("gr:")) << lamp;
            EXPECT_DOUBLE_EQ (lamp.substring (3).getDoubleValue(), 1.5 * (k + 1)) << lamp;
        }
}

// The information bar and the learn menu call a panel control by its layout label, hosts a
// parameter by its name: the two are one name, for the side-chain switches as for the rest.
TEST (CorvaneUnit, PanelControlsAreLabelledWithTheirParametersNames)
{
    const auto unit = hwcorvanecomp::makeUnit();
    const auto layout = juce::JSON::parse (unit.face.layoutJson);
    int named = 0;
    for (const auto& control : *layout["controls"].getArray())
    {
        auto binding = unit.face.bindings.find (control["id"].toString());
        if (binding == unit.face.bindings.end())
            binding = unit.face.bindings.find (control["param"].toString());
        if (binding == unit.face.bindings.end())
            continue;
        for (const auto& p : unit.params)
            if (p.id == binding->second.param)
            {
                EXPECT_EQ (control["label"].toString(), p.name) << control["id"].toString();
                ++named;
            }
    }
    EXPECT_EQ (named, 31) << "16 knobs, 12 switches, Link and both In switches";
}

TEST (CorvaneUnit, IdentityAndFace)
{
    const auto unit = hwcorvanecomp::makeUnit();
    EXPECT_EQ (unit.product.code, "HwCorvaneComp");
    EXPECT_EQ (unit.product.name, "QM-K7 Corvane Comp");
    EXPECT_EQ (unit.product.shortName, "QM-K7");
    EXPECT_EQ (unit.product.version, QUILLMOOR_PROJECT_VERSION) << "the version the build is made as";
    EXPECT_EQ (unit.product.version, QUILLMOOR_PLUGIN_VERSION) << "the version the plug-in reports to hosts";
    EXPECT_EQ (unit.product.presetExtension, ".hwcorvanecomppreset");
    EXPECT_TRUE (unit.product.manualUrl.startsWith ("https://"));
    EXPECT_TRUE (unit.product.manualUrl.endsWith ("/manuals/qm-k7-corvane-comp/"));
    EXPECT_FALSE (unit.monoFeedsSilence);
    EXPECT_FALSE (unit.portTakesMono);
    EXPECT_EQ (unit.face.displays.size(), 4u);
    EXPECT_EQ (unit.face.grRangeDb, 20.0f);
    EXPECT_FALSE (unit.face.image ("no-such-file.png").isValid());
}

TEST (CorvaneUnit, InitRestoresEveryDefault)
{
    hw::Processor p (hwcorvanecomp::makeUnit());
    ASSERT_GE (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Init");

    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);

    p.setCurrentProgram (0);
    for (auto* parameter : p.getParameters())
    {
        if (parameter == p.getBypassParameter())
            continue;
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (20);
    }

    auto& tree = p.parameterTree();
    for (const char* on : { "link", "active", "noiseFloor" })
        EXPECT_EQ (tree.getRawParameterValue (on)->load(), 1.0f) << on;
}

TEST (Port, FreshProcessorWithInOffPassesTheInputDelayedFromTheFirstFrame)
{
    quillmoor::hw::Processor processor (hwcorvanecomp::makeUnit());
    processor.prepareToPlay (48000.0, 256);
    processor.setReference (true);   // compare before the output trim and coupling
    processor.parameterTree().getParameter ("active")->setValueNotifyingHost (0.0f);

    const int n = 1024;
    const auto inL = noise (n, 3), inR = noise (n, 4);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::vector<float> outL, outR;
    for (int offset = 0; offset < n; offset += 256)
    {
        buffer.copyFrom (0, 0, inL.data() + offset, 256);
        buffer.copyFrom (1, 0, inR.data() + offset, 256);
        processor.processBlock (buffer, midi);
        outL.insert (outL.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        outR.insert (outR.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 256);
        EXPECT_EQ (processor.taps().latestGrDb(), 0.0f);
    }

    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (outL[static_cast<size_t> (i)], i >= 32 ? inL[static_cast<size_t> (i - 32)] : 0.0f) << i;
        ASSERT_EQ (outR[static_cast<size_t> (i)], i >= 32 ? inR[static_cast<size_t> (i - 32)] : 0.0f) << i;
    }
}

TEST (CorvaneUnit, OversamplingTravelsLikeAnyOtherSetting)
{
    // Kept from automation, the choice still goes where the settings go: the
    // state chunk, a user preset and the A/B slots.
    hw::Processor p (hwcorvanecomp::makeUnit());
    auto* oversampling = p.parameterTree().getParameter ("oversampling");
    oversampling->setValueNotifyingHost (0.0f);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    hw::Processor restored (hwcorvanecomp::makeUnit());
    restored.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (restored.parameterTree().getParameter ("oversampling")->getValue(), 0.0f) << "the state chunk";

    const auto preset = p.userPresetXml();
    hw::Processor loaded (hwcorvanecomp::makeUnit());
    ASSERT_TRUE (loaded.loadUserPresetState (*preset, "Light"));
    EXPECT_EQ (loaded.parameterTree().getParameter ("oversampling")->getValue(), 0.0f) << "a user preset";

    p.selectCompareSlot (hw::Processor::Slot::b);
    oversampling->setValueNotifyingHost (0.5f);
    p.selectCompareSlot (hw::Processor::Slot::a);
    EXPECT_EQ (oversampling->getValue(), 0.0f) << "slot A";
    p.selectCompareSlot (hw::Processor::Slot::b);
    EXPECT_EQ (oversampling->getValue(), 0.5f) << "slot B";
}
