// The compressor engine's frame: oversampling filter design and latency, the
// In crossfade, the smoothing period and segments, parameter banks, host reset
// and allocation-free processing.

#include "BrevitorEngine.h"
#include "BrevitorOutputStage.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

using qx::BrevitorEngine;

namespace
{
using Channels = std::vector<std::vector<float>>;

constexpr double pi = 3.14159265358979323846;
constexpr int latency = BrevitorEngine::latency;

Channels noise (int channels, int frames, uint32_t seed = 12345u)
{
    Channels signal (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (frames)));
    for (auto& channel : signal)
        for (auto& s : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
        }
    return signal;
}

Channels silence (int channels, int frames)
{
    return Channels (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (frames), 0.0f));
}

// An engine fed from a recorded input into a separate output, block by block.
struct Rig
{
    explicit Rig (Channels signal)
        : input (std::move (signal)), output (silence (static_cast<int> (input.size()), static_cast<int> (input[0].size())))
    {
    }

    void prepare (double rate, int maxBlock)
    {
        engine.prepare (rate, maxBlock, static_cast<int> (input.size()));
    }

    void process (int frames)
    {
        const float* in[BrevitorEngine::maxChannels] = {};
        float* out[BrevitorEngine::maxChannels] = {};
        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            in[ch] = input[ch].data() + position;
            out[ch] = output[ch].data() + position;
        }
        engine.process (in, out, frames, nullptr);
        position += frames;
    }

    void processBlocks (int count, int blockSize)
    {
        for (int i = 0; i < count; ++i)
            process (blockSize);
    }

    float dry (size_t ch, int frame) const
    {
        return frame < latency ? 0.0f : input[ch][static_cast<size_t> (frame - latency)];
    }

    float out (size_t ch, int frame) const { return output[ch][static_cast<size_t> (frame)]; }

    // True when every frame in [from, to) is the input delayed by the latency, bit for bit.
    bool isDelayedDry (int from, int to) const
    {
        for (size_t ch = 0; ch < input.size(); ++ch)
            for (int t = from; t < to; ++t)
                if (out (ch, t) != dry (ch, t))
                    return false;
        return true;
    }

    float crossfade() const { return engine.smoothed (BrevitorEngine::crossfade).value; }

    BrevitorEngine engine;
    Channels input;
    Channels output;
    int position = 0;
};

// Magnitude response of an FIR at a frequency in radians per sample.
double magnitude (const std::vector<float>& taps, double radians)
{
    std::complex<double> sum;
    for (size_t i = 0; i < taps.size(); ++i)
        sum += static_cast<double> (taps[i]) * std::polar (1.0, -radians * static_cast<double> (i));
    return std::abs (sum);
}

// At 48 kHz with 128-frame blocks one smoothing period is 19 blocks.
constexpr int block48 = 128;
constexpr int period48 = 2432;
constexpr int blocksPerPeriod = period48 / block48;

// A ramp adds a float increment once per frame; over one period the sum drifts
// from the exact line by a few 1e-5 until the next segment starts at its end.
constexpr float rampRounding = 1e-4f;
} // namespace

//==============================================================================
TEST (OversamplingDesign, KaiserBetaFollowsTheAttenuationLaw)
{
    struct Case { double attenuationDb, beta; };
    const Case cases[] = {
        { 72.0, 6.97566 },              // the engine's filters
        { 50.0, 4.55126 },              // 0.1102 (A - 8.7) from 50 dB up
        { 30.0, 2.1166248611409806 },   // 0.5842 (A - 21)^0.4 + 0.07886 (A - 21)
        { 20.0, 0.0 },                  // a plain rectangular window below 21 dB
    };

    for (const auto& c : cases)
        EXPECT_NEAR (qx::kaiserBeta (c.attenuationDb), c.beta, 1e-9) << c.attenuationDb << " dB";
}

