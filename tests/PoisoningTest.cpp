// Nothing a host or an upstream plug-in hands over poisons the product: a
// sample that is not a number within a sane level plays as silence, so the
// output is exactly what the same signal with a dropout in its place gives;
// a parameter value that is not a number changes nothing, one out of range
// is held at its end; a state, a preset or a MIDI glide with such values
// leaves every parameter a number in range. Whatever happens, the output is
// finite and the unit sounds as before once the bad samples have passed.

#include "HwSampleGuard.h"
#include "support/DelayPort.h"
#include "support/WatchedProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace
{
using namespace quillmoor;
using quillmoor::testing::WatchedProduct;

constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int length = 48000;
constexpr int badFrom = 12000;   // the bad samples: 20 of them in the middle of a block
constexpr int badTo = 12020;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Normalised settings by parameter id: compressing hard, with quick attack
// and slow release, so a burst the detector heard would linger.
using Settings = std::map<juce::String, float>;
const Settings compressing { { "threshold", 8.0f / 11.0f }, { "ratio", 6.0f / 11.0f }, { "attack", 2.0f / 11.0f },
                             { "release", 8.0f / 11.0f },   { "noiseFloor", 0.0f } };

// The right channel 6 dB below the left, so that Link matters.
juce::AudioBuffer<float> sine (float amplitude, double hz)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, amplitude / static_cast<float> (1 + ch)
                                        * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return audio;
}

void fillBad (juce::AudioBuffer<float>& audio, float value)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = badFrom; i < badTo; ++i)
            audio.setSample (ch, i, (i % 2 == 0 || ! std::isfinite (value)) ? value : -value);
}

// The product with its side-chain bus on, prepared as a host would; `play`
// runs main and key through it in blocks and lets a case act before a block.
struct Rig : WatchedProduct
{
    explicit Rig (const Settings& settings)
    {
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        EXPECT_TRUE (processor.setBusesLayout (layout));
        set (settings);
        processor.prepareToPlay (rate, block);
    }

    void set (const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            parameter (id).setValueNotifyingHost (value);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor.parameterTree().getParameter (id);
    }

    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& key,
                                   const std::function<void (Rig&, int frame)>& before = {})
    {
        juce::AudioBuffer<float> out (2, length);
        juce::AudioBuffer<float> work (4, block);
        juce::MidiBuffer midi;
        for (int frame = 0; frame < length; frame += block)
        {
            const int n = std::min (block, length - frame);
            juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), 4, n);
            for (int ch = 0; ch < 2; ++ch)
            {
                view.copyFrom (ch, 0, main, ch, frame, n);
                view.copyFrom (2 + ch, 0, key, ch, frame, n);
            }
            if (before)
                before (*this, frame);
            processor.processBlock (view, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, frame, view, ch, 0, n);
        }
        return out;
    }
};

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        if (! hw::areSamplesFinite (audio.getReadPointer (ch), audio.getNumSamples()))
            return false;
    return true;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

float rmsDb (const juce::AudioBuffer<float>& audio, int from, int frames)
{
    return juce::Decibels::gainToDecibels (audio.getRMSLevel (0, from, frames), -200.0f);
}

// Moves a parameter as a host does, through the formats' wrappers on the audio thread.
std::function<void (Rig&, int)> at (int frame, const juce::String& id, float value)
{
    return [=] (Rig& rig, int now)
    {
        if (now == frame)
            rig.parameter (id).setValueNotifyingHost (value);
    };
}

const int badBlock = badFrom / block * block;

template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& c)
{
    return c.param.name;
}

//==============================================================================
// Bad samples on an input: the output is finite and exactly that of the same
// signal with silence in their place, in every state the unit can be in.
struct BadInput
{
    const char* name;
    float value;
    bool inKey;        // the bad samples arrive on the side-chain input
    Settings settings; // beyond `compressing`
    std::function<void (Rig&, int)> before;
};

void PrintTo (const BadInput& bad, std::ostream* out) { *out << bad.name; }

class PoisonedInput : public ::testing::TestWithParam<BadInput>
{
};

