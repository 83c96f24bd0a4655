// Value texts and value laws of a parameter description.

#include "HwProcessor.h"
#include "HwUnitSpec.h"

#include <gtest/gtest.h>

using namespace quillmoor::hw;

namespace
{
// Builds a plain numeric knob spec with range, decimals and unit text.
ParamSpec knob (float min, float max, int decimals, const char* unit)
{
    ParamSpec p;
    p.min = min;
    p.max = max;
    p.decimals = decimals;
    p.unit = unit;
    return p;
}

// Sets up twelve nominal points mapping dial positions 0 to 11 onto readings. `nominalOnly`
// chooses between showing just the reading and showing the reading together with the dial text.
ParamSpec thresholdDial (bool nominalOnly)
{
    auto p = knob (0.0f, 11.0f, 1, "");
    p.nominalUnit = "dB";
    p.nominalOnly = nominalOnly;
    // Each reading belongs to the dial position equal to its index, for example position 4 reads 0
    // and position 5 reads -5.
    const double readings[] = { 16, 14, 9, 5, 0, -5, -8, -11, -13, -15, -17, -18 };
    for (int d = 0; d < 12; ++d)
        p.nominal.emplace_back (d, readings[d]);
    return p;
}

ParamSpec choice (juce::StringArray names)
{
    ParamSpec p;
    p.kind = ParamKind::choice;
    p.choices = std::move (names);
    return p;
}

ParamSpec toggleSpec()
{
    ParamSpec p;
    p.kind = ParamKind::toggle;
    return p;
}

ParamSpec withMinText()
{
    auto p = knob (0.0f, 10.0f, 1, "ms");
    p.minText = "Off";
    return p;
}

// With log interpolation between 10 Hz at 0 and 1000 Hz at 1, position 0.5 reads 100 Hz.
ParamSpec logReading()
{
    auto p = knob (0.0f, 1.0f, 1, "");
    p.nominalUnit = "Hz";
    p.nominalLog = true;
    p.nominal = { { 0.0, 10.0 }, { 1.0, 1000.0 } };
    return p;
}

// Two equal readings give a constant reading, which isolates the decimal rules for readings of
// different sizes.
ParamSpec linearReading (double atZero, double atOne)
{
    auto p = knob (0.0f, 1.0f, 2, "");
    p.nominalUnit = "V";
    p.nominal = { { 0.0, atZero }, { 1.0, atOne } };
    return p;
}

struct FormatCase
{
    const char* what;
    ParamSpec spec;
    float value;
    const char* expected;
};

// The expected texts are UTF-8 bytes, so they are read as UTF-8 before being compared with the
// formatted juce::String.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (FormatValue, MatchesTheTextRules)
{
    // Worked cases: 4.5 lies halfway between readings 0 and -5, giving -2.5. At 12, the last
    // segment's slope (-17 to -18) extends to -19. Choice 2.6 rounds to index 3, which is then
    // clamped to the last name, "c". Readings of ten and more show no decimals (16, 100), readings
    // from one show one (5.25 gives 5.3), readings under one show two, and readings under a tenth
    // show three.
    const FormatCase cases[] = {
        { "toggle on at a half", toggleSpec(), 0.5f, "On" },
        { "toggle off below a half", toggleSpec(), 0.49f, "Off" },
        { "choice rounds half up", choice ({ "a", "b", "c" }), 2.6f, "c" },
        { "choice below zero is the first", choice ({ "a", "b", "c" }), -0.4f, "a" },
        { "choice above the last is the last", choice ({ "a", "b", "c" }), 7.0f, "c" },
        { "choice without names is empty", choice ({}), 1.0f, "" },
        { "no negative zero", knob (-1.0f, 1.0f, 1, ""), -0.04f, "0.0" },
        { "unit after a space", knob (0.0f, 10.0f, 1, "ms"), 5.0f, "5.0 ms" },
        { "ratio unit without a space", knob (0.0f, 10.0f, 1, ":1"), 2.8f, "2.8:1" },
        { "whole numbers without decimals", knob (0.0f, 100.0f, 0, "%"), 42.5f, "43 %" },
        { "a float a hair under a half rounds down", knob (0.0f, 1.0f, 1, ""), 0.35f, "0.3" },
        { "an exact half rounds away from zero", knob (-1.0f, 1.0f, 1, ""), -0.25f, "-0.3" },
        { "minText at the minimum", withMinText(), 0.0f, "Off" },
        { "minText only at the minimum", withMinText(), 0.01f, "0.0 ms" },
        { "reading only", thresholdDial (true), 0.0f, "16.0 dB" },
        { "reading interpolated", thresholdDial (true), 4.5f, "-2.5 dB" },
        { "reading extrapolated past the last point", thresholdDial (true), 12.0f, "-19.0 dB" },
        { "reading with the dial text", thresholdDial (false), 0.0f, "16 dB \xc2\xb7 0.0" },
        { "log reading", logReading(), 0.5f, "100 Hz \xc2\xb7 0.5" },
        { "reading below one keeps two decimals", linearReading (0.5, 0.5), 0.3f, "0.50 V \xc2\xb7 0.30" },
        { "reading below a tenth keeps three", linearReading (0.05, 0.05), 0.3f, "0.050 V \xc2\xb7 0.30" },
        { "reading from one keeps one", linearReading (5.25, 5.25), 0.3f, "5.3 V \xc2\xb7 0.30" },
    };

    // Each case's description is streamed into any failure so the failing rule is named.
    for (const auto& c : cases)
        EXPECT_EQ (formatValue (c.spec, c.value), utf8 (c.expected)) << c.what;
}

TEST (ValueLaw, DefaultLawFollowsSkewAndInverts)
{
    auto p = knob (20.0f, 20000.0f, 0, "Hz");
    // A skew below 1 bends the curve so the lower half of travel covers less than half of the
    // range.
    p.skew = 0.3f;

    EXPECT_FLOAT_EQ (p.lawForward (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (p.lawForward (1.0f), 20000.0f);
    // Positions beyond 1 are clamped to the maximum.
    EXPECT_FLOAT_EQ (p.lawForward (2.0f), 20000.0f);
    EXPECT_LT (p.lawForward (0.5f), 10010.0f);  // the skew spends more travel on the low end

    // The inverse must undo the forward law to within 1e-5 at points spread across travel.
    for (float position : { 0.1f, 0.37f, 0.8f })
        EXPECT_NEAR (p.lawInverse (p.lawForward (position)), position, 1e-5f);

    // An empty range (min equals max) inverts to position 0.
    EXPECT_EQ (knob (1.0f, 1.0f, 0, "").lawInverse (1.0f), 0.0f);
}

TEST (ValueLaw, ExplicitLawRisesOrFallsAndInverts)
{
    ParamSpec rising;
    // Explicit laws are piecewise linear between points. Rising 0.1 is halfway from 0 to 100,
    // giving 50. Rising 0.6 is halfway from 0.2 to 1.0, giving 100 + 0.5 * 900 = 550. Falling 0.25
    // is halfway from 10 to 5, giving 7.5.
    rising.law = { { 0.0f, 0.0f }, { 0.2f, 100.0f }, { 1.0f, 1000.0f } };
    ParamSpec falling;
    falling.law = { { 0.0f, 10.0f }, { 0.5f, 5.0f }, { 1.0f, 0.0f } };

    EXPECT_FLOAT_EQ (rising.lawForward (0.1f), 50.0f);
    EXPECT_FLOAT_EQ (rising.lawForward (0.6f), 550.0f);
    EXPECT_FLOAT_EQ (falling.lawForward (0.0f), 10.0f);
    EXPECT_FLOAT_EQ (falling.lawForward (0.25f), 7.5f);

    for (float position : { 0.0f, 0.1f, 0.2f, 0.45f, 0.9f, 1.0f })
    {
        EXPECT_NEAR (rising.lawInverse (rising.lawForward (position)), position, 1e-6f);
        EXPECT_NEAR (falling.lawInverse (falling.lawForward (position)), position, 1e-6f);
    }

    // The inverse clamps values beyond the law's ends to 0 or 1, whichever way the law runs.
    EXPECT_EQ (falling.lawInverse (12.0f), 0.0f) << "above the first point of a falling law";
    EXPECT_EQ (falling.lawInverse (-3.0f), 1.0f) << "beyond every point";
    EXPECT_EQ (rising.lawInverse (-5.0f), 0.0f);
    EXPECT_EQ (rising.lawInverse (5000.0f), 1.0f);

    // The range spans the law's lowest to highest value (0 to 10), not its first to last point.
    // Its conversions follow the law, and snapping clamps 11 to the top.
    const auto range = falling.makeRange();
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 10.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.25f), 7.5f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (7.5f), 0.25f);
    EXPECT_EQ (range.snapToLegalValue (11.0f), 10.0f);
}

// A falling law's default of 4 sits between 6 at 0.5 and 2 at 1, so it lands at 0.5 + 0.5 * (2 /
// 4) = 0.75.
TEST (NormalisedDefault, IsWhereTheHostParameterStarts)
{
    auto skewed = knob (20.0f, 20000.0f, 0, "Hz");
    skewed.id = "skewed";
    skewed.skew = 0.3f;
    skewed.defaultValue = 1000.0f;

    auto outside = knob (0.0f, 11.0f, 1, "");
    outside.id = "outside";
    // 14 lies beyond the 0 to 11 range.
    outside.defaultValue = 14.0f;

    ParamSpec falling;
    falling.id = "falling";
    falling.law = { { 0.0f, 8.0f }, { 0.5f, 6.0f }, { 1.0f, 2.0f } };
    falling.defaultValue = 4.0f;

    ParamSpec mode = choice ({ "Soft", "Medium", "Hard" });
    mode.id = "mode";
    // A choice default of 1.9 lands on index 1 (0.5 of the 0 to 2 span), as checked below.
    mode.defaultValue = 1.9f;

    ParamSpec on = toggleSpec();
    on.id = "on";
    on.defaultValue = 0.5f;

    const std::vector<ParamSpec> specs { skewed, outside, falling, mode, on };
    // A graph is used only as an owner for the parameters.
    juce::AudioProcessorGraph owner;
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "T", makeLayout (specs));

