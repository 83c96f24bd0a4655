// The external side chain through the product's processor: with EXT SC off
// nothing changes whatever the side-chain input holds; on, the key's level
// sets the gain reduction by the engine's own law, a missing or silent key
// compresses nothing, the key is never heard, and switching moves the gain no
// faster than attack and release do. The switch lives in states and presets.

#include "HwPresetFile.h"
#include "support/KeyedProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace
{
using namespace quillmoor;
using namespace quillmoor::testing;

const auto stereo = juce::AudioChannelSet::stereo();
const auto mono = juce::AudioChannelSet::mono();
const auto none = juce::AudioChannelSet::disabled();

const juce::AudioBuffer<float> quietMain = sine (2, 48000, 0.01f, 440.0);   // -40 dBFS
const juce::AudioBuffer<float> loudKey = sine (2, 48000, 0.5f, 1000.0);     // -6 dBFS

// What the unit's law makes of the key's level when it hears the key as its own input.
float lawReductionDb (const Settings& settings)
{
    Keyed own (none, settings);
    own.play (loudKey, {});
    return own.port->gainReductionDb();
}
} // namespace

TEST (CorvaneSideChain, OffSoundsAsWithoutABusWhateverTheKeyHolds)
{
    juce::AudioBuffer<float> garbage (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (garbage.getWritePointer (ch), std::numeric_limits<float>::quiet_NaN(), 48000);
    const auto main = sine (2, 48000, 0.3f, 220.0);

    Keyed unkeyed (none);
    const auto today = unkeyed.play (main, {});

    const struct { const char* name; juce::AudioBuffer<float> key; } cases[] = {
        { "loud key", loudKey },
        { "silent key", silence() },
        { "not-a-number key", garbage },
    };
    for (const auto& c : cases)
    {
        Keyed keyed (stereo);
        const auto out = keyed.play (main, c.key);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (out.getReadPointer (ch), today.getReadPointer (ch), sizeof (float) * 48000))
                << c.name << ", channel " << ch;
    }
}

TEST (CorvaneSideChain, LoudKeyPullsAQuietSignalDownByTheLawsReductionForItsLevel)
{
    // Link off: each side's detector must hear the key, a mono one on both.
    auto unlinked = compressing;
    unlinked["link"] = 0.0f;

    const float lawDb = lawReductionDb (unlinked);
    ASSERT_LT (lawDb, -3.0f);

    Keyed plain (none, unlinked);
    const auto uncompressed = plain.play (quietMain, {});

    for (const auto& layout : { stereo, mono })
    {
        SCOPED_TRACE (layout.getDescription());
        Keyed keyed (layout, unlinked);
        keyed.switchKey (true);
        const auto out = keyed.play (quietMain, loudKey);
        EXPECT_NEAR (keyed.port->gainReductionDb(), lawDb, 0.05f);
        EXPECT_FALSE (keyed.processor.isSideChainUnheard());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rmsDb (out, ch, 36000) - rmsDb (uncompressed, ch, 36000), lawDb, 0.3f) << "channel " << ch;
    }
}

// A key that is connected but carries nothing (every LV2 host and the
// Standalone always have the key's ports) is told about once it has been
// silent for about a second while the main input plays; a silent main input
// changes nothing, and the first sound on the key ends the notice.
TEST (CorvaneSideChain, AKeySilentForASecondWhileTheMainInputPlaysIsToldAbout)
{
    Keyed keyed (stereo);
    keyed.switchKey (true);
    const auto silentSentence = "Ext SC is on but the side-chain input is silent, so nothing is compressed.";

    struct Step { const char* what; const juce::AudioBuffer<float>* main; const juce::AudioBuffer<float>* key; double seconds; bool told; };
    const auto quiet = silence();
    const Step steps[] = {
        { "a silent key for half a second", &quietMain, &quiet, 0.5, false },
        { "another half", &quietMain, &quiet, 0.6, true },
        { "the main input silent too", &quiet, &quiet, 0.5, true },
        { "a key arrives", &quietMain, &loudKey, 0.1, false },
        { "both silent", &quiet, &quiet, 2.0, false },
    };
    for (const auto& step : steps)
    {
        const int frames = static_cast<int> (step.seconds * rate);
        juce::AudioBuffer<float> main (2, frames), key (2, frames);
        for (int ch = 0; ch < 2; ++ch)
        {
            main.copyFrom (ch, 0, *step.main, ch, 0, frames);
            key.copyFrom (ch, 0, *step.key, ch, 0, frames);
        }
        keyed.play (main, key);
        EXPECT_EQ (keyed.processor.isSideChainUnheard(), step.told) << step.what;
        EXPECT_EQ (keyed.processor.sideChainNotice(), step.told ? juce::String (silentSentence) : juce::String()) << step.what;
    }
}

