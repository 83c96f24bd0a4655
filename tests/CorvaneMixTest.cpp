// The Mix control: a linear blend, after the output stage, of the compressed
// signal with the input delayed by the latency. Its ends are the unit switched
// out and the unit as it always sounded, its middle is their mean without
// comb filtering, it ramps like every other control, and it survives state,
// presets and A/B compare.

#include "BrevitorEngine.h"
#include "HwCorvaneCompUnit.h"
#include "HwPresetFile.h"
#include "HwProcessor.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using quillmoor::hw::Processor;

// Plain values (dial numbers, percent, switches 0 or 1) by parameter id.
using Settings = std::map<juce::String, float>;

constexpr double rate = 48000.0;
constexpr int blockSize = 128;

// Heavy compression with the saturator driven and the tilt in: a wet path far from the dry one.
const Settings compressing { { "threshold", 8.0f }, { "ratio", 9.0f }, { "attack", 3.0f }, { "release", 2.0f },
                             { "gain", 4.0f },      { "eqOn", 1.0f },  { "eqGain", 8.0f } };

void set (Processor& p, const Settings& settings)
{
    for (const auto& [id, plain] : settings)
    {
        auto* parameter = p.parameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
}

Settings with (Settings settings, const Settings& more)
{
    for (const auto& [id, value] : more)
        settings[id] = value;
    return settings;
}

float mixOf (Processor& p)
{
    return p.parameterTree().getParameter ("mix")->getValue();
}

// The engine's smoothing period for the rate and block the renders use.
int smoothingPeriod()
{
    qx::BrevitorEngine engine;
    engine.prepare (rate, blockSize, 2);
    return engine.smoothingPeriod();
}

// Plays a stereo signal through a fresh product with the settings, in blocks
// of 128; `at` may move settings before the block that starts at a frame.
// Reference mode leaves out the output trim and coupling, so a constant stays constant.
juce::AudioBuffer<float> render (const Settings& settings, juce::AudioBuffer<float> audio, bool reference = false,
                                 const std::map<int, Settings>& at = {})
{
    Processor p (hwcorvanecomp::makeUnit());
    set (p, settings);
    p.prepareToPlay (rate, blockSize);
    p.setReference (reference);
    juce::MidiBuffer midi;
    for (int frame = 0; frame < audio.getNumSamples(); frame += blockSize)
    {
        if (const auto move = at.find (frame); move != at.end())
            set (p, move->second);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, frame, std::min (blockSize, audio.getNumSamples() - frame));
        p.processBlock (block, midi);
    }
    return audio;
}

juce::AudioBuffer<float> noise (int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto samples = quillmoor::testing::noise (frames, 11u + static_cast<unsigned> (ch));
        audio.copyFrom (ch, 0, samples.data(), frames);
    }
    return audio;
}

juce::AudioBuffer<float> constant (int frames, float value)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), value, frames);
    return audio;
}

// The largest difference between two renders from a frame on.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

bool sampleIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int from)
{
    double sum = 0.0;
    for (int i = from; i < audio.getNumSamples(); ++i)
        sum += static_cast<double> (audio.getSample (0, i)) * audio.getSample (0, i);
    return 10.0 * std::log10 (sum / (audio.getNumSamples() - from));
}
} // namespace

TEST (CorvaneMix, EndsAreTheUnitSwitchedOutAndTheUnitAsItWas)
{
    const auto input = noise (4 * smoothingPeriod());
    const struct { const char* name; Settings a, b; } cases[] = {
        { "0 % is In off, floor off", { { "mix", 0.0f }, { "noiseFloor", 0.0f } }, { { "active", 0.0f }, { "noiseFloor", 0.0f } } },
        { "0 % is In off, floor on", { { "mix", 0.0f } }, { { "active", 0.0f } } },
        { "100 % is the unit as it was", { { "mix", 100.0f } }, {} },
        { "In off still gives the dry signal below 100 %", { { "mix", 30.0f }, { "active", 0.0f } }, { { "active", 0.0f } } },
        { "host bypass still gives the dry signal below 100 %", { { "mix", 30.0f }, { "bypass", 1.0f } }, { { "bypass", 1.0f } } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (sampleIdentical (render (with (compressing, c.a), input), render (with (compressing, c.b), input))) << c.name;
}

TEST (CorvaneMix, ASettingBetweenIsTheLinearBlendOfTheEnds)
{
    const int period = smoothingPeriod();
    const auto input = noise (5 * period);
    const auto dry = render (with (compressing, { { "mix", 0.0f } }), input);
    const auto wet = render (with (compressing, { { "mix", 100.0f } }), input);
    for (const float percent : { 50.0f, 30.0f, 1.0f })
    {
        const float share = percent / 100.0f;
        auto blend = dry;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blend.getNumSamples(); ++i)
                blend.setSample (ch, i, dry.getSample (ch, i) + share * (wet.getSample (ch, i) - dry.getSample (ch, i)));
        // Settled: the values reach the engine one period after preparing and ramp over the next.
        EXPECT_LE (largestDifference (render (with (compressing, { { "mix", percent } }), input), blend, 2 * period), 1.0e-6f)
            << percent << " %";
    }
}

TEST (CorvaneMix, HalfwayIsFlatWhereTheCompressedBranchMatchesTheDryOne)
{
    // The threshold at its top and no gain: the wet path is the dry one through
    // the oversampling filters and the output stage's input pole. In line, the
    // branches add in phase, so half of each gives the mean of their levels; a
    // dry path one sample out of line would cancel near 12 kHz at 48 kHz.
    // Below the pole's reach the branches match, and half of each is the input.
    const int period = smoothingPeriod();
    const Settings transparent { { "threshold", 0.0f }, { "gain", 0.0f }, { "noiseFloor", 0.0f } };
    const auto level = [&] (const juce::AudioBuffer<float>& tone, float percent)
    { return std::pow (10.0, rmsDb (render (with (transparent, { { "mix", percent } }), tone), 2 * period) / 20.0); };

    for (const double hz : { 40.0, 250.0, 1000.0, 4000.0, 8000.0, 12000.0, 16000.0, 19000.0 })
    {
        juce::AudioBuffer<float> tone (2, 3 * period);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.1f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));

        const double half = level (tone, 50.0f);
        EXPECT_NEAR (20.0 * std::log10 (half / (0.5 * (level (tone, 0.0f) + level (tone, 100.0f)))), 0.0, 0.02) << hz << " Hz";
        if (hz <= 4000.0)
        {
            EXPECT_NEAR (20.0 * std::log10 (half) - rmsDb (tone, 2 * period), 0.0, 0.1) << hz << " Hz";
        }
    }
}