TEST (OversamplingDesign, DecimatorKeepsTheAudibleBandAndRejects70DbBeyondItsStopband)
{
    // Passband and stopband edges in base-rate hertz: the passband reaches
    // 20 kHz where the rate allows; the stopband starts at f - 20 kHz or at the
    // base Nyquist frequency, whichever the design can reach. At factor 1 the
    // filters change no rate, so nothing can alias and only the passband counts.
    struct Case { double rate; int factor; double passEdgeHz, stopEdgeHz; };
    const Case cases[] = {
        { 44100.0, 4, 17951.0, 24100.0 },
        { 48000.0, 4, 20000.0, 26692.0 },
        { 96000.0, 2, 20000.0, 48000.0 },
        { 192000.0, 1, 20000.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        BrevitorEngine engine;
        engine.prepare (c.rate, 128, 2);
        ASSERT_EQ (engine.oversamplingFactor(), c.factor);

        const auto& taps = engine.decimatorTaps();
        ASSERT_EQ (taps.size(), static_cast<size_t> (32 * c.factor + 1));
        for (size_t i = 0; i < taps.size(); ++i)
            ASSERT_EQ (taps[i], taps[taps.size() - 1 - i]) << "linear phase needs symmetric taps";

        const double radiansPerHz = 2.0 * pi / (c.rate * c.factor);
        double worstPassband = 0.0;
        for (double hz = 0.0; hz <= c.passEdgeHz; hz += 50.0)
            worstPassband = std::max (worstPassband, std::abs (magnitude (taps, hz * radiansPerHz) - 1.0));
        EXPECT_LT (worstPassband, 1e-3) << c.rate;

        if (c.factor == 1)
            continue;

        double worstStopbandDb = -400.0;
        for (double hz = c.stopEdgeHz; hz <= 0.5 * c.rate * c.factor; hz += 25.0)
            worstStopbandDb = std::max (worstStopbandDb, 20.0 * std::log10 (magnitude (taps, hz * radiansPerHz)));
        EXPECT_LE (worstStopbandDb, -70.0) << c.rate;
    }
}

TEST (OversamplingDesign, UpsamplerPhasesInterleaveTheSameLowPassWithGain)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        BrevitorEngine engine;
        engine.prepare (rate, 64, 2);
        const int factor = engine.oversamplingFactor();
        const int perPhase = BrevitorEngine::upsamplerTapsPerPhase;
        const auto& up = engine.upsamplerTaps();
        const auto& down = engine.decimatorTaps();
        ASSERT_EQ (up.size(), static_cast<size_t> (factor * perPhase));

        for (int phase = 0; phase < factor; ++phase)
        {
            double phaseSum = 0.0;
            for (int k = 0; k < perPhase; ++k)
            {
                const int i = k * factor - (factor - 1 - phase);
                const float expected = i >= 0 && i < static_cast<int> (down.size()) ? down[static_cast<size_t> (i)] * static_cast<float> (factor) : 0.0f;
                const float tap = up[static_cast<size_t> (phase * perPhase + k)];
                EXPECT_EQ (tap, expected) << rate << " phase " << phase << " tap " << k;
                phaseSum += tap;
            }
            // Every phase passes DC alike, or a constant input would come out rippled.
            EXPECT_NEAR (phaseSum, 1.0, 1e-3) << rate << " phase " << phase;
        }
    }
}

//==============================================================================
TEST (EngineLatency, ImpulsePeaksAt32FramesAndTonesLineUpWithTheDryPath)
{
    // Every oversampling choice, Off, x2 and x4, as far as each rate allows it.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    for (const auto& [choice, factor] : { std::pair { 0.0, 1 }, { 0.5, 2 }, { 1.0, 4 } })
    {
        Channels impulse = silence (2, 512);
        impulse[0][0] = 1.0f;
        impulse[1][0] = -0.5f;

        Rig rig (impulse);
        rig.engine.setParam (BrevitorEngine::oversamplingSlot, choice);
        rig.prepare (rate, 64);
        ASSERT_FALSE (rig.engine.isFullyOut());
        EXPECT_EQ (rig.engine.oversamplingFactor(), std::min (factor, rig.engine.rateFactor())) << rate << " choice " << choice;
        rig.processBlocks (8, 64);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto& y = rig.output[ch];
            const auto peak = std::max_element (y.begin(), y.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (peak - y.begin(), latency) << rate << " choice " << choice << " channel " << ch;
        }

        // A quiet 1 kHz tone through the whole oversampled chain matches the
        // dry tone delayed by 32 frames, once that has passed the input pole
        // and the saturator's small-signal gain and rest offset, so all phases
        // line up. What remains is the oversampling filters' passband ripple.
        constexpr float amplitude = 0.01f;
        Channels tone = silence (1, 4096);
        for (size_t t = 0; t < tone[0].size(); ++t)
            tone[0][t] = amplitude * static_cast<float> (std::sin (2.0 * pi * 1000.0 * static_cast<double> (t) / rate));

        Rig toneRig (tone);
        toneRig.engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
        toneRig.engine.setParam (BrevitorEngine::oversamplingSlot, choice);
        toneRig.prepare (rate, 256);
        toneRig.processBlocks (16, 256);

        const float drive = toneRig.engine.smoothed (BrevitorEngine::drive).value;
        const float offset = toneRig.engine.smoothed (BrevitorEngine::satOffset).value;
        const float rest = qx::outputstage::saturator (0.0f, drive, offset);
        const float slope = (qx::outputstage::saturator (1e-3f, drive, offset) - qx::outputstage::saturator (-1e-3f, drive, offset)) / 2e-3f;

        float state = 0.0f;
        float worst = 0.0f;
        for (int t = 0; t < 4096; ++t)
        {
            const float expected = toneRig.engine.inputLowPassFilter().process (toneRig.dry (0, t), state) * slope + rest;
            if (t >= 256)
                worst = std::max (worst, std::abs (toneRig.out (0, t) - expected));
        }
        EXPECT_LT (worst, 2e-3f * amplitude) << rate << " choice " << choice;
    }
}

