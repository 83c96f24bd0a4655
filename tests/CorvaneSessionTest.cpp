// The product through a session as hosts run one: preparing again with a new
// rate and a larger block, and automation of threshold and gain, which must
// ramp within its stated time and sound the same whatever blocks the host sends.

#include "HwCorvaneCompPort.h"
#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"
#include "support/WatchedProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace
{
using quillmoor::hw::Processor;
using quillmoor::testing::WatchedProduct;
using Engine = qx::BrevitorEngine;

// Normalised settings by parameter id.
using Settings = std::map<juce::String, float>;

float dial (float number)
{
    return number / 11.0f;
}

void apply (Processor& p, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        p.parameterTree().getParameter (id)->setValueNotifyingHost (value);
}

juce::AudioBuffer<float> noise (int frames, unsigned seed)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            audio.setSample (ch, i, 0.5f * static_cast<float> (static_cast<int> (seed >> 8) - (1 << 23)) / static_cast<float> (1 << 23));
        }
    return audio;
}

// Plays the audio through the processor in place, in blocks the sizer chooses
// from the frame reached; before each block, the automation may move settings.
void play (Processor& p, juce::AudioBuffer<float>& audio, const std::function<int (int frame)>& blockAt,
           const std::function<void (int frame)>& automation = {})
{
    juce::MidiBuffer midi;
    for (int frame = 0; frame < audio.getNumSamples();)
    {
        if (automation)
            automation (frame);
        const int length = std::min (blockAt (frame), audio.getNumSamples() - frame);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, frame, length);
        p.processBlock (block, midi);
        frame += length;
    }
}

std::function<int (int)> blocksOf (int size)
{
    return [size] (int) { return size; };
}

// The first frame where two renders part by more than the tolerance, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (! (std::abs (a.getSample (ch, i) - b.getSample (ch, i)) <= tolerance))
                return i;
    return -1;
}

const Settings working { { "threshold", dial (8.0f) }, { "ratio", dial (9.0f) }, { "attack", dial (3.0f) },
                         { "release", dial (2.0f) }, { "eqOn", 1.0f }, { "eqGain", dial (8.0f) }, { "gain", dial (3.0f) } };
} // namespace

TEST (CorvaneSession, PreparedAgainAtANewRateAndLargerBlockRendersAsAFreshInstance)
{
    const struct { double rate; int block; double newRate; int newBlock; } cases[] = {
        { 44100.0, 256, 96000.0, 1024 },
        { 96000.0, 64, 44100.0, 2048 },
        { 48000.0, 128, 192000.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.block) + " -> " + juce::String (c.newRate)
                      + " Hz, blocks of " + juce::String (c.newBlock));
        const int frames = static_cast<int> (c.newRate * 0.6);
        const auto input = noise (frames, 7);
        // Midway the threshold moves, so the ramps of the new configuration are heard too.
        const int midway = frames / 2 / c.newBlock * c.newBlock;
        const auto move = [midway] (Processor& p) { return [&p, midway] (int frame) { if (frame == midway) apply (p, { { "threshold", dial (10.0f) } }); }; };

        Processor fresh (hwcorvanecomp::makeUnit());
        apply (fresh, working);
        fresh.prepareToPlay (c.newRate, c.newBlock);
        auto expected = input;
        play (fresh, expected, blocksOf (c.newBlock), move (fresh));

        Processor again (hwcorvanecomp::makeUnit());
        apply (again, working);
        again.prepareToPlay (c.rate, c.block);
        auto before = noise (static_cast<int> (c.rate * 0.3), 11);
        play (again, before, blocksOf (c.block), [&again] (int frame) { apply (again, { { "threshold", dial (static_cast<float> (frame % 11)) } }); });
        apply (again, working);
        again.prepareToPlay (c.newRate, c.newBlock);
        auto rendered = input;
        play (again, rendered, blocksOf (c.newBlock), move (again));

        EXPECT_EQ (firstDifference (rendered, expected, 0.0f), -1) << "the first frame that differs from a fresh instance";
    }
}

namespace
{
constexpr double rate = 48000.0;
constexpr int prepared = 512;

// A recording of one smoothed value after every frame, with the frame of the change.
struct Trace
{
    std::vector<float> values;
    float start = 0.0f, target = 0.0f;
};

// Plays one frame per block and records thresholdLn and drive; at frame
// `change` threshold and gain jump from one end of their dials to the other.
std::pair<Trace, Trace> traceRamps (int change, int frames)
{
    WatchedProduct product;
    auto& p = product.processor;
    apply (p, { { "threshold", dial (2.0f) }, { "gain", 0.0f } });
    p.prepareToPlay (rate, prepared);
    const auto& engine = product.engine();

    Trace threshold, drive;
    auto audio = noise (frames, 3);
    play (p, audio, blocksOf (1), [&] (int frame)
    {
        if (frame == change)
        {
            threshold.start = engine.smoothed (Engine::thresholdLn).value;
            drive.start = engine.smoothed (Engine::drive).value;
            apply (p, { { "threshold", dial (9.0f) }, { "gain", 1.0f } });
        }
        if (frame > 0)
        {
            threshold.values.push_back (engine.smoothed (Engine::thresholdLn).value);
            drive.values.push_back (engine.smoothed (Engine::drive).value);
        }
    });
    threshold.target = engine.smoothed (Engine::thresholdLn).target;
    drive.target = engine.smoothed (Engine::drive).target;
    return { threshold, drive };
}
} // namespace