    const auto defaults = normalisedDefaults (specs);
    ASSERT_EQ (defaults.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        EXPECT_EQ (normalisedDefault (specs[i]), defaults[i]);
        // The helper's results must match what the host parameters report as their defaults.
        EXPECT_EQ (defaults[i], tree.getParameter (specs[i].id)->getDefaultValue()) << specs[i].id;
    }
    EXPECT_EQ (defaults[1], 1.0f) << "a default beyond the range starts at its end";
    EXPECT_EQ (defaults[3], 0.5f) << "choice index 1 of 0..2";

    ParamSpec unknown;
    unknown.kind = static_cast<ParamKind> (7);
    // A kind outside the enum's known values gives a default of 0.
    EXPECT_EQ (normalisedDefault (unknown), 0.0f);
}

// qmhost sets a preset's values through this, the plug-in through its
// parameters: the two must agree for every kind, inside and beyond the range.
TEST (NormalisedValue, IsWhatTheHostParameterConvertsTo)
{
    auto skewed = knob (20.0f, 20000.0f, 0, "Hz");
    skewed.id = "skewed";
    skewed.skew = 0.3f;

    auto dial = knob (0.0f, 11.0f, 1, "");
    dial.id = "dial";

    ParamSpec falling;
    falling.id = "falling";
    falling.law = { { 0.0f, 8.0f }, { 0.5f, 6.0f }, { 1.0f, 2.0f } };

    ParamSpec mode = choice ({ "Soft", "Medium", "Hard" });
    mode.id = "mode";

    ParamSpec on = toggleSpec();
    on.id = "on";

    const std::vector<ParamSpec> specs { skewed, dial, falling, mode, on };
    juce::AudioProcessorGraph owner;
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "T", makeLayout (specs));

    // The values lie inside and well outside every spec's range, including negatives and values
    // above the skewed knob's 20000 maximum.
    for (const auto& spec : specs)
        for (const float value : { -30.0f, 0.0f, 0.3f, 0.7f, 1.0f, 1.6f, 2.0f, 5.5f, 8.0f, 11.0f, 14.0f, 1000.0f, 25000.0f })
            EXPECT_EQ (normalisedValue (spec, value), tree.getParameter (spec.id)->convertTo0to1 (value))
                << spec.id << " at " << value;
}

