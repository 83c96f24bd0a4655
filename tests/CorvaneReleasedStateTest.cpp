// Projects and presets saved by released versions open to the same settings
// in every later version. The fixtures in fixtures/<version>/ were written by
// that release and are never regenerated.

#include "HwCorvaneCompUnit.h"
#include "HwPresetFile.h"
#include "HwProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace quillmoor;

namespace
{
// Plain values (dial numbers, switches 0 or 1) by parameter id.
using Settings = std::map<juce::String, float>;

// What the 1.0.1 state chunk was saved with: editing slot B, A waiting in the
// other slot, a user preset name, a learnt controller and two view properties.
const Settings slotB { { "threshold", 7.0f }, { "attack", 2.0f }, { "release", 9.0f }, { "ratio", 8.0f },
                       { "eqGain", 3.0f },    { "eqFreq", 6.0f }, { "grLimit", 4.0f }, { "gain", 5.0f },
                       { "autoFast", 1.0f },  { "antiLog", 1.0f }, { "eqOn", 1.0f },   { "eqX10", 1.0f },
                       { "grLimitOn", 1.0f }, { "link", 0.0f },    { "active", 1.0f }, { "noiseFloor", 0.0f } };
const Settings slotA { { "threshold", 3.0f }, { "attack", 10.0f }, { "release", 1.0f }, { "ratio", 2.0f },
                       { "eqGain", 9.0f },    { "eqFreq", 2.0f },  { "grLimit", 8.0f }, { "gain", 1.0f },
                       { "autoFast", 0.0f },  { "antiLog", 1.0f }, { "eqOn", 0.0f },    { "eqX10", 1.0f },
                       { "grLimitOn", 0.0f }, { "link", 1.0f },    { "active", 0.0f },  { "noiseFloor", 1.0f } };

// What the 1.0.1 preset file "Vocal Leveller" was saved with.
const Settings preset { { "threshold", 5.5f }, { "attack", 4.0f }, { "release", 6.0f }, { "ratio", 3.0f },
                        { "eqGain", 7.0f },    { "eqFreq", 8.0f }, { "grLimit", 2.0f }, { "gain", 4.0f },
                        { "autoFast", 1.0f },  { "antiLog", 0.0f }, { "eqOn", 1.0f },   { "eqX10", 0.0f },
                        { "grLimitOn", 1.0f }, { "link", 1.0f },    { "active", 1.0f }, { "noiseFloor", 1.0f } };

juce::File fixture (const char* version, const char* name)
{
    return juce::File (QUILLMOOR_FIXTURES).getChildFile (version).getChildFile (name);
}

// The normalised value of every setting the table names, which this version must still have.
std::map<juce::String, float> normalised (hw::Processor& p, const Settings& settings)
{
    std::map<juce::String, float> values;
    for (const auto& [id, plain] : settings)
        if (const auto* parameter = p.parameterTree().getParameter (id))
            values[id] = parameter->convertTo0to1 (plain);
    return values;
}

void expectSettings (hw::Processor& p, const Settings& expected)
{
    const auto wanted = normalised (p, expected);
    ASSERT_EQ (wanted.size(), expected.size()) << "a setting the release saved is no parameter of this version";
    for (const auto& [id, value] : wanted)
        EXPECT_NEAR (p.parameterTree().getParameter (id)->getValue(), value, 1.0e-6f) << id;
}
} // namespace

// The LV2 shows its host no bypass parameter of its own (the host bypasses through
// LV2's designated port), yet it reads the "bypass" the chunk holds as every format does.
class ReleasedStateIn : public ::testing::TestWithParam<juce::AudioProcessor::WrapperType> {};

INSTANTIATE_TEST_SUITE_P (Formats, ReleasedStateIn,
                          ::testing::Values (juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2));