TEST_P (PoisonedInput, PlaysAsADropoutAndRecovers)
{
    const auto& bad = GetParam();
    auto settings = compressing;
    for (const auto& [id, value] : bad.settings)
        settings[id] = value;

    const auto main = sine (0.5f, 440.0);
    const auto key = sine (0.5f, 100.0);
    auto poisoned = bad.inKey ? key : main;
    fillBad (poisoned, bad.value);
    auto dropout = bad.inKey ? key : main;
    fillBad (dropout, 0.0f);

    Rig poisonedRig (settings);
    const auto out = poisonedRig.play (bad.inKey ? main : poisoned, bad.inKey ? poisoned : key, bad.before);
    Rig dropoutRig (settings);
    const auto expected = dropoutRig.play (bad.inKey ? main : dropout, bad.inKey ? dropout : key, bad.before);
    Rig cleanRig (settings);
    const auto clean = cleanRig.play (main, key, bad.before);

    EXPECT_TRUE (allFinite (out));
    EXPECT_TRUE (identical (out, expected));
    // 100 ms after the last bad sample the level is back where it was.
    const int after = badTo + static_cast<int> (0.1 * rate);
    EXPECT_NEAR (rmsDb (out, after, 4800), rmsDb (clean, after, 4800), 6.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, PoisonedInput,
    ::testing::Values (BadInput { "NaN", nan, false, {}, {} },
                       BadInput { "PlusInfinity", inf, false, {}, {} },
                       BadInput { "MinusInfinity", -inf, false, {}, {} },
                       BadInput { "Huge", 1e30f, false, {}, {} },
                       BadInput { "BeyondSane", 2.0f * hw::maxSaneLevel, false, {}, {} },
                       BadInput { "NaNInTheKey", nan, true, { { "sideChain", 1.0f } }, {} },
                       BadInput { "InfinityInTheKeyUnheard", inf, true, {}, {} },
                       BadInput { "NaNWhileBypassed", nan, false, { { "bypass", 1.0f } }, {} },
                       BadInput { "NaNAsBypassFades", nan, false, {}, at (badBlock, "bypass", 1.0f) },
                       BadInput { "NaNAsInFades", nan, false, {}, at (badBlock, "active", 0.0f) },
                       BadInput { "NaNWithMixHalf", nan, false, { { "mix", 0.5f } }, {} },
                       BadInput { "NaNInTheKeyAsItSwitches", nan, true, {}, at (badBlock, "sideChain", 1.0f) }),
    caseName<BadInput>);

//==============================================================================
// Parameter values a host may send: one that is not a number changes
// nothing, one out of range is held at the range's end.
struct BadValue
{
    const char* name;
    juce::String id;
    float sent;
    std::optional<float> heardAs;   // what the unit plays as; none: as if nothing was sent
};

void PrintTo (const BadValue& bad, std::ostream* out) { *out << bad.name; }

class PoisonedValue : public ::testing::TestWithParam<BadValue>
{
};

TEST_P (PoisonedValue, PlaysAsTheNearestSaneValue)
{
    const auto& bad = GetParam();
    const auto main = sine (0.5f, 440.0);

    Rig sent (compressing);
    const auto out = sent.play (main, main, at (badBlock, bad.id, bad.sent));
    Rig heard (compressing);
    const auto expected = heard.play (main, main, bad.heardAs ? at (badBlock, bad.id, *bad.heardAs) : nullptr);

    EXPECT_TRUE (allFinite (out));
    EXPECT_TRUE (identical (out, expected));

    // A state saved now opens with every parameter a number in range.
    juce::MemoryBlock chunk;
    sent.processor.getStateInformation (chunk);
    WatchedProduct reopened;
    reopened.processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    for (auto* parameter : reopened.processor.getParameters())
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (32);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, PoisonedValue,
    ::testing::Values (BadValue { "DialNaN", "threshold", nan, std::nullopt },
                       BadValue { "DialInfinity", "release", inf, 1.0f },
                       BadValue { "DialBelowRange", "ratio", -3.0f, 0.0f },
                       BadValue { "SwitchNaN", "link", nan, std::nullopt },
                       BadValue { "SwitchBeyondRange", "antiLog", 7.5f, 1.0f },
                       BadValue { "MixNaN", "mix", nan, std::nullopt }),
    caseName<BadValue>);

//==============================================================================
// Stored values beyond reason, in a state chunk and in a preset file.
TEST (PoisonedStore, StateAndPresetValuesBeyondReasonOpenAsNumbersInRange)
{
    for (const char* stored : { "nan", "inf", "-inf", "1e38", "-1e38", "1e999" })
    {
        WatchedProduct product;
        auto& processor = product.processor;
        auto state = processor.parameterTree().copyState();
        for (auto child : state)
            child.setProperty ("value", juce::String (stored), nullptr);
        juce::MemoryBlock chunk;
        processor.copyXmlToBinary (*state.createXml(), chunk);
        processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));

        auto preset = state.createXml();
        processor.loadUserPresetState (*preset, "Extreme");

        for (auto* parameter : processor.getParameters())
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f)
                << stored << " " << parameter->getName (32);

        processor.prepareToPlay (rate, block);
        auto audio = sine (0.5f, 440.0);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), 2, 0, block);
        processor.processBlock (first, midi);
        EXPECT_TRUE (allFinite (first)) << stored;
    }
}