//==============================================================================
TEST (InSwitch, OffFromTheStartPassesTheInputDelayedBitForBit)
{
    Rig rig (noise (2, 3000));
    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    rig.prepare (48000.0, 512);

    for (int n : { 512, 1, 333, 512, 100, 7, 512, 512, 511 })
        rig.process (n);

    EXPECT_TRUE (rig.engine.isFullyOut());
    EXPECT_TRUE (rig.isDelayedDry (0, rig.position));
    EXPECT_EQ (qx::gainReductionDb (rig.engine), 0.0f);
}

TEST (InSwitch, FadesInAndOutOverOnePeriodThenStopsTheWetPath)
{
    Rig rig (noise (2, 8 * period48));
    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    rig.prepare (48000.0, block48);
    ASSERT_EQ (rig.engine.smoothingPeriod(), period48);

    rig.processBlocks (blocksPerPeriod, block48);
    ASSERT_TRUE (rig.engine.isFullyOut());

    // Switched on at a segment boundary, the fade takes exactly one period.
    rig.engine.setParam (BrevitorEngine::inSlot, 1.0);
    for (int j = 1; j <= blocksPerPeriod; ++j)
    {
        rig.process (block48);
        EXPECT_NEAR (rig.crossfade(), static_cast<float> (j) / blocksPerPeriod, rampRounding) << "fade-in block " << j;
        EXPECT_FALSE (rig.engine.isFullyOut());
    }
    EXPECT_FALSE (rig.isDelayedDry (period48, rig.position)) << "the wet path was heard";

    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    for (int j = 1; j <= blocksPerPeriod; ++j)
    {
        rig.process (block48);
        EXPECT_NEAR (rig.crossfade(), 1.0f - static_cast<float> (j) / blocksPerPeriod, rampRounding) << "fade-out block " << j;
    }

    // The next segment settles at exactly 0 and the wet path stops.
    rig.process (block48);
    EXPECT_EQ (rig.crossfade(), 0.0f);
    EXPECT_TRUE (rig.engine.isFullyOut());

    const int outFrom = rig.position;
    rig.processBlocks (2 * blocksPerPeriod, block48);
    EXPECT_TRUE (rig.isDelayedDry (outFrom - block48, rig.position));
}

TEST (InSwitch, NewTargetWaitsForTheNextSegmentBoundary)
{
    Rig rig (noise (1, 4 * period48));
    rig.prepare (48000.0, block48);
    rig.processBlocks (5, block48);

    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    EXPECT_EQ (rig.engine.smoothed (BrevitorEngine::crossfade).target, 0.0f);

    for (int j = 5; j < blocksPerPeriod; ++j)
    {
        rig.process (block48);
        EXPECT_EQ (rig.crossfade(), 1.0f) << "block " << j << " is still in the running segment";
    }

    rig.process (block48);
    EXPECT_NEAR (rig.crossfade(), 1.0f - 1.0f / blocksPerPeriod, rampRounding);
}

TEST (InSwitch, WetPathReturnsFromSilenceNotFromStaleMemory)
{
    // Loud noise for three periods, silence after: In goes off after the
    // first period and comes back after the third, when the input is silent.
    Channels signal = noise (2, 6 * period48);
    for (auto& channel : signal)
        std::fill (channel.begin() + 3 * period48 - 4 * block48, channel.end(), 0.0f);

    Rig rig (signal);
    rig.engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
    rig.prepare (48000.0, block48);

    rig.processBlocks (blocksPerPeriod, block48);
    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    rig.processBlocks (2 * blocksPerPeriod, block48);
    ASSERT_TRUE (rig.engine.isFullyOut());

    rig.engine.setParam (BrevitorEngine::inSlot, 1.0);
    const int returnFrom = rig.position;
    rig.processBlocks (2 * blocksPerPeriod, block48);

    float loudest = 0.0f;
    for (size_t ch = 0; ch < 2; ++ch)
        for (int t = returnFrom; t < rig.position; ++t)
            loudest = std::max (loudest, std::abs (rig.out (ch, t)));

    // What the filters held when the wet path left would leak out at
    // hundreds of times this level.
    EXPECT_LT (loudest, 1e-4f);
}