// The Standalone's player knows no side-chain bus: it asks the device for
// four inputs and hands the third and fourth over after the main pair.
TEST (CorvaneSideChain, StandaloneKeysFromTheDevicesThirdAndFourthInputs)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    WatchedProduct product;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& p = product.processor;

    p.setPlayConfigDetails (4, 2, rate, block);
    ASSERT_EQ (p.getTotalNumInputChannels(), 2) << "the main bus stays stereo";
    for (const auto& [id, value] : compressing)
        p.parameterTree().getParameter (id)->setValueNotifyingHost (value);
    p.parameterTree().getParameter ("sideChain")->setValueNotifyingHost (1.0f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> work (4, block);
    juce::MidiBuffer midi;
    for (int frame = 0; frame < 48000; frame += block)
    {
        const int n = std::min (block, 48000 - frame);
        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), 4, n);
        for (int ch = 0; ch < 2; ++ch)
        {
            view.copyFrom (ch, 0, quietMain, ch, frame, n);
            view.copyFrom (2 + ch, 0, loudKey, ch, frame, n);
        }
        p.processBlock (view, midi);
        ASSERT_EQ (view.getMagnitude (2, 0, n) + view.getMagnitude (3, 0, n), 0.0f) << "the device's outputs 3 and 4 stay silent";
    }
    EXPECT_NEAR (product.port->gainReductionDb(), lawReductionDb (compressing), 0.05f);
    EXPECT_FALSE (p.isSideChainUnheard());
}

// A missing key is reported at once; a silent one once it has been silent
// for a second while the main input played (see above).
TEST (CorvaneSideChain, SilentOrMissingKeyCompressesNothingAndIsReported)
{
    const auto loudMain = sine (2, 48000, 0.5f, 300.0);
    // An LV2 host may leave the side-chain ports unconnected: the entry point
    // then gives JUCE's wrapper silence to read and tells the processor.
    const struct { const char* name; juce::AudioChannelSet bus; bool hostConnected, reportedAtOnce, reported; } cases[] = {
        { "silent key connected", stereo, true, false, true },
        { "nothing connected", none, true, true, true },
        { "ports the host left unconnected", stereo, false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyed keyed (c.bus);
        keyed.processor.setSideChainConnected (c.hostConnected);
        keyed.switchKey (true);
        EXPECT_EQ (keyed.processor.isSideChainUnheard(), c.reportedAtOnce);

        float deepest = 0.0f;
        keyed.play (loudMain, silence(), block,
                    [&] (int) { deepest = std::min (deepest, keyed.port->gainReductionDb()); });
        EXPECT_EQ (deepest, 0.0f);
        EXPECT_EQ (keyed.processor.isSideChainUnheard(), c.reported);
        EXPECT_EQ (keyed.processor.sideChainNotice().isNotEmpty(), c.reported);
    }

    Keyed keyed (none);
    keyed.play (loudMain, {});
    EXPECT_FALSE (keyed.processor.isSideChainUnheard()) << "the switch is off";
}

// A host may hand over fewer channels than the stereo key bus holds: the key
// then comes from the one channel there is, never from past the buffer's end.
TEST (CorvaneSideChain, ABufferShortOfTheKeysSecondChannelKeysFromItsFirst)
{
    Keyed keyed (stereo);
    keyed.switchKey (true);
    juce::AudioBuffer<float> work (3, block);
    juce::MidiBuffer midi;
    for (int frame = 0; frame + block <= quietMain.getNumSamples(); frame += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, quietMain, ch, frame, block);
        work.copyFrom (2, 0, loudKey, 0, frame, block);
        keyed.processor.processBlock (work, midi);
    }
    EXPECT_LT (keyed.port->gainReductionDb(), -1.0f) << "the loud key on the one channel compresses";
}