TEST (CorvaneAutomation, ThresholdAndGainRampWithinOnePeriodOfAbout50Milliseconds)
{
    WatchedProduct product;
    auto& p = product.processor;
    p.prepareToPlay (rate, prepared);
    const int period = product.engine().smoothingPeriod();
    const int fiftyMs = static_cast<int> (rate * 0.05);
    EXPECT_GE (period, fiftyMs) << "about 50 ms: never shorter";
    EXPECT_LT (period, fiftyMs + prepared) << "about 50 ms: at most one block longer";

    const int change = 3001;   // on no segment boundary
    const auto [threshold, drive] = traceRamps (change, change + 3 * period);
    for (const auto* trace : { &threshold, &drive })
    {
        SCOPED_TRACE (trace == &threshold ? "threshold" : "gain");
        ASSERT_NE (trace->start, trace->target);
        // Each frame's value is a float sum, so it may land a few units in its last place off the line.
        const float rounding = 8.0f * std::numeric_limits<float>::epsilon() * std::max (std::abs (trace->start), std::abs (trace->target));
        const float allowed = std::abs (trace->target - trace->start) / static_cast<float> (period) + rounding;

        // The ramp starts at a segment boundary, no later than one period after the change...
        int first = -1, reached = -1;
        for (int i = 0; i < static_cast<int> (trace->values.size()); ++i)
        {
            const float previous = i == 0 ? trace->start : trace->values[static_cast<size_t> (i - 1)];
            const float now = trace->values[static_cast<size_t> (i)];
            ASSERT_LE (std::abs (now - previous), allowed) << "a step larger than the ramp allows at frame " << i + 1;
            if (first < 0 && now != trace->start)
                first = i + 1;
            if (reached < 0 && std::abs (now - trace->target) <= 1.0e-5f * std::max (1.0f, std::abs (trace->target)))
                reached = i + 1;
        }
        ASSERT_GE (first, change) << "nothing moves before the change";
        EXPECT_LE (first, change + period);
        // ...and reaches the target one period later.
        EXPECT_NEAR (reached - first, period, 1) << "frames from the ramp's start to its target";
        EXPECT_EQ (trace->values.back(), trace->target);
    }
}

TEST (CorvaneAutomation, GainRampIsHeardWithoutAStep)
{
    // A quiet constant through the uncalibrated path (no output coupling) and
    // no noise floor: the output follows the gain alone.
    WatchedProduct product;
    auto& p = product.processor;
    apply (p, { { "gain", 0.0f }, { "noiseFloor", 0.0f } });
    p.prepareToPlay (rate, prepared);
    p.setReference (true);
    const int period = product.engine().smoothingPeriod();

    const int change = 10 * prepared;
    juce::AudioBuffer<float> audio (2, change + 3 * period);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.001f, audio.getNumSamples());
    play (p, audio, blocksOf (prepared), [&p, change] (int frame) { if (frame == change) apply (p, { { "gain", 1.0f } }); });

    const float low = audio.getSample (0, change - 1);
    const float high = audio.getSample (0, audio.getNumSamples() - 1);
    ASSERT_GT (high, 9.0f * low) << "the gain rose by about 20 dB";
    // The ramp's slope, and room for the oversampling filters' ringing at its corners.
    const float allowed = (high - low) / static_cast<float> (period) * 1.5f;
    float largest = 0.0f;
    int settled = change;
    for (int i = change; i < audio.getNumSamples(); ++i)
    {
        largest = std::max (largest, std::abs (audio.getSample (0, i) - audio.getSample (0, i - 1)));
        if (audio.getSample (0, i) != high)
            settled = i + 1;
    }
    EXPECT_LE (largest, allowed) << "the largest step from one sample to the next";
    EXPECT_GE (largest, (high - low) / static_cast<float> (period) * 0.5f) << "and the output does follow the ramp";
    // Picked up at the next segment boundary, reached one period later, then
    // through the oversampling filters' delay.
    EXPECT_LE (settled, change + 2 * period + 2 * Engine::latency) << "the frame from which the output stays at its new level";
}

TEST (CorvaneAutomation, RendersTheSameWhateverBlocksTheHostSends)
{
    // Changes fall on frames where every block size below has a block boundary.
    constexpr int grid = 7 * prepared;
    const std::map<int, Settings> moves {
        { 3 * grid, { { "threshold", dial (9.0f) }, { "gain", dial (7.0f) } } },
        { 8 * grid, { { "threshold", dial (1.0f) } } },
        { 11 * grid, { { "gain", dial (0.0f) }, { "threshold", dial (6.0f) } } },
    };
    const auto render = [&] (const std::function<int (int)>& blockAt)
    {
        Processor p (hwcorvanecomp::makeUnit());
        apply (p, working);
        p.prepareToPlay (rate, prepared);
        auto audio = noise (16 * grid, 5);
        play (p, audio, blockAt, [&] (int frame)
        {
            if (const auto move = moves.find (frame); move != moves.end())
                apply (p, move->second);
        });
        return audio;
    };

    const auto reference = render (blocksOf (prepared));
    juce::Random random (17);
    const std::pair<const char*, std::function<int (int)>> hosts[] = {
        { "1", blocksOf (1) },
        { "7", blocksOf (7) },
        { "64", blocksOf (64) },
        { "varying", [&random] (int frame) { return std::min (1 + random.nextInt (prepared), grid - frame % grid); } },
    };
    for (const auto& [name, blockAt] : hosts)
        EXPECT_EQ (firstDifference (render (blockAt), reference, 1.0e-6f), -1) << "blocks of " << name;
}