TEST (InSwitch, FlickingOffAndOnBeforeTheFadeKeepsTheWetPathRunning)
{
    // In goes off and straight back on within one segment, so the fade-out
    // never starts: the output must stay the undisturbed wet signal.
    const Channels signal = noise (2, 3 * period48);
    Rig steady (signal), flicked (signal);
    for (auto* rig : { &steady, &flicked })
        rig->prepare (48000.0, block48);

    steady.processBlocks (3 * blocksPerPeriod, block48);

    flicked.processBlocks (blocksPerPeriod + 3, block48);
    flicked.engine.setParam (BrevitorEngine::inSlot, 0.0);
    flicked.process (block48);
    flicked.engine.setParam (BrevitorEngine::inSlot, 1.0);
    flicked.processBlocks (2 * blocksPerPeriod - 4, block48);

    for (size_t ch = 0; ch < 2; ++ch)
        for (int t = 0; t < flicked.position; ++t)
            ASSERT_EQ (flicked.out (ch, t), steady.out (ch, t)) << "channel " << ch << ", frame " << t;
}

TEST (InSwitch, HoldKeepsTheWetPathOutWhileSet)
{
    BrevitorEngine engine;
    engine.prepare (48000.0, 128, 2);
    const auto target = [&engine] { return engine.smoothed (BrevitorEngine::crossfade).target; };

    EXPECT_EQ (target(), 1.0f);
    engine.setParam (BrevitorEngine::holdSlot, 1.0);
    EXPECT_EQ (target(), 0.0f);
    engine.setParam (BrevitorEngine::holdSlot, 0.49);
    EXPECT_EQ (target(), 1.0f);

    engine.setParam (BrevitorEngine::inSlot, 0.0);
    engine.setParam (BrevitorEngine::holdSlot, 1.0);
    engine.setParam (BrevitorEngine::holdSlot, 0.0);
    EXPECT_EQ (target(), 0.0f) << "releasing hold does not override In off";
}

//==============================================================================
TEST (SmoothingPeriod, FollowsTheBlockSizeRule)
{
    struct Case { double rate; int maxBlock; int period; };
    const Case cases[] = {
        { 48000.0, 128, 2432 },     // whole blocks, at least 50 ms
        { 44100.0, 128, 2304 },
        { 48000.0, 1, 2400 },
        { 48000.0, 2400, 2400 },
        { 48000.0, 4096, 4096 },    // 2048 is shorter than 50 ms, so the block itself
        { 48000.0, 6000, 3000 },    // 3000 still long enough, 2000 not
        { 48000.0, 9600, 2400 },    // 4800, 3200, then exactly 2400
        { 48000.0, 4099, 2400 },    // a prime block: 50 ms
        { 20.0, 2, 1 },             // block longer than 50 ms but shorter than 3 frames
        { 20.0, 6, 1 },             // every divisor still long enough: 50 ms
        { 5.0, 64, 64 },            // no whole frame in 50 ms: one block
    };

    for (const auto& c : cases)
    {
        BrevitorEngine engine;
        engine.prepare (c.rate, c.maxBlock, 2);
        EXPECT_EQ (engine.smoothingPeriod(), c.period) << c.rate << " Hz, blocks of " << c.maxBlock;
    }

    BrevitorEngine engine;
    EXPECT_EQ (engine.smoothingPeriod(), 2432) << "as constructed";
}

TEST (Configuration, ChoosesOversamplingByRateAndClampsChannelsAndBlocks)
{
    struct Case { double rate; int factor; };
    for (const auto& c : { Case { 44100.0, 4 }, Case { 49999.0, 4 }, Case { 50000.0, 2 },
                           Case { 99999.0, 2 }, Case { 100000.0, 1 }, Case { 192000.0, 1 } })
    {
        BrevitorEngine engine;
        engine.prepare (c.rate, 128, 2);
        EXPECT_EQ (engine.oversamplingFactor(), c.factor) << c.rate;
    }

    BrevitorEngine engine;
    EXPECT_EQ (engine.channelCount(), 2);
    EXPECT_EQ (engine.maxBlockSize(), 128);
    EXPECT_EQ (engine.oversamplingFactor(), 4);

    engine.prepare (48000.0, 128, 0);
    EXPECT_EQ (engine.channelCount(), 1);
    engine.prepare (48000.0, 128, 12);
    EXPECT_EQ (engine.channelCount(), 8);
    engine.prepare (48000.0, -5, 2);
    EXPECT_EQ (engine.maxBlockSize(), 1);
}

