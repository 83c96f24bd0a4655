// How qmhost reads the user's parameter settings: by id or name, in the
// parameter's own units or as on/off, refusing what the plug-in would clamp or
// misread.

#include "FaultyPlugin.h"
#include "HwCorvaneCompParams.h"
#include "Parameters.h"

#include <gtest/gtest.h>

namespace quillmoor::host::testing
{

// The gain's own range runs from 0 to 1, so a value in its own units must come back unchanged as
// the normalised value: "gain=0.25" gives 0.25.
TEST (Parameters, NumberInOwnUnits)
{
    FaultyPlugin plugin (Fault::none);
    const auto setting = parseAssignment (plugin, "gain=0.25");
    ASSERT_TRUE (setting.ok) << setting.message;
    EXPECT_FLOAT_EQ (setting.normalised, 0.25f);
}

// Both ends count as inside the range: 1 must map to normalised 1, and 0 must be accepted rather
// than taken for a missing or failed number.
TEST (Parameters, EndsOfTheRangeAreAccepted)
{
    FaultyPlugin plugin (Fault::none);
    EXPECT_FLOAT_EQ (parseAssignment (plugin, "gain=1").normalised, 1.0f);
    EXPECT_TRUE (parseAssignment (plugin, "gain=0").ok);
}

// Values past either end must be refused with a message about the range, not clamped to the nearer
// end.
TEST (Parameters, OutsideTheRangeIsRefused)
{
    FaultyPlugin plugin (Fault::none);
    for (const auto* text : { "gain=1.5", "gain=-0.2" })
    {
        const auto setting = parseAssignment (plugin, text);
        EXPECT_FALSE (setting.ok) << text;
        EXPECT_TRUE (setting.message.contains ("outside the range")) << setting.message;
    }
}

// The upper-case name, the leading space and the spaces around the equals sign must all be ignored
// when the name is matched.
TEST (Parameters, FoundByNameIgnoringCaseAndSpaces)
{
    FaultyPlugin plugin (Fault::none);
    EXPECT_TRUE (parseAssignment (plugin, " GAIN = 0.5").ok);
}

// A switch takes "on" or a number that is exactly 0 or 1 in any spelling, such as "1.0"; an
// unknown word and a value between the ends, such as 0.5, are refused rather than rounded.
TEST (Parameters, SwitchTakesOnAndOff)
{
    FaultyPlugin plugin (Fault::none);
    EXPECT_FLOAT_EQ (parseAssignment (plugin, "bypass=on").normalised, 1.0f);
    EXPECT_FLOAT_EQ (parseAssignment (plugin, "bypass=0").normalised, 0.0f);
    EXPECT_FLOAT_EQ (parseAssignment (plugin, "bypass=1.0").normalised, 1.0f);
    EXPECT_FALSE (parseAssignment (plugin, "bypass=maybe").ok);
    EXPECT_FALSE (parseAssignment (plugin, "bypass=0.5").ok);
}

// "ratio" names no parameter of this plug-in; an empty value after the equals sign and a missing
// equals sign must each be refused.
TEST (Parameters, UnknownParameterAndMissingValueAreRefused)
{
    FaultyPlugin plugin (Fault::none);
    EXPECT_FALSE (parseAssignment (plugin, "ratio=4").ok);
    EXPECT_FALSE (parseAssignment (plugin, "gain=").ok);
    EXPECT_FALSE (parseAssignment (plugin, "gain").ok);
}

// A word where a number belongs must be refused, not passed on as whatever value the parameter's
// own text conversion would make of it.
TEST (Parameters, TextThePluginMisreadsIsRefused)
{
    FaultyPlugin plugin (Fault::none);
    EXPECT_FALSE (parseAssignment (plugin, "gain=loud").ok);
}

// The product's Mix as its plug-in makes it: whole percents, shown as "30 %".
TEST (Parameters, PercentStepsAreReadToTheirEndsAndInTheirOwnUnit)
{
    // The Mix spec from the product's table builds a real JUCE float parameter whose text comes
    // from hw::formatValue, so parseValue meets the readings the plug-in shows.
    const auto mixSpec = hwcorvanecomp::table()[hwcorvanecomp::mixParam];
    juce::AudioParameterFloat mix (juce::ParameterID { mixSpec.id, 1 }, mixSpec.name, mixSpec.makeRange(), mixSpec.defaultValue,
                                   juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                       [mixSpec] (float v, int) { return hw::formatValue (mixSpec, v); }));

    // The expected values imply a range of 0 to 100: 50, with or without " %" and with or without
    // the space, gives 0.5, and the ends 0 and 100 give 0 and 1.
    const struct { const char* text; float normalised; } good[] = {
        { "50", 0.5f }, { "50 %", 0.5f }, { "50%", 0.5f }, { "100", 1.0f }, { "0", 0.0f }, { "100 %", 1.0f },
    };
    for (const auto& c : good)
    {
        const auto setting = parseValue (mix, c.text, &mixSpec);
        ASSERT_TRUE (setting.ok) << c.text << ": " << setting.message;
        EXPECT_FLOAT_EQ (setting.normalised, c.normalised) << c.text;
    }
    // A value above the range, one below it, a foreign unit and a word must each be refused.
    for (const auto* bad : { "150", "-5", "50 dB", "half" })
        EXPECT_FALSE (parseValue (mix, bad, &mixSpec).ok) << bad;
}

// Settings must come back in the file's order, gain then bypass, each value read in its
// parameter's own units: 0.75 gives 0.75 and 1 gives 1.
TEST (Parameters, PresetFileSetsEveryValue)
{
    FaultyPlugin plugin (Fault::none);
    const juce::TemporaryFile file (".xml");
    ASSERT_TRUE (file.getFile().replaceWithText ("<STATE><PARAM id=\"gain\" value=\"0.75\"/>"
                                                 "<PARAM id=\"bypass\" value=\"1\"/></STATE>"));
    const auto preset = readPresetFile (plugin, file.getFile());
    ASSERT_TRUE (preset.ok) << preset.message;
    ASSERT_EQ (preset.settings.size(), 2u);
    EXPECT_FLOAT_EQ (preset.settings[0].normalised, 0.75f);
    EXPECT_FLOAT_EQ (preset.settings[1].normalised, 1.0f);
}

// One id the plug-in lacks makes the whole preset fail, not just that one setting.
TEST (Parameters, PresetWithAnUnknownSettingIsRefused)
{
    FaultyPlugin plugin (Fault::none);
    const juce::TemporaryFile file (".xml");
    ASSERT_TRUE (file.getFile().replaceWithText ("<STATE><PARAM id=\"drive\" value=\"3\"/></STATE>"));
    EXPECT_FALSE (readPresetFile (plugin, file.getFile()).ok);
}

} // namespace quillmoor::host::testing