TEST_P (ReleasedStateIn, AChunkSavedBy1_0_1RestoresEverySetting)
{
    juce::MemoryBlock chunk;
    ASSERT_TRUE (fixture ("1.0.1", "state.bin").loadFileAsData (chunk));

    juce::AudioProcessor::setTypeOfNextNewPlugin (GetParam());
    hw::Processor p (hwcorvanecomp::makeUnit());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p.parameterTree().getParameter (hw::bypassId)->setValueNotifyingHost (1.0f);
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));

    expectSettings (p, slotB);
    EXPECT_EQ (p.parameterTree().getParameter (hw::bypassId)->getValue(), 0.0f);
    EXPECT_EQ (p.compareSlot(), hw::Processor::Slot::b);
    EXPECT_EQ (p.userPresetName(), "Drum Bus");

    const auto other = p.getOtherSlot();
    EXPECT_EQ (other.tag, "program:0");
    ASSERT_EQ (other.values.size(), static_cast<size_t> (p.getParameters().size()));
    for (const auto& [id, value] : normalised (p, slotA))
    {
        const auto index = static_cast<size_t> (p.parameterTree().getParameter (id)->getParameterIndex());
        EXPECT_NEAR (other.values[index], value, 1.0e-6f) << "slot A's " << id;
    }

    int controller = 0, channel = 0;
    ASSERT_TRUE (p.midiLearn().getMappingFor ("threshold", controller, channel));
    EXPECT_EQ (controller, 20);
    EXPECT_EQ (channel, 1);
    EXPECT_FALSE (static_cast<bool> (p.getViewProperty ("displayOpen", true)));
    EXPECT_TRUE (static_cast<bool> (p.getViewProperty ("traceGr", false)));
}

TEST (ReleasedState, APresetFileSavedBy1_0_1LoadsEverySetting)
{
    hw::Processor p (hwcorvanecomp::makeUnit());
    const auto file = fixture ("1.0.1", "Vocal Leveller.hwcorvanecomppreset");
    const auto loaded = hw::PresetFile::load (p, file);
    ASSERT_TRUE (loaded.ok) << loaded.message;

    expectSettings (p, preset);
    EXPECT_EQ (p.userPresetName(), "Vocal Leveller");
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (ReleasedState, TheMixAddedSince1_0_1LoadsAtFullyCompressed)
{
    // Mix at 30 % before loading, so that a value kept from before cannot pass for the default.
    hw::Processor p (hwcorvanecomp::makeUnit());
    auto* mix = p.parameterTree().getParameter ("mix");
    const auto index = static_cast<size_t> (mix->getParameterIndex());

    juce::MemoryBlock chunk;
    ASSERT_TRUE (fixture ("1.0.1", "state.bin").loadFileAsData (chunk));
    mix->setValueNotifyingHost (0.3f);
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (mix->getValue(), 1.0f) << "the state chunk";
    EXPECT_EQ (p.getOtherSlot().values.at (index), 1.0f) << "the other slot of the state chunk";

    mix->setValueNotifyingHost (0.3f);
    ASSERT_TRUE (hw::PresetFile::load (p, fixture ("1.0.1", "Vocal Leveller.hwcorvanecomppreset")).ok);
    EXPECT_EQ (mix->getValue(), 1.0f) << "the preset file";
}

TEST (ReleasedState, SettingsAddedSince1_0_1LoadAtTheirDefaultsFromEitherFixture)
{
    // Each moved away from its default before loading, so that a value kept
    // from before cannot pass for it: the side-chain switch off, the
    // oversampling at x4, the unit's own sound.
    const struct { const char* id; float before, loaded; } added[] = { { "sideChain", 1.0f, 0.0f },
                                                                        { "oversampling", 0.0f, 1.0f } };
    const struct { const char* name; std::function<bool (hw::Processor&)> load; } fixtures[] = {
        { "state chunk", [] (hw::Processor& p)
          {
              juce::MemoryBlock chunk;
              if (! fixture ("1.0.1", "state.bin").loadFileAsData (chunk))
                  return false;
              p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
              return true;
          } },
        { "preset file", [] (hw::Processor& p) { return hw::PresetFile::load (p, fixture ("1.0.1", "Vocal Leveller.hwcorvanecomppreset")).ok; } },
    };
    for (const auto& f : fixtures)
    {
        hw::Processor p (hwcorvanecomp::makeUnit());
        for (const auto& a : added)
            p.parameterTree().getParameter (a.id)->setValueNotifyingHost (a.before);
        ASSERT_TRUE (f.load (p)) << f.name;
        for (const auto& a : added)
            EXPECT_EQ (p.parameterTree().getParameter (a.id)->getValue(), a.loaded) << a.id << " from the " << f.name;
    }
}