TEST (OversamplingChoice, ChangingItFadesLinearlyFromOneFactorsOutputToTheOthers)
{
    // A loud tone driven into the saturator, where the factors' aliases
    // differ, rendered with one choice throughout, with the other, and
    // changing from the first to the second at a block. The new factor runs
    // unheard until its filters and all-pass hold what they would had it run
    // all along, then fades in linearly over 10 ms, as the host bypass does:
    // no step at any sample. The tilt at its Lo end on the lowest turnover
    // is the all-pass slowest to forget where it started.
    constexpr double rate = 48000.0;
    constexpr int block = 64, blocks = 90, switchFrame = 10 * block;
    const int fadeLength = static_cast<int> (std::lround (0.01 * rate));
    const auto render = [&] (double before, double after, bool tilting)
    {
        Channels tone = silence (2, block * blocks);
        for (size_t t = 0; t < tone[0].size(); ++t)
        {
            const auto x = static_cast<float> (0.7 * std::sin (2.0 * pi * 3000.0 * static_cast<double> (t) / rate));
            tone[0][t] = x;
            tone[1][t] = -x;
        }
        Rig rig (tone);
        for (const auto& [slot, value] : { std::pair { BrevitorEngine::gainSlot, 1.0 },
                                           { BrevitorEngine::eqOnSlot, tilting ? 1.0 : 0.0 }, { BrevitorEngine::eqGainSlot, 0.0 },
                                           { BrevitorEngine::eqFreqSlot, 0.0 }, { BrevitorEngine::oversamplingSlot, before } })
            rig.engine.setParam (slot, value);
        rig.prepare (rate, block);
        rig.processBlocks (switchFrame / block, block);
        rig.engine.setParam (BrevitorEngine::oversamplingSlot, after);
        rig.processBlocks (blocks - switchFrame / block, block);
        EXPECT_EQ (rig.engine.oversamplingFactor(), after < 0.25 ? 1 : (after < 0.75 ? 2 : 4));
        EXPECT_FALSE (rig.engine.isChangingFactor());
        return rig.output[0];
    };

    struct Case { double from, to; bool tilting; };
    for (const auto& c : { Case { 1.0, 0.0, false }, Case { 0.0, 1.0, false }, Case { 1.0, 0.5, true } })
    {
        const auto before = render (c.from, c.from, c.tilting);
        const auto settled = render (c.to, c.to, c.tilting);
        const auto out = render (c.from, c.to, c.tilting);

        const auto fadeStart = static_cast<int> (std::mismatch (out.begin(), out.end(), before.begin()).first - out.begin());
        ASSERT_GE (fadeStart, switchFrame) << c.from << " to " << c.to;
        ASSERT_LT (fadeStart + fadeLength, static_cast<int> (out.size())) << c.from << " to " << c.to;

        float largestGap = 0.0f;
        for (int i = fadeStart; i < static_cast<int> (out.size()); ++i)
        {
            const auto at = static_cast<size_t> (i);
            const float share = static_cast<float> (std::min (i - fadeStart + 1, fadeLength)) / static_cast<float> (fadeLength);
            ASSERT_NEAR (out[at], before[at] + share * (settled[at] - before[at]), 2e-6f) << c.from << " to " << c.to << " at " << i;
            if (i < fadeStart + fadeLength)
                largestGap = std::max (largestGap, std::abs (settled[at] - before[at]));
        }
        EXPECT_GT (largestGap, 1e-4f) << "the factors differ, so an unfaded change would step";
    }
}

TEST (OversamplingChoice, ControlsMovedWhileTheFactorChangesArriveAsTheyWould)
{
    // Gain and EQ moved while the new factor runs in: once the change is done
    // their values head for the same targets as on an engine that never changed.
    const auto settled = [] (bool change)
    {
        BrevitorEngine engine;
        engine.setParam (BrevitorEngine::eqOnSlot, 1.0);
        engine.prepare (48000.0, 64, 2);
        auto signal = noise (2, 64);
        const float* in[] = { signal[0].data(), signal[1].data() };
        float* out[] = { signal[0].data(), signal[1].data() };
        if (change)
        {
            engine.setParam (BrevitorEngine::oversamplingSlot, 0.5);
            engine.process (in, out, 64, nullptr);
            EXPECT_TRUE (engine.isChangingFactor());
        }
        engine.setParam (BrevitorEngine::gainSlot, 1.0);
        engine.setParam (BrevitorEngine::eqGainSlot, 0.0);
        for (int block = 0; block < 200; ++block)
            engine.process (in, out, 64, nullptr);
        EXPECT_FALSE (engine.isChangingFactor());
        return std::pair { engine.smoothed (BrevitorEngine::drive), engine.smoothed (BrevitorEngine::tilt) };
    };
    const auto [drive, tilt] = settled (true);
    const auto [driveUnchanged, tiltUnchanged] = settled (false);
    EXPECT_EQ (drive.target, driveUnchanged.target);
    EXPECT_EQ (drive.value, drive.target);
    EXPECT_EQ (tilt.target, tiltUnchanged.target);
    EXPECT_EQ (tilt.value, tilt.target);
}