TEST (CorvaneMix, ARampFromNothingToEverythingTakesOnePeriodWithoutAStep)
{
    // A constant through the uncalibrated path (no output coupling): the dry
    // branch stays at the input, the driven wet branch higher; the output moves
    // between them as the Mix ramps.
    const int period = smoothingPeriod();
    const int change = 3 * period / blockSize * blockSize;
    const auto input = constant (change + 3 * period, 0.25f);
    const auto settings = with (compressing, { { "noiseFloor", 0.0f }, { "mix", 0.0f } });
    const auto ramp = render (settings, input, true, { { change, { { "mix", 100.0f } } } });
    const auto wet = render (with (settings, { { "mix", 100.0f } }), input, true);

    const float from = ramp.getSample (0, change - 1);
    const float to = wet.getSample (0, wet.getNumSamples() - 1);
    ASSERT_EQ (from, 0.25f) << "settled at 0 %: the delayed input";
    ASSERT_GT (std::abs (to - from), 0.02f) << "the branches differ";

    // The ramp's own slope, with room for the rounding of one output sample.
    const float slope = std::abs (to - from) / static_cast<float> (period);
    int first = -1, last = -1;
    for (int i = change; i < ramp.getNumSamples(); ++i)
    {
        const float step = std::abs (ramp.getSample (0, i) - ramp.getSample (0, i - 1));
        ASSERT_LE (step, slope * 1.01f) << "a step larger than the ramp allows at frame " << i;
        if (step > 0.5f * slope)
        {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    ASSERT_GE (first, change);
    EXPECT_NEAR (last - first + 1, period, 1) << "one period from the ramp's start to its end";
    EXPECT_EQ (ramp.getSample (0, ramp.getNumSamples() - 1), to) << "and it lands exactly on the wet signal";
}

TEST (CorvaneMix, BackAt100PercentTheOutputIsExactlyTheUntouchedOne)
{
    // Uncalibrated, without the output coupling, whose memory of the blend
    // would fade but never reach exactly zero.
    const int period = smoothingPeriod();
    const auto input = noise (8 * period);
    const int away = period / blockSize * blockSize;
    const auto moved = render (compressing, input, true, { { away, { { "mix", 30.0f } } }, { 2 * away, { { "mix", 100.0f } } } });
    const auto untouched = render (compressing, input, true);
    EXPECT_GT (largestDifference (moved, untouched), 0.01f) << "the Mix was heard while away";
    // Back at its segment end after at most two periods from the move back.
    EXPECT_EQ (largestDifference (moved, untouched, 2 * away + 2 * period), 0.0f);
}

TEST (CorvaneMix, SurvivesStatePresetsAndCompare)
{
    Processor p (hwcorvanecomp::makeUnit());
    set (p, { { "mix", 30.0f } });

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    Processor restored (hwcorvanecomp::makeUnit());
    restored.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_FLOAT_EQ (mixOf (restored), 0.3f) << "host state";

    const juce::TemporaryFile file (".hwcorvanecomppreset");
    ASSERT_TRUE (quillmoor::hw::PresetFile::save (p, file.getFile()).ok);
    Processor loaded (hwcorvanecomp::makeUnit());
    ASSERT_TRUE (quillmoor::hw::PresetFile::load (loaded, file.getFile()).ok);
    EXPECT_FLOAT_EQ (mixOf (loaded), 0.3f) << "preset file";

    p.selectCompareSlot (Processor::Slot::b);
    set (p, { { "mix", 70.0f } });
    p.selectCompareSlot (Processor::Slot::a);
    EXPECT_FLOAT_EQ (mixOf (p), 0.3f) << "A keeps its Mix";
    p.selectCompareSlot (Processor::Slot::b);
    EXPECT_FLOAT_EQ (mixOf (p), 0.7f) << "B keeps its Mix";

    p.getStateInformation (chunk);
    restored.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_FLOAT_EQ (mixOf (restored), 0.7f);
    const auto index = static_cast<size_t> (restored.parameterTree().getParameter ("mix")->getParameterIndex());
    EXPECT_FLOAT_EQ (restored.getOtherSlot().values[index], 0.3f) << "A's Mix waits in the other slot";
}

TEST (CorvaneMix, PercentTextReadsAsHostsAndQmhostGiveIt)
{
    Processor p (hwcorvanecomp::makeUnit());
    auto* mix = p.parameterTree().getParameter ("mix");
    EXPECT_EQ (mix->getText (0.3f, 16), "30 %");
    for (const auto* text : { "50", "50 %", "50%" })
        EXPECT_FLOAT_EQ (mix->getValueForText (text), 0.5f) << text;
    mix->setValueNotifyingHost (0.333f);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.33f) << "whole percents";
}