TEST (MakeLayout, OneParameterPerSpecThenBypass)
{
    ParamSpec level = knob (0.0f, 11.0f, 1, "");
    level.id = "level";
    level.name = "Level";
    level.defaultValue = 5.5f;
    // The nominal line maps 0 to 0 and 11 to 22, so the 5.5 default reads 11.0 dB. Because
    // `nominalOnly` is set, the text is the reading alone.
    level.nominal = { { 0.0, 0.0 }, { 11.0, 22.0 } };
    level.nominalUnit = "dB";
    level.nominalOnly = true;

    ParamSpec curve;
    curve.id = "curve";
    curve.name = "Curve";
    curve.law = { { 0.0f, 8.0f }, { 1.0f, 2.0f } };
    curve.defaultValue = 4.0f;

    ParamSpec mode = choice ({ "Soft", "Hard" });
    mode.id = "mode";
    mode.defaultValue = 1.9f;

    ParamSpec on = toggleSpec();
    on.id = "on";
    on.defaultValue = 0.5f;

    ParamSpec unknown;
    unknown.id = "unknown";
    unknown.kind = static_cast<ParamKind> (7);

    juce::AudioProcessorGraph owner;   // any processor can own the parameters
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "T",
                                             makeLayout ({ level, curve, mode, unknown, on }));

    juce::AudioProcessorParameter* levelParam = tree.getParameter ("level");
    ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (levelParam), nullptr);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("level")->load(), 5.5f);
    EXPECT_EQ (levelParam->getText (levelParam->getValue(), 0), "11.0 dB");

    juce::AudioProcessorParameter* curveParam = tree.getParameter ("curve");
    ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (curveParam), nullptr);
    // The law runs from 8 at 0 to 2 at 1, so 4 sits at (8 - 4) / 6 = 2/3.
    EXPECT_FLOAT_EQ (curveParam->getValue(), 2.0f / 3.0f) << "a falling law puts 4 two thirds along";

    auto* modeParam = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("mode"));
    ASSERT_NE (modeParam, nullptr);
    // With two choices, a 1.9 default starts on index 1.
    EXPECT_EQ (modeParam->getIndex(), 1);

    auto* onParam = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter ("on"));
    ASSERT_NE (onParam, nullptr);
    EXPECT_TRUE (onParam->get());

    // A spec of unknown kind yields no parameter.
    EXPECT_EQ (tree.getParameter ("unknown"), nullptr);

    const auto& all = owner.getParameters();
    // Five parameters: level, curve, mode and on (the unknown spec adds none), with bypass added
    // after them.
    ASSERT_EQ (all.size(), 5);
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (all.getLast());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), bypassId);
    EXPECT_EQ (bypass->getName (20), "Bypass");
    // The added bypass parameter starts off.
    EXPECT_FALSE (bypass->get());
}
