// The side-chain tools through the product's processor: SC Filter takes the
// low end out of what the detector hears and leaves the rest, changing it
// never pulls the gain harder than either filter would, and SC Listen plays
// the filtered key, after the link, at its own level while the detector goes
// on working.

#include "support/KeyedProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
using namespace quillmoor;
using namespace quillmoor::testing;

const auto stereo = juce::AudioChannelSet::stereo();
const auto none = juce::AudioChannelSet::disabled();

// The settings the closing table is measured at: threshold 8, ratio 6.
const Settings thresholdEightRatioSix { { "threshold", 8.0f / 11.0f }, { "ratio", 6.0f / 11.0f }, { "noiseFloor", 0.0f } };

// The SC Filter choices, normalised.
constexpr int filterChoices = 6;
const char* const filterNames[filterChoices] = { "Unit", "60 Hz", "100 Hz", "150 Hz", "250 Hz", "400 Hz" };
float filterValue (int choice)
{
    return static_cast<float> (choice) / static_cast<float> (filterChoices - 1);
}

// The magnitude each choice's filter has at hz: the unit's first-order
// network at 86.69 Hz, then second-order Butterworth high-passes.
double filterGainDb (int choice, double hz)
{
    static constexpr double corners[filterChoices] = { 86.69, 60.0, 100.0, 150.0, 250.0, 400.0 };
    const double x = hz / corners[choice];
    const double gain = choice == 0 ? x / std::sqrt (1.0 + x * x) : x * x / std::sqrt (1.0 + x * x * x * x);
    return 20.0 * std::log10 (gain);
}

// The gain reduction a steady tone settles at, the mean of the readings over
// its last half second.
float settledReductionDb (int choice, double hz)
{
    auto settings = thresholdEightRatioSix;
    settings["scFilter"] = filterValue (choice);
    Keyed product (none, settings);
    double sum = 0.0;
    int readings = 0;
    product.play (sine (2, 48000, 0.5f, hz), {}, 128, [&] (int frame)
    {
        if (frame >= 24000)
        {
            sum += product.port->gainReductionDb();
            ++readings;
        }
    });
    return static_cast<float> (sum / readings);
}
} // namespace

TEST (CorvaneSideChainTools, EachRisingCornerLetsALowToneGoAndLeavesAHighOne)
{
    const float unitHigh = settledReductionDb (0, 1000.0);
    ASSERT_LT (unitHigh, -3.0f) << "the 1 kHz tone compresses";
    float previousLow = -1000.0f;
    std::printf ("SC Filter   GR 50 Hz   GR 1 kHz  (dB, -6 dBFS sines, threshold 8, ratio 6)\n");
    for (int choice = 0; choice < filterChoices; ++choice)
    {
        const float low = settledReductionDb (choice, 50.0);
        const float high = settledReductionDb (choice, 1000.0);
        std::printf ("%-9s %9.2f %10.2f\n", filterNames[choice], low, high);
        EXPECT_NEAR (high, unitHigh, 1.0f) << filterNames[choice];
        // Until the tone no longer reaches the threshold at all.
        if (choice >= 2)
        {
            EXPECT_TRUE (low > previousLow + 0.5f || low == 0.0f) << filterNames[choice] << " after " << previousLow;
        }
        if (choice >= 1)
            previousLow = low;
    }
    EXPECT_EQ (previousLow, 0.0f) << "at 400 Hz the 50 Hz tone no longer compresses";
}

