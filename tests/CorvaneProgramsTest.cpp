// The factory programs: each loads as one undo step, sets what it names and
// leaves the rest at its default, and on the material it was made for does
// what its name promises: a gain reduction within its stated range and a
// finite output. The test prints what it measured, the figures the README's
// table of programs shows.

#include "Signals.h"
#include "support/WatchedProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
using namespace quillmoor;
using quillmoor::testing::WatchedProduct;

constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double seconds = 8.0;
constexpr double twoPi = 6.283185307179586;

// Scales a buffer so that its peak is at the given level.
void peakAt (juce::AudioBuffer<float>& audio, float dbfs)
{
    const float peak = audio.getMagnitude (0, audio.getNumSamples());
    if (peak > 0.0f)
        audio.applyGain (juce::Decibels::decibelsToGain (dbfs) / peak);
}

// A sung line: a buzzing source gliding between 120 and 200 Hz through two
// formants that move from vowel to vowel, four syllables a second, each
// louder or softer than the last by up to 12 dB. Peaks at -6 dBFS.
juce::AudioBuffer<float> voice()
{
    const int frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> out (2, frames);
    const double vowels[][2] = { { 730, 1090 }, { 270, 2290 }, { 300, 870 }, { 530, 1840 }, { 660, 1720 } };
    juce::Random random (5);
    juce::IIRFilter first, second;
    double phase = 0.0;
    float syllableGain = 1.0f;
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const int syllable = static_cast<int> (t * 4.0);
        if (i % static_cast<int> (rate / 4.0) == 0)
        {
            syllableGain = juce::Decibels::decibelsToGain (-12.0f * random.nextFloat());
            const auto& v = vowels[syllable % 5];
            first.setCoefficients (juce::IIRCoefficients::makeBandPass (rate, v[0], 4.0));
            second.setCoefficients (juce::IIRCoefficients::makeBandPass (rate, v[1], 6.0));
        }
        const double f0 = 160.0 + 40.0 * std::sin (twoPi * 0.3 * t);
        phase = std::fmod (phase + f0 / rate, 1.0);
        const float buzz = static_cast<float> (2.0 * phase - 1.0);
        const double within = t * 4.0 - syllable;
        const float envelope = syllableGain * static_cast<float> (std::pow (std::sin (juce::MathConstants<double>::pi * within), 2.0));
        const float sample = envelope * (first.processSingleSampleRaw (buzz) + 0.5f * second.processSingleSampleRaw (buzz));
        out.setSample (0, i, sample);
        out.setSample (1, i, sample);
    }
    peakAt (out, -6.0f);
    return out;
}

// A bass line: eighth notes at 120 BPM on E, A, B and D, a saw with a sine an
// octave down, plucked (5 ms up, dying away over 0.3 s), each note up to
// 10 dB softer than full. Peaks at -6 dBFS.
juce::AudioBuffer<float> bass()
{
    const int frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> out (2, frames);
    const double notes[] = { 82.41, 110.0, 123.47, 146.83 };
    juce::Random random (7);
    juce::IIRFilter tone;
    tone.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 900.0));
    const int noteFrames = static_cast<int> (rate / 4.0);
    double phase = 0.0;
    float velocity = 1.0f;
    double hz = notes[0];
    for (int i = 0; i < frames; ++i)
    {
        if (i % noteFrames == 0)
        {
            velocity = juce::Decibels::decibelsToGain (-10.0f * random.nextFloat());
            hz = notes[random.nextInt (4)];
        }
        const double since = (i % noteFrames) / rate;
        phase = std::fmod (phase + hz / rate, 2.0);
        const double saw = phase - std::floor (phase) - 0.5;
        const double sub = std::sin (juce::MathConstants<double>::pi * phase);
        const double envelope = std::min (1.0, since / 0.005) * std::exp (-since / 0.3);
        const float sample = velocity * static_cast<float> (envelope) * tone.processSingleSampleRaw (static_cast<float> (saw + 0.8 * sub));
        out.setSample (0, i, sample);
        out.setSample (1, i, sample);
    }
    peakAt (out, -6.0f);
    return out;
}