TEST (Configuration, PrepareStartsAfreshWhateverRanBefore)
{
    const auto signal = noise (2, 20 * block48);
    Rig fresh (signal), reused (signal);
    for (auto* rig : { &fresh, &reused })
    {
        rig->engine.setParam (BrevitorEngine::gainSlot, 0.7);
        rig->engine.setParam (BrevitorEngine::eqOnSlot, 1.0);
    }

    // Eight channels at 192 kHz in long blocks, the wet path busy, then stereo at 48 kHz.
    auto wide = noise (8, 3000, 7u);
    float* io[BrevitorEngine::maxChannels];
    for (size_t ch = 0; ch < wide.size(); ++ch)
        io[ch] = wide[ch].data();
    reused.engine.prepare (192000.0, 1000, 8);
    reused.engine.process (io, io, 3000, nullptr);
    reused.prepare (48000.0, block48);

    fresh.prepare (48000.0, block48);
    fresh.processBlocks (20, block48);
    reused.processBlocks (20, block48);
    EXPECT_EQ (reused.output, fresh.output);
}

//==============================================================================
TEST (ParameterBanks, LawsReadTheSelectedBankAndDefaultsForUnsetSlots)
{
    BrevitorEngine engine;
    engine.prepare (48000.0, 128, 2);
    const auto target = [&engine] { return engine.smoothed (BrevitorEngine::crossfade).target; };

    engine.setParam (BrevitorEngine::inSlot, 0.0);
    EXPECT_EQ (target(), 0.0f) << "bank 0: In off";

    engine.setParam (BrevitorEngine::bankSlot, 2.0 / 3.0);
    ASSERT_EQ (engine.parameterBank(), 2);
    EXPECT_EQ (target(), 1.0f) << "bank 2 never set In, so its default (on) applies";

    engine.setParam (BrevitorEngine::inSlot, 0.0);
    EXPECT_EQ (target(), 0.0f) << "bank 2: In off";
    engine.setParam (BrevitorEngine::inSlot, 1.0);
    EXPECT_EQ (target(), 1.0f) << "bank 2: In on";

    engine.setParam (BrevitorEngine::bankSlot, 0.0);
    EXPECT_EQ (target(), 0.0f) << "bank 0 kept its own value";
    engine.setParam (BrevitorEngine::bankSlot, 0.7);
    EXPECT_EQ (target(), 1.0f) << "and bank 2 its own";
}

TEST (ParameterBanks, SlotSeventeenRoundsToTheNearestBank)
{
    struct Case { double value; int bank; };
    const Case cases[] = {
        { 0.0, 0 }, { 0.16, 0 }, { 0.17, 1 }, { 1.0 / 3.0, 1 }, { 0.5, 2 },
        { 0.83, 2 }, { 0.84, 3 }, { 1.0, 3 }, { 7.0, 3 }, { -2.0, 0 },
    };

    BrevitorEngine engine;
    for (const auto& c : cases)
    {
        engine.setParam (BrevitorEngine::bankSlot, c.value);
        EXPECT_EQ (engine.parameterBank(), c.bank) << c.value;
    }

    engine.setParam (BrevitorEngine::numSlots, 0.0);
    engine.setParam (-1, 0.0);
    EXPECT_EQ (engine.parameterBank(), 0) << "out-of-range slots are ignored";
}

TEST (MixSlot, HoldsTheShareBetweenDryAndWetAndReadsWhatItCannotAsWet)
{
    BrevitorEngine engine;
    engine.prepare (48000.0, 128, 2);
    const auto share = [&engine] { return engine.smoothed (BrevitorEngine::wetShare).target; };
    EXPECT_EQ (share(), 1.0f) << "fully wet until set";

    struct Case { double value; float share; };
    const Case cases[] = { { 0.0, 0.0f }, { 0.3, 0.3f }, { 1.0, 1.0f }, { 1.7, 1.0f }, { -0.2, 0.0f }, { std::nan (""), 1.0f } };
    for (const auto& c : cases)
    {
        engine.setParam (BrevitorEngine::mixSlot, c.value);
        EXPECT_EQ (share(), c.share) << c.value;
    }

    engine.setParam (BrevitorEngine::mixSlot, 0.25);
    engine.setParam (BrevitorEngine::bankSlot, 1.0);
    EXPECT_EQ (share(), 1.0f) << "a bank that never set the Mix is fully wet";
}