// The key as the detector hears it, after the link: each channel drawn to
// the channels' mean while Link is on. Levels relative to the key's own.
TEST (CorvaneSideChainTools, ListeningPlaysTheFilteredKeyAfterTheLinkAtItsLevel)
{
    const auto quietMain = sine (2, 48000, 0.01f, 440.0);
    auto leftOnly = sine (2, 48000, 0.5f, 1000.0);
    leftOnly.clear (1, 0, 48000);
    const auto silentRight = -1000.0;

    const struct Case
    {
        const char* what;
        bool external;
        float link;
        juce::AudioBuffer<float> key;
        int choice;
        double leftDb, rightDb;   // the output against the key's left channel, silentRight for nothing
    } cases[] = {
        { "its own input through the unit's filter", false, 1.0f, sine (2, 48000, 0.3f, 1000.0), 0,
          filterGainDb (0, 1000.0), filterGainDb (0, 1000.0) },
        { "an external key through 60 Hz", true, 1.0f, sine (2, 48000, 0.5f, 1000.0), 1,
          filterGainDb (1, 1000.0), filterGainDb (1, 1000.0) },
        { "a 50 Hz key through 400 Hz", true, 1.0f, sine (2, 48000, 0.5f, 50.0), 5,
          filterGainDb (5, 50.0), filterGainDb (5, 50.0) },
        { "a key on the left, linked", true, 1.0f, leftOnly, 0, filterGainDb (0, 1000.0) - 6.02, filterGainDb (0, 1000.0) - 6.02 },
        { "a key on the left, unlinked", true, 0.0f, leftOnly, 0, filterGainDb (0, 1000.0), silentRight },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto settings = compressing;
        settings["link"] = c.link;
        settings["scFilter"] = filterValue (c.choice);
        settings["scListen"] = 1.0f;
        Keyed product (stereo, settings);
        product.switchKey (c.external);
        const auto& main = c.external ? quietMain : c.key;
        const auto out = product.play (main, c.key);

        const float keyDb = rmsDb (c.key, 0, 24000);
        EXPECT_NEAR (rmsDb (out, 0, 24000) - keyDb, c.leftDb, 0.1);
        if (c.rightDb == silentRight)
        {
            EXPECT_LT (rmsDb (out, 1, 24000), -120.0f);
        }
        else
        {
            EXPECT_NEAR (rmsDb (out, 1, 24000) - keyDb, c.rightDb, 0.1);
        }
        if (c.choice != 5)
        {
            EXPECT_LT (product.port->gainReductionDb(), -1.0f) << "the detector goes on compressing, unheard";
        }
        EXPECT_EQ (product.processor.sideChainNotice(), "Listening to the side chain");
    }
}

// A loud 50 Hz tone: the unit's filter lets half of it reach the detector,
// 400 Hz almost none. Moving between them, read every 32 samples, the gain
// reduction never goes deeper than the unit's filter holds it, as it would
// if a filter started from rest and passed the tone's first cycle whole.
TEST (CorvaneSideChainTools, ChangingTheFilterNeverPullsHarderThanEitherFilter)
{
    auto settings = compressing;
    settings["attack"] = 0.0f;
    Keyed product (none, settings);
    const auto tone = sine (2, 96000, 0.5f, 50.0);

    float steadyUnit = 0.0f, deepest = 0.0f, backAgain = 0.0f;
    product.play (tone, {}, 32, [&] (int frame)
    {
        const float now = product.port->gainReductionDb();
        if (frame > 16000 && frame < 24000)
            steadyUnit = std::min (steadyUnit, now);
        if (frame >= 24000)
            deepest = std::min (deepest, now);
        if (frame >= 72000)
            backAgain = std::min (backAgain, now);
        // 400 Hz at half a second, back to the unit's at one second, each
        // at a frame that does not line up with the tone's period.
        const float choice = frame >= 24000 + 37 && frame < 48000 + 69 ? 1.0f : 0.0f;
        product.processor.parameterTree().getParameter ("scFilter")->setValueNotifyingHost (choice);
    });

    ASSERT_LT (steadyUnit, -3.0f);
    EXPECT_GE (deepest, steadyUnit - 0.1f);
    EXPECT_NEAR (backAgain, steadyUnit, 0.1f) << "back where the unit's filter holds it";
}

// The defaults leave the unit as it was: the unit's filter, nothing heard
// but the processed signal, nothing said in the window.
TEST (CorvaneSideChainTools, ListeningStopsAtTheDefaultsAndTheOutputIsTheUnitsAgain)
{
    const auto main = sine (2, 48000, 0.3f, 220.0);
    Keyed plain (none);
    const auto today = plain.play (main, {});

    auto settings = compressing;
    settings["scListen"] = 1.0f;
    Keyed listened (none, settings);
    listened.play (main, {});
    listened.set ({ { "scListen", 0.0f } });
    const auto after = listened.play (main, {});
    EXPECT_TRUE (listened.processor.sideChainNotice().isEmpty());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (std::abs (rmsDb (after, ch, 24000) - rmsDb (today, ch, 24000)), 0.01f) << "channel " << ch;
}