// Strummed strings: a chord every half second, six plucked strings 15 ms
// apart (each a delay line whose loop averages two samples), every strum up
// to 10 dB softer than full. Peaks at -6 dBFS.
juce::AudioBuffer<float> strings()
{
    const int frames = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> out (2, frames);
    out.clear();
    const double chord[] = { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 };
    juce::Random random (11);
    const int strumFrames = static_cast<int> (rate / 2.0);
    for (int strum = 0; strum * strumFrames < frames; ++strum)
    {
        const float velocity = juce::Decibels::decibelsToGain (-10.0f * random.nextFloat());
        for (int s = 0; s < 6; ++s)
        {
            const int start = strum * strumFrames + s * static_cast<int> (0.015 * rate);
            std::vector<float> loop (static_cast<size_t> (rate / chord[s]));
            for (auto& x : loop)
                x = velocity * (random.nextFloat() * 2.0f - 1.0f);
            for (int i = start, k = 0; i < std::min (frames, start + 2 * strumFrames); ++i, ++k)
            {
                const auto n = loop.size();
                const float now = loop[static_cast<size_t> (k) % n];
                loop[static_cast<size_t> (k) % n] = 0.498f * (now + loop[static_cast<size_t> (k + 1) % n]);
                out.addSample (0, i, now);
                out.addSample (1, i, now);
            }
        }
    }
    peakAt (out, -6.0f);
    return out;
}

juce::AudioBuffer<float> loop()
{
    return host::signals::drumAndBassLoop (rate, seconds);
}

// Music for a voice to duck: the loop 12 dB down.
juce::AudioBuffer<float> quietLoop()
{
    auto music = loop();
    music.applyGain (juce::Decibels::decibelsToGain (-12.0f));
    return music;
}

juce::AudioBuffer<float> none()
{
    return {};
}

struct Material
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> main;
    std::function<juce::AudioBuffer<float>()> key;
};
const Material vocal { "voice", voice, none };
const Material drums { "drum loop", loop, none };
const Material bassLine { "bass line", bass, none };
const Material strummed { "strummed strings", strings, none };
const Material kickOverBass { "bass line, keyed by the drum loop", bass, loop };
const Material voiceOverMusic { "quiet drum loop, keyed by a voice", quietLoop, voice };

// What a program does on its material.
struct Measured
{
    float lightestDb = 0.0f;   // the 10th percentile of the gain reduction readings, from the first second on
    float deepestDb = 0.0f;    // the 90th
    float levelChangeDb = 0.0f;
    bool finite = true;
};

Measured play (const juce::String& program, const Material& material)
{
    WatchedProduct product;
    auto& p = product.processor;
    const auto main = material.main();
    const auto key = material.key();
    if (key.getNumChannels() > 0)
        p.enableAllBuses();
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i) == program)
            p.setCurrentProgram (i);
    p.prepareToPlay (rate, block);

    const int channels = p.getTotalNumInputChannels();
    juce::AudioBuffer<float> work (channels, block);
    juce::MidiBuffer midi;
    std::vector<float> readings;
    Measured result;
    double inSquares = 0.0, outSquares = 0.0;
    for (int frame = 0; frame + block <= main.getNumSamples(); frame += block)
    {
        work.clear();
        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, main, ch, frame, block);
        for (int ch = 2; ch < channels && key.getNumChannels() > 0; ++ch)
            work.copyFrom (ch, 0, key, ch - 2, frame, block);
        p.processBlock (work, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const double x = main.getSample (ch, frame + i), y = work.getSample (ch, i);
                result.finite = result.finite && std::isfinite (y);
                inSquares += x * x;
                outSquares += y * y;
            }
        if (frame >= rate)
            readings.push_back (-product.port->gainReductionDb());
    }
    std::sort (readings.begin(), readings.end());
    result.lightestDb = readings[readings.size() / 10];
    result.deepestDb = readings[readings.size() * 9 / 10];
    result.levelChangeDb = static_cast<float> (10.0 * std::log10 (outSquares / inSquares));
    return result;
}