// The key changes the gain, which a silent input only shows as the output
// stage's faint bias; the key's own tone is nowhere in what comes out.
TEST (CorvaneSideChain, TheKeyItselfNeverReachesTheOutput)
{
    const auto quiet = silence();
    juce::AudioBuffer<float> outs[2];
    for (int loud = 0; loud < 2; ++loud)
    {
        Keyed keyed (stereo);
        keyed.switchKey (true);
        outs[loud] = keyed.play (quiet, loud == 1 ? loudKey : quiet);
    }

    // The amplitude of the key's 1 kHz in the difference, over the last 500 whole cycles.
    for (int ch = 0; ch < 2; ++ch)
    {
        double inPhase = 0.0, quadrature = 0.0;
        for (int i = 24000; i < 48000; ++i)
        {
            const double d = outs[1].getSample (ch, i) - outs[0].getSample (ch, i);
            const double w = 2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate;
            inPhase += d * std::sin (w);
            quadrature += d * std::cos (w);
        }
        EXPECT_LT (std::hypot (inPhase, quadrature) * 2.0 / 24000.0, 1.0e-7) << "channel " << ch;
    }
}

// The gain reduction read every 32 samples moves no faster when EXT SC flips
// than when the input itself jumps between the two levels the detector hears.
TEST (CorvaneSideChain, SwitchingMidSignalMovesTheGainNoFasterThanAttackAndRelease)
{
    constexpr int step = 32;
    const int third = 16000;
    const auto steepest = [] (Keyed& product, const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& key,
                              const std::function<void (int)>& automation, float& deepest)
    {
        float largest = 0.0f, last = 0.0f;
        product.play (main, key, step, [&] (int frame)
        {
            const float now = product.port->gainReductionDb();
            largest = std::max (largest, std::abs (now - last));
            deepest = std::min (deepest, now);
            last = now;
            automation (frame);
        });
        return largest;
    };

    // The input jumps from quiet to the key's level and back.
    auto jumping = quietMain;
    for (int ch = 0; ch < 2; ++ch)
        jumping.copyFrom (ch, third, loudKey, ch, third, third);
    Keyed plain (none);
    float plainDeepest = 0.0f;
    const float signalStep = steepest (plain, jumping, {}, [] (int) {}, plainDeepest);

    // The quiet input stays; EXT SC flips on and off between blocks that do not line up with its ramps.
    Keyed keyed (stereo);
    float keyedDeepest = 0.0f;
    const float switchStep = steepest (keyed, quietMain, loudKey,
                                       [&] (int frame) { keyed.switchKey (frame >= third && frame < 2 * third); }, keyedDeepest);

    EXPECT_LT (keyedDeepest, plainDeepest + 0.5f) << "the key pulled the gain down as far as the loud input did";
    EXPECT_LE (switchStep, signalStep + 0.01f);
    EXPECT_GT (keyed.port->gainReductionDb(), -0.5f) << "released once EXT SC went off";
}

TEST (CorvaneSideChain, SwitchSurvivesStateAndPresetRoundTrips)
{
    Keyed saved (stereo);
    saved.switchKey (true);

    juce::MemoryBlock chunk;
    saved.processor.getStateInformation (chunk);
    Keyed restored (stereo);
    restored.processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (restored.processor.parameterTree().getParameter ("sideChain")->getValue(), 1.0f);

    const auto xml = saved.processor.userPresetXml();
    Keyed loaded (stereo);
    ASSERT_TRUE (loaded.processor.loadUserPresetState (*xml, "Ducked"));
    EXPECT_EQ (loaded.processor.parameterTree().getParameter ("sideChain")->getValue(), 1.0f);
}

TEST (CorvaneSideChain, BusTakesMonoOrStereoOrNothingAndStartsOff)
{
    Keyed product (none);
    const struct { juce::AudioChannelSet key; bool supported; } cases[] = {
        { none, true }, { mono, true }, { stereo, true }, { juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        auto layout = product.processor.getBusesLayout();
        layout.inputBuses.getReference (1) = c.key;
        EXPECT_EQ (product.processor.checkBusesLayoutSupported (layout), c.supported) << c.key.getDescription();
    }

    hw::Processor fresh (hwcorvanecomp::makeUnit());
    ASSERT_EQ (fresh.getBusCount (true), 2);
    EXPECT_FALSE (fresh.getBus (true, 1)->isEnabled()) << "hosts without routing load the main bus alone";
    EXPECT_EQ (fresh.getBus (true, 1)->getDefaultLayout(), stereo);

    auto plain = hwcorvanecomp::makeUnit();
    plain.sideChainParam = {};
    hw::Processor unkeyed (plain);
    EXPECT_EQ (unkeyed.getBusCount (true), 1) << "a unit without a side-chain switch has no side-chain input";
}