//==============================================================================
TEST (HostReset, SettlesEveryRampAndReturnsToSilence)
{
    Channels signal = noise (2, 8 * period48);
    const int silentFrom = blocksPerPeriod * block48 + 5 * block48;
    for (auto& channel : signal)
        std::fill (channel.begin() + silentFrom, channel.end(), 0.0f);

    Rig rig (signal);
    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    rig.engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
    rig.prepare (48000.0, block48);

    rig.processBlocks (blocksPerPeriod, block48);
    rig.engine.setParam (BrevitorEngine::inSlot, 1.0);
    rig.processBlocks (5, block48);
    ASSERT_GT (rig.crossfade(), 0.2f);
    ASSERT_LT (rig.crossfade(), 0.3f);

    rig.engine.hostReset();

    const auto isSettled = [&rig] {
        for (int i = 0; i < BrevitorEngine::numSmoothed; ++i)
        {
            const auto& r = rig.engine.smoothed (static_cast<BrevitorEngine::Smoothed> (i));
            if (r.value != r.target || r.end != r.target || r.step != 0.0f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE (isSettled());
    EXPECT_EQ (rig.crossfade(), 1.0f);

    // Across several segment boundaries nothing moves, and the dry ring and
    // the wet path's filters hold nothing of the noise that came before.
    const int resetAt = rig.position;
    rig.processBlocks (3 * blocksPerPeriod, block48);
    EXPECT_TRUE (isSettled());

    float loudest = 0.0f;
    for (size_t ch = 0; ch < 2; ++ch)
        for (int t = resetAt; t < rig.position; ++t)
            loudest = std::max (loudest, std::abs (rig.out (ch, t)));
    EXPECT_LT (loudest, 1e-4f);
}

//==============================================================================
TEST (SubBlocks, RampsStayBetweenTheirTargetsWhenBlocksDoNotFitThePeriod)
{
    // 4099-frame blocks (a prime) give a 2400-frame period that neither
    // divides nor is divided by the block. A Nyquist-rate tone reaches the
    // wet path scaled by a constant G and lifted by the output stage's rest
    // offset c, so the output's departure from the dry tone,
    // k ((G - 1) dry + c), shows the crossfade k at every frame.
    constexpr int blockSize = 4099;
    constexpr int blocks = 10;
    Channels tone = silence (1, blocks * blockSize);
    for (size_t t = 0; t < tone[0].size(); ++t)
        tone[0][t] = t % 2 == 0 ? 0.25f : -0.25f;

    Rig rig (tone);
    rig.engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
    rig.prepare (48000.0, blockSize);
    ASSERT_EQ (rig.engine.smoothingPeriod(), 2400);

    rig.processBlocks (2, blockSize);
    const auto out = [&rig] (int t) { return static_cast<double> (rig.out (0, t)); };
    const auto dry = [&rig] (int t) { return static_cast<double> (rig.dry (0, t)); };
    const int last = 2 * blockSize - 1;
    const double g = (out (last) - out (last - 1)) / (dry (last) - dry (last - 1));
    const double c = out (last) - g * dry (last);
    for (int t = 4 * latency; t < 2 * blockSize; ++t)
        ASSERT_NEAR (out (t), g * dry (t) + c, 1e-6) << "the wet path is this tone scaled and offset";
    ASSERT_LT (g, 0.9) << "the tone must tell wet from dry";

    rig.engine.setParam (BrevitorEngine::inSlot, 0.0);
    rig.processBlocks (3, blockSize);
    ASSERT_TRUE (rig.engine.isFullyOut());

    rig.engine.setParam (BrevitorEngine::inSlot, 1.0);
    const int returnAt = rig.position;
    rig.processBlocks (blocks - 5, blockSize);

    // The wet filters restart from silence on return; skip their first
    // 64 frames, where the tone is still building up in them.
    int restart = returnAt;
    while (restart < rig.position && rig.out (0, restart) == rig.dry (0, restart))
        ++restart;

    double lowest = 1.0;
    double highest = 0.0;
    for (int t = 2 * blockSize; t < rig.position; ++t)
    {
        if (t >= restart && t < restart + 2 * latency)
            continue;
        const double k = (out (t) - dry (t)) / ((g - 1.0) * dry (t) + c);
        lowest = std::min (lowest, k);
        highest = std::max (highest, k);
        ASSERT_GE (k, -1e-4) << "frame " << t;
        ASSERT_LE (k, 1.0 + 1e-4) << "frame " << t;
    }
    EXPECT_LT (lowest, 1e-4) << "faded fully out";
    EXPECT_GT (highest, 1.0 - 1e-4) << "faded fully back in";
    EXPECT_EQ (rig.crossfade(), 1.0f);
}

//==============================================================================
TEST (Realtime, ProcessingAndParameterChangesNeverAllocateAfterPrepare)
{
    QUILLMOOR_REQUIRE_REALTIME_GUARD();
    // The largest work memory is eight channels at a factor of 4.
    struct Case { double rate; int maxBlock; int channels; };
    for (const auto& c : { Case { 44100.0, 512, 8 }, Case { 96000.0, 4099, 2 }, Case { 192000.0, 1, 1 } })
    {
        constexpr int rounds = 40;
        Rig rig (noise (c.channels, (rounds + 1) * c.maxBlock));
        rig.prepare (c.rate, c.maxBlock);

        const Channels sideChain = noise (c.channels, c.maxBlock, 99u);
        const float* sideChainPointers[BrevitorEngine::maxChannels] = {};
        float* out[BrevitorEngine::maxChannels] = {};
        for (size_t ch = 0; ch < sideChain.size(); ++ch)
        {
            sideChainPointers[ch] = sideChain[ch].data();
            out[ch] = rig.output[ch].data();
        }
        // The caller runs without flush-to-zero (MXCSR FTZ 0x8000, DAZ 0x0040).
        const auto callerMode = _mm_getcsr() & ~0x8040u;
        _mm_setcsr (callerMode);

        quillmoor::testing::RealtimeViolations violations;
        {
            const quillmoor::testing::RealtimeGuard guard;
            for (int i = 0; i < rounds; ++i)
            {
                for (int slot = 0; slot < BrevitorEngine::numSlots; ++slot)
                    rig.engine.setParam (slot, (i + slot) % 3 == 0 ? 0.0 : 1.0);

                rig.process (std::max (1, c.maxBlock - (i * 37) % c.maxBlock));
                rig.engine.process (sideChainPointers, out, c.maxBlock, sideChainPointers);
                qx::gainReductionDb (rig.engine);
            }
            rig.engine.hostReset();
            rig.process (c.maxBlock);
            violations = guard.violations();
        }

        EXPECT_TRUE (violations.none()) << c.rate << ": " << violations.describe();
        EXPECT_EQ (_mm_getcsr(), callerMode) << "the caller's floating-point mode comes back";
    }
}

//==============================================================================
TEST (Silence, RestingWetPathGivesWhatTheFullPathGivesAndResumesWithoutAStep)
{
    // Loud noise, a second of digital silence, loud noise again. The oracle
    // hears the same but for 1e-30 in every silent sample, far below anything
    // the unit can show, which keeps its wet path computing throughout. Blocks
    // of 32 are the shortest that can show the filters at rest.
    struct Setting
    {
        const char* name;
        std::vector<std::pair<int, double>> slots;
    };
    const Setting settings[] = {
        { "defaults", {} },
        { "compressing, tilt at its low end, Anti Log", { { BrevitorEngine::thresholdSlot, 8.0 / 11.0 }, { BrevitorEngine::ratioSlot, 6.0 / 11.0 },
                                                          { BrevitorEngine::eqOnSlot, 1.0 }, { BrevitorEngine::eqGainSlot, 0.0 },
                                                          { BrevitorEngine::eqFreqSlot, 0.0 }, { BrevitorEngine::antiLogSlot, 1.0 },
                                                          { BrevitorEngine::gainSlot, 1.0 } } },
    };

    for (const auto& setting : settings)
        for (double rate : { 44100.0, 96000.0, 192000.0 })
            for (int blockSize : { 32, 128 })
            {
                const int second = static_cast<int> (rate);
                auto signal = noise (2, 3 * second);
                for (auto& channel : signal)
                    std::fill (channel.begin() + second, channel.begin() + 2 * second, 0.0f);
                auto whisper = signal;
                for (auto& channel : whisper)
                    std::fill (channel.begin() + second, channel.begin() + 2 * second, 1e-30f);

                Rig resting (signal), computing (whisper);
                bool rested = false;
                float largest = 0.0f;
                for (auto* rig : { &resting, &computing })
                {
                    rig->prepare (rate, blockSize);
                    for (const auto& [slot, value] : setting.slots)
                        rig->engine.setParam (slot, value);
                }
                for (int done = 0; done + blockSize <= 3 * second; done += blockSize)
                {
                    resting.process (blockSize);
                    computing.process (blockSize);
                    rested = rested || resting.engine.isResting();
                    ASSERT_EQ (qx::gainReductionDb (resting.engine), qx::gainReductionDb (computing.engine));
                    for (size_t ch = 0; ch < 2; ++ch)
                        for (int t = done; t < done + blockSize; ++t)
                            largest = std::max (largest, std::abs (resting.out (ch, t) - computing.out (ch, t)));
                }
                EXPECT_TRUE (rested) << setting.name << ", " << rate << " Hz, blocks of " << blockSize;
                EXPECT_FALSE (computing.engine.isResting());
                EXPECT_LE (largest, 1e-6f) << setting.name << ", " << rate << " Hz, blocks of " << blockSize;
            }
}