// Each program, its material and how far it is meant to pull the loud parts
// of it down: the 90th percentile of its gain reduction readings, in dB.
struct Intent
{
    const char* program;
    const Material& material;
    float fromDb, toDb;
};
const Intent intents[] = {
    { "Init", drums, 0.0f, 1.0f },
    { "Vocals / Gentle Leveller", vocal, 2.0f, 7.0f },
    { "Vocals / Upfront", vocal, 6.0f, 14.0f },
    { "Vocals / De-Peak", vocal, 0.5f, 4.0f },
    { "Drums / Bus Glue", drums, 2.0f, 6.0f },
    { "Drums / Room Smash", drums, 15.0f, 30.0f },
    { "Drums / Snare Snap", drums, 5.0f, 12.0f },
    { "Bass / Steady", bassLine, 6.0f, 14.0f },
    { "Bass / Round and Driven", bassLine, 6.0f, 13.0f },
    { "Mix Bus / Glue", drums, 1.0f, 3.0f },
    { "Mix Bus / Peak Control", drums, 0.3f, 3.0f },
    { "Acoustic / Guitar", strummed, 3.0f, 8.0f },
    { "Acoustic / Piano", strummed, 1.5f, 5.0f },
    { "Side Chain / Kick Under Bass", kickOverBass, 8.0f, 20.0f },
    { "Side Chain / Voice Over Music", voiceOverMusic, 8.0f, 18.0f },
    { "Character / Anti Log Pump", drums, 12.0f, 25.0f },
    { "Character / Negative Ratio", drums, 5.0f, 15.0f },
    { "Character / Saturated", drums, 8.0f, 16.0f },
};
} // namespace

TEST (CorvanePrograms, EachHoldsItsGainReductionOnItsMaterial)
{
    WatchedProduct listed;
    ASSERT_EQ (listed.processor.getNumPrograms(), static_cast<int> (std::size (intents)));
    std::printf ("| Program | Material | GR, 10th to 90th percentile | Level change |\n|---|---|---|---|\n");
    for (const auto& intent : intents)
    {
        SCOPED_TRACE (intent.program);
        const auto m = play (intent.program, intent.material);
        std::printf ("| %s | %s | %.1f to %.1f dB | %+.1f dB |\n", intent.program, intent.material.name, m.lightestDb,
                     m.deepestDb, m.levelChangeDb);
        EXPECT_TRUE (m.finite);
        EXPECT_GE (m.deepestDb, intent.fromDb);
        EXPECT_LE (m.deepestDb, intent.toDb);
    }
}

// From settings far from every default, each program sets what it names and
// every other parameter to its default (SC Listen off among them, so no
// program ever plays the key), in one undo step that brings the settings back.
TEST (CorvanePrograms, EachSetsWhatItNamesAndTheRestToDefaultsInOneUndoStep)
{
    juce::MessageManager::getInstance();   // this thread loads programs as the window and hosts do
    hw::Processor p (hwcorvanecomp::makeUnit());
    const auto& unit = p.unitSpec();
    for (int index = 1; index < p.getNumPrograms(); ++index)
    {
        const auto& program = unit.presets[static_cast<size_t> (index)];
        SCOPED_TRACE (program.name);
        EXPECT_TRUE (program.name.contains (" / ")) << "in a group";
        for (const auto& param : unit.params)
        {
            auto* parameter = p.parameterTree().getParameter (param.id);
            parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        }
        const auto before = p.parameterTree().copyState().createXml();
        const auto undoPoints = p.undoHistory().numUndoPoints();

        p.setCurrentProgram (index);
        EXPECT_EQ (p.getProgramName (index), program.name);
        for (const auto& param : unit.params)
        {
            auto* parameter = p.parameterTree().getParameter (param.id);
            float expected = parameter->getDefaultValue();
            for (const auto& [id, value] : program.values)
                if (id == param.id)
                    expected = parameter->convertTo0to1 (value);
            EXPECT_FLOAT_EQ (parameter->getValue(), expected) << param.id;
        }
        EXPECT_EQ (p.parameterTree().getParameter ("scListen")->getValue(), 0.0f);

        EXPECT_EQ (p.undoHistory().numUndoPoints(), undoPoints + 1);
        p.undoHistory().undo();
        EXPECT_TRUE (p.parameterTree().copyState().createXml()->isEquivalentTo (before.get(), false));
    }
}
