// The readings a knob shows at its detents, taken back to its dial number as
// qmhost's --set takes them: case, spaces and trailing zeros do not matter,
// and a reading no detent shows, or two detents share, is refused.

#include "HwCorvaneCompParams.h"
#include "Readings.h"

#include <gtest/gtest.h>

namespace quillmoor::host::testing
{

namespace
{
const hw::ParamSpec& knob (int index)
{
    static const auto table = hwcorvanecomp::table();
    return table[static_cast<size_t> (index)];
}
} // namespace

TEST (Readings, DetentsAreFoundByWhatTheyShow)
{
    const struct { int knob; const char* text; float dial; } cases[] = {
        { hwcorvanecomp::thresholdParam, "-13 dB", 8.0f },
        { hwcorvanecomp::thresholdParam, "-13.0DB", 8.0f },
        { hwcorvanecomp::thresholdParam, " 16 d b ", 0.0f },
        { hwcorvanecomp::ratioParam, "2.8:1", 4.0f },
        { hwcorvanecomp::ratioParam, "-4 : 1", 11.0f },
        { hwcorvanecomp::eqFreqParam, "200 Hz", 5.0f },
        { hwcorvanecomp::releaseParam, "1200ms", 11.0f },
    };
    for (const auto& c : cases)
    {
        const auto detent = detentForReading (knob (c.knob), c.text);
        ASSERT_TRUE (detent.ok) << c.text << ": " << detent.message;
        EXPECT_EQ (detent.value, c.dial) << c.text;
    }
}

TEST (Readings, AReadingNoDetentShowsListsThoseThatDo)
{
    const struct { int knob; const char* text; const char* listed; } cases[] = {
        { hwcorvanecomp::thresholdParam, "-14 dB", "-13.0 dB, -15.0 dB" },
        { hwcorvanecomp::thresholdParam, "-13.04 dB", "-13.0 dB" },
        { hwcorvanecomp::thresholdParam, "-13 ms", "-13.0 dB" },
        { hwcorvanecomp::ratioParam, "4:1", "2.8:1, 5.0:1" },
        { hwcorvanecomp::eqFreqParam, "230 Hz", "200.0 Hz, 260.0 Hz" },
    };
    for (const auto& c : cases)
    {
        const auto detent = detentForReading (knob (c.knob), c.text);
        EXPECT_FALSE (detent.ok) << c.text;
        EXPECT_TRUE (detent.message.contains (c.listed)) << detent.message;
        EXPECT_TRUE (detent.message.contains ("dials 0 to 11")) << detent.message;
    }
}

// EQ Gain shows -6.0 dB at dials 0 (-6.02) and 1 (-6): either would be a guess.
TEST (Readings, AReadingTwoDetentsShareIsRefused)
{
    const auto detent = detentForReading (knob (hwcorvanecomp::eqGainParam), "-6 dB");
    EXPECT_FALSE (detent.ok);
    EXPECT_TRUE (detent.message.contains ("dials 0 and 1")) << detent.message;
}

// What a number beyond the dial would be as a reading: only one detent's.
TEST (Readings, ANumberOneDetentReadsGetsThatReadingsUnit)
{
    const struct { int knob; double number; const char* unit; } cases[] = {
        { hwcorvanecomp::thresholdParam, -13.0, " dB" },
        { hwcorvanecomp::ratioParam, -4.0, ":1" },
        { hwcorvanecomp::releaseParam, 1200.0, " ms" },
        { hwcorvanecomp::thresholdParam, -14.0, nullptr },   // between two detents
        { hwcorvanecomp::eqGainParam, -6.0, nullptr },       // shown at dials 0 and 1
    };
    for (const auto& c : cases)
    {
        const auto unit = readingUnitForNumber (knob (c.knob), c.number);
        EXPECT_EQ (unit.has_value(), c.unit != nullptr) << c.number;
        if (unit.has_value() && c.unit != nullptr)
        {
            EXPECT_EQ (*unit, c.unit) << c.number;
        }
    }
}

TEST (Readings, OnlyKnobsWithAReadingTableHaveThem)
{
    EXPECT_TRUE (hasDetentReadings (knob (hwcorvanecomp::gainParam)));
    EXPECT_FALSE (hasDetentReadings (knob (hwcorvanecomp::linkParam)));
}

} // namespace quillmoor::host::testing