// A MIDI glide toward a controller's value from a parameter a host left at
// NaN lands on the value and ends, instead of writing NaN for ever.
TEST (PoisonedStore, GlideFromAValueThatIsNotANumberEnds)
{
    WatchedProduct product;
    auto& learn = product.processor.midiLearn();
    learn.armFor ("threshold");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 10), 0);
    learn.processMidi (midi);
    learn.timerCallback();

    auto& threshold = *product.processor.parameterTree().getParameter ("threshold");
    threshold.setValueNotifyingHost (nan);
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 100), 0);
    learn.processMidi (midi);
    for (int tick = 0; tick < 60 && (tick == 0 || learn.activeGlides() > 0); ++tick)
        learn.timerCallback();

    EXPECT_EQ (learn.activeGlides(), 0);
    EXPECT_NEAR (threshold.getValue(), 100.0f / 127.0f, 1e-6f);
}

// The rate and block size change while parameters ramp and a burst arrives:
// the unit starts afresh at the new rate, finite throughout.
TEST (PoisonedStore, RateChangeMidRampStaysFinite)
{
    Rig rig (compressing);
    auto main = sine (0.5f, 440.0);
    fillBad (main, inf);
    const auto out = rig.play (main, main, [] (Rig& r, int frame)
    {
        if (frame == badBlock - block)
            r.set ({ { "threshold", 0.0f }, { "gain", 1.0f }, { "mix", 0.3f } });
        if (frame == badBlock)
            r.processor.prepareToPlay (96000.0, 4096);
    });
    EXPECT_TRUE (allFinite (out));
}

// A unit that blows up while its level is at the top: whatever it makes of
// its input then is not a number.
class BlownPort : public quillmoor::testing::DelayPort
{
public:
    void apply (const float* values) override
    {
        DelayPort::apply (values);
        blown = values[0] > 0.95f;
    }

    void process (float* left, float* right, int n) override
    {
        DelayPort::process (left, right, n);
        if (blown)
            std::fill_n (left, n, nan);
    }

private:
    bool blown = false;
};

// Should a unit ever produce something that is not a number, the host hears
// silence for that block and the unit starts afresh.
TEST (PoisonedStore, AUnitThatBlowsUpIsSilencedAndRestarted)
{
    auto unit = quillmoor::testing::delayUnit (0);
    BlownPort* port = nullptr;
    unit.makePort = [&port]
    {
        auto made = std::make_unique<BlownPort>();
        port = made.get();
        return made;
    };
    hw::Processor processor (unit);
    processor.prepareToPlay (rate, block);
    auto& level = *processor.parameterTree().getParameter ("level");

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, block);
    const auto playOnes = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.5f, block);
        processor.processBlock (audio, midi);
    };

    level.setValueNotifyingHost (1.0f);
    const int stopsBefore = port->stopCount;
    playOnes();
    EXPECT_EQ (audio.getMagnitude (0, 0, block), 0.0f);
    EXPECT_EQ (audio.getMagnitude (1, 0, block), 0.0f);
    EXPECT_GT (port->stopCount, stopsBefore);

    level.setValueNotifyingHost (0.5f);
    playOnes();
    EXPECT_EQ (audio.getSample (0, block - 1), 0.5f);
    EXPECT_EQ (audio.getSample (1, block - 1), 0.5f);
}

} // namespace
