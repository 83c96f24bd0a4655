// The compressor's output stage: the input pole, the saturating gain stage,
// the tilt equaliser, the noise floor, and the inner loops that run them and
// the detector's vector passes on every instruction set.

#include "BrevitorEngine.h"
#include "BrevitorFilters.h"
#include "BrevitorKernels.h"
#include "BrevitorLaws.h"
#include "BrevitorOutputStage.h"
#include "BrevitorDialLaws.h"
#include "HwCorvaneCompParams.h"
#include "HwCorvaneCompPort.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <vector>

using qx::BrevitorEngine;

namespace
{
constexpr double pi = 3.14159265358979323846;

double toDb (double gain) { return 20.0 * std::log10 (gain); }

std::complex<double> firstOrderResponse (const qx::FirstOrderDesign& d, double hz, double rate)
{
    const auto z = std::polar (1.0, -2.0 * pi * hz / rate);
    return ((d.c0 + d.a * d.c1) + d.c1 * z) / (1.0 + d.a * z);
}

// The port at the product's defaults with a few controls moved, in dial numbers.
std::vector<float> portValues (std::initializer_list<std::pair<hwcorvanecomp::ParamIndex, float>> dials)
{
    auto values = quillmoor::hw::normalisedDefaults (hwcorvanecomp::table());
    for (const auto& [index, position] : dials)
        values[static_cast<size_t> (index)] = position / 11.0f;
    return values;
}

using hwcorvanecomp::eqFreqParam;
using hwcorvanecomp::eqGainParam;
using hwcorvanecomp::eqOnParam;
using hwcorvanecomp::eqX10Param;
} // namespace

//==============================================================================
TEST (InputLowPass, MatchesThe33kHzPole)
{
    const auto lp48 = qx::designInputLowPass (48000.0);
    EXPECT_NEAR (lp48.rho, 0.808736, 1e-6);
    EXPECT_NEAR (lp48.K, 1.569046, 1e-6);
    EXPECT_NEAR (std::abs (firstOrderResponse (lp48, 0.0, 48000.0)), 1.0, 1e-12);
    EXPECT_NEAR (std::abs (firstOrderResponse (lp48, 24000.0, 48000.0)), lp48.rho, 1e-12);

    // At 192 kHz the pole sits close to Nyquist and the design holds the
    // -3 dB point at 33 kHz instead.
    const auto lp192 = qx::designInputLowPass (192000.0);
    EXPECT_NEAR (std::abs (firstOrderResponse (lp192, 33000.0, 192000.0)), std::sqrt (0.5), 1e-9);
    EXPECT_NEAR (std::abs (firstOrderResponse (lp192, 0.0, 192000.0)), 1.0, 1e-12);
}

//==============================================================================
TEST (Saturator, LowLevelGainAndRestOffsetFollowTheApproximateReciprocal)
{
    // With an exact reciprocal the stage's small-signal gain would be
    // 1.8715274 * 0.53379613 = 0.99901 and its rest offset -7.9e-6 per unit
    // of drive. The inverse square root reads 0.135 % low at rest, which
    // makes them 0.99764 and about -1.9e-5: that is the unit's sound.
    for (double gainDial : { 0.0, 4.0, 8.0 })
    {
        const double drive = std::pow (10.0, qx::laws::valueAtDial (qx::laws::gainDb, gainDial) / 20.0);
        const auto d = static_cast<float> (drive);
        const auto offset = static_cast<float> (qx::laws::saturatorOffset (drive));
        const float rest = qx::outputstage::saturator (0.0f, d, offset);
        const float slope = (qx::outputstage::saturator (1e-4f, d, offset) - qx::outputstage::saturator (-1e-4f, d, offset)) / 2e-4f;

        if (gainDial == 0.0)
        {
            EXPECT_NEAR (slope, 0.99764, 2e-5);
        }
        EXPECT_NEAR (rest / drive, -1.9e-5, 1e-6) << gainDial;
    }
}

TEST (Saturator, ClipsFlatAtFullDriveAndCompressesGently)
{
    const double drive = std::pow (10.0, 20.0 / 20.0);
    const auto d = static_cast<float> (drive);
    const auto offset = static_cast<float> (qx::laws::saturatorOffset (drive));

    // 0 dBFS at +20 dB drives b to 5.4: the stage sits on its rails.
    EXPECT_EQ (qx::outputstage::saturator (1.0f, d, offset), 1.8715274f - offset);
    EXPECT_EQ (qx::outputstage::saturator (-1.0f, d, offset), -1.8715274f - offset);

    // -20 dBFS is compressed, gently: a few dB below the small-signal gain.
    const float out = qx::outputstage::saturator (0.1f, d, offset) - qx::outputstage::saturator (0.0f, d, offset);
    const double smallSignal = 0.99764 * drive * 0.1;
    EXPECT_LT (out, smallSignal);
    EXPECT_GT (toDb (out / smallSignal), -2.0);

    // Bounded whatever the input.
    for (float x : { 1e30f, -1e30f, 3.0f, -3.0f })
        EXPECT_LE (std::abs (qx::outputstage::saturator (x, d, offset)), 1.8715274f + std::abs (offset)) << x;
}

TEST (Saturator, EngineOutputAtMinus40DbfsShowsTheStagesGainAndOffset)
{
    constexpr int frames = 48000;
    std::vector<float> left (frames), right (frames);
    for (int t = 0; t < frames; ++t)
        left[static_cast<size_t> (t)] = right[static_cast<size_t> (t)] = 0.01f * static_cast<float> (std::sin (2.0 * pi * 500.0 * t / 48000.0));

    BrevitorEngine engine;
    engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
    engine.prepare (48000.0, 480, 2);
    for (int t = 0; t < frames; t += 480)
    {
        float* io[] = { left.data() + t, right.data() + t };
        engine.process (io, io, 480, nullptr);
    }

    // Whole cycles of the output, after the filters have filled.
    double dc = 0.0, power = 0.0;
    for (int t = 4800; t < frames; ++t)
    {
        dc += left[static_cast<size_t> (t)];
        power += static_cast<double> (left[static_cast<size_t> (t)]) * left[static_cast<size_t> (t)];
    }
    const double n = frames - 4800;
    dc /= n;
    const double amplitude = std::sqrt (2.0 * (power / n - dc * dc));

    // The oversampling filters' passband ripple allows 5e-4 either way.
    EXPECT_NEAR (amplitude / 0.01, 0.99764, 5e-4);
    EXPECT_NEAR (dc, -1.9e-5, 1e-6);
}

//==============================================================================
TEST (TiltEq, EndsLiftSixDbAndNotchTheOtherEndAndCentreIsFlat)
{
    // With the product's calibration the tilt's end positions are 0.9967
    // rather than 1, which leaves the notch at the oversampled Nyquist
    // frequency about 50 dB deep instead of total.
    hwcorvanecomp::HwCorvaneCompPort port;
    port.prepare (48000.0, 128);

    const auto response = [&port] (float dial, bool atNyquist)
    {
        port.apply (portValues ({ { eqOnParam, 11.0f }, { eqGainParam, dial } }).data());
        const auto& engine = port.engineState();
        const float a = engine.smoothed (BrevitorEngine::apCoef).target;
        const float g = engine.smoothed (BrevitorEngine::tilt).target;

        float z = 0.0f, peak = 0.0f;
        for (int t = 0; t < 40000; ++t)
        {
            const float x = atNyquist ? (t % 2 == 0 ? 1.0f : -1.0f) : 1.0f;
            const float y = qx::outputstage::tilt (x, a, g, z);
            if (t > 30000)
                peak = std::max (peak, std::abs (y));
        }
        return toDb (peak);
    };

    EXPECT_NEAR (response (0.0f, false), 6.006, 0.01) << "Lo: lows up";
    EXPECT_NEAR (response (0.0f, true), -49.6, 0.5) << "Lo: a notch at the top";
    EXPECT_NEAR (response (11.0f, true), 6.006, 0.01) << "Hi: highs up";
    EXPECT_NEAR (response (11.0f, false), -49.6, 0.5) << "Hi: a notch at DC";

    port.apply (portValues ({ { eqOnParam, 11.0f }, { eqGainParam, 5.5f } }).data());
    EXPECT_EQ (port.engineState().smoothed (BrevitorEngine::tilt).target, 0.0f) << "dial 5.5 is flat";
}

TEST (TiltEq, CentreDialOutputEqualsEqOffBitForBit)
{
    std::vector<float> input (9600);
    for (size_t t = 0; t < input.size(); ++t)
        input[t] = 0.3f * static_cast<float> (std::sin (0.05 * static_cast<double> (t)) + 0.4 * std::sin (1.9 * static_cast<double> (t)));

    const auto render = [&input] (float on)
    {
        hwcorvanecomp::HwCorvaneCompPort port;
        port.prepare (48000.0, 128);
        port.apply (portValues ({ { eqOnParam, on }, { eqGainParam, 5.5f }, { eqFreqParam, 3.0f } }).data());
        std::vector<float> l = input, r = input;
        for (size_t t = 0; t < l.size(); t += 128)
            port.process (l.data() + t, r.data() + t, 128);
        return l;
    };

    EXPECT_EQ (render (11.0f), render (0.0f));
}

TEST (TiltEq, TimesTenMovesTheTurnoverUpADecade)
{
    // The turnover is where the all-pass turns the phase by a quarter period:
    // 26 Hz on the dial is 40 Hz, 400 Hz with x10. Calibration would move it
    // 1.2 % lower, but the dial's end holds it at 26.
    hwcorvanecomp::HwCorvaneCompPort port;
    port.prepare (48000.0, 128);
    const double fs = 4.0 * 48000.0;

    for (float timesTen : { 0.0f, 11.0f })
    {
        port.apply (portValues ({ { eqFreqParam, 0.0f }, { eqX10Param, timesTen } }).data());
        const double a = port.engineState().smoothed (BrevitorEngine::apCoef).target;
        const double fc = 26.0 * 1.5392160840608835 * (timesTen > 0.0f ? 10.0 : 1.0);

        const auto z = std::polar (1.0, -2.0 * pi * fc / fs);
        EXPECT_NEAR (std::arg ((a + z) / (1.0 + a * z)), -0.5 * pi, 2e-5) << fc;
        EXPECT_NEAR (fc, timesTen > 0.0f ? 400.2 : 40.02, 0.01);
    }
}

//==============================================================================
TEST (NoiseFloor, StaysWithinMinus96DbfsAndDiffersBetweenChannels)
{
    constexpr int frames = 9600;
    std::vector<float> left (frames, 0.0f), right (frames, 0.0f);

    BrevitorEngine engine (0x5F809508u);
    engine.prepare (48000.0, 960, 2);
    for (int t = 0; t < frames; t += 960)
    {
        float* io[] = { left.data() + t, right.data() + t };
        engine.process (io, io, 960, nullptr);
    }

    // Silence in: the wet signal is the noise plus the saturator's rest
    // offset, which the decimator passes at DC.
    double mean = 0.0;
    for (int t = 480; t < frames; ++t)
        mean += left[static_cast<size_t> (t)];
    mean /= frames - 480;
    EXPECT_NEAR (mean, -1.9e-5, 1e-6);

    float loudest = 0.0f;
    for (int t = 480; t < frames; ++t)
    {
        const auto i = static_cast<size_t> (t);
        loudest = std::max ({ loudest, std::abs (left[i] - static_cast<float> (mean)), std::abs (right[i] - static_cast<float> (mean)) });
        ASSERT_NE (left[i], right[i]) << "frame " << t;
    }
    EXPECT_LE (loudest, 1.5848931e-05f * 1.01f);
    EXPECT_GT (loudest, 1.5848931e-05f * 0.95f) << "uniform over the whole range";
}

TEST (NoiseFloor, SwitchingOffRampsTheNoiseAwayOverOnePeriod)
{
    BrevitorEngine engine;
    engine.prepare (48000.0, 128, 2);
    std::vector<float> l (128), r (128);
    const auto block = [&] {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        float* io[] = { l.data(), r.data() };
        engine.process (io, io, 128, nullptr);
    };

    block();
    engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
    for (int i = 0; i < 2 * 19; ++i)
        block();
    EXPECT_EQ (engine.smoothed (BrevitorEngine::floorAmp).value, 0.0f);
}

//==============================================================================
TEST (Kernels, EveryInstructionSetGivesTheBaselinesSamplesBitForBit)
{
    // A plain serial sum per output and channel. Three channels run as a pair
    // and a single one.
    constexpr int channels = 3, sourceStride = 640, outStride = 130;
    std::vector<float> signal (channels * sourceStride);
    uint32_t seed = 7u;
    for (auto& s : signal)
    {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float> (static_cast<int32_t> (seed)) * 1e-9f;
    }
    const float taps[] = { 0.1f, -0.33f, 0.77f, 0.5f, 1e-3f, -0.25f, 0.125f };
    const float* sources[7];
    for (int i = 0; i < 7; ++i)
        sources[i] = signal.data() + 64 - 3 * i;

    std::vector<float> plain (channels * outStride);
    for (int c = 0; c < channels; ++c)
        for (int m = 0; m < 128; ++m)
        {
            float sum = taps[0] * sources[0][c * sourceStride + m];
            for (int i = 1; i < 7; ++i)
                sum += taps[i] * sources[i][c * sourceStride + m];
            plain[static_cast<size_t> (c * outStride + m)] = sum;
        }

    for (const auto& set : qx::kernels::runnableSets())
    {
        std::vector<float> out (plain.size());
        set.fir (sources, taps, 7, out.data(), 128, channels, sourceStride, outStride);
        EXPECT_EQ (out, plain) << set.name;

        // 96 frames end on a half run at the widest vectors.
        std::vector<float> shorter (plain.size());
        set.fir (sources, taps, 7, shorter.data(), 96, channels, sourceStride, outStride);
        for (int c = 0; c < channels; ++c)
            EXPECT_TRUE (std::equal (shorter.begin() + c * outStride, shorter.begin() + c * outStride + 96,
                                     plain.begin() + c * outStride)) << set.name << " channel " << c;
    }
}

TEST (Kernels, InterpolatorSumsEachPhaseFromItsFirstTapInOrderOnEveryInstructionSet)
{
    // Every phase of the polyphase interpolator is a plain serial sum that
    // starts at the phase's own first tap, whether the phases run four, two
    // or one at a time, over whole runs and over a short tail. With a steady
    // saturator each sum leaves through the gain stage, sample for sample.
    constexpr int channels = 3, taps = 33, sourceStride = 640, outStride = 130;
    std::vector<float> signal (channels * sourceStride);
    uint32_t seed = 11u;
    for (auto& s : signal)
    {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float> (static_cast<int32_t> (seed)) * 1e-9f;
    }
    std::vector<float> table (4 * taps);
    for (auto& t : table)
    {
        seed = seed * 1664525u + 1013904223u;
        t = static_cast<float> (static_cast<int32_t> (seed)) * 3e-10f;
    }
    const float* source = signal.data() + 64;

    for (int phases : { 4, 2, 1 })
    {
        const int first[] = { 1, 3, 0, 2 };
        std::vector<float> plain (static_cast<size_t> (channels * phases * outStride));
        for (int c = 0; c < channels; ++c)
            for (int p = 0; p < phases; ++p)
                for (int m = 0; m < 128; ++m)
                {
                    float sum = table[static_cast<size_t> (p * taps + first[p])] * source[c * sourceStride + m - first[p]];
                    for (int k = first[p] + 1; k < taps; ++k)
                        sum += table[static_cast<size_t> (p * taps + k)] * source[c * sourceStride + m - k];
                    plain[static_cast<size_t> ((c * phases + p) * outStride + m)] = sum;
                }

        const qx::kernels::Saturation stage { 3.1622777f, 1e-4f };
        std::vector<float> saturated (plain);
        for (auto& x : saturated)
            x = qx::outputstage::saturator (x, stage.drive, stage.offset);

        for (const auto& set : qx::kernels::runnableSets())
        {
            for (int frames : { 128, 96, 32 })
            {
                std::vector<float> out (plain.size()), outSaturated (plain.size());
                set.interpolate (source, table.data(), first, taps, phases, out.data(), frames, channels, sourceStride,
                                 outStride, nullptr);
                set.interpolate (source, table.data(), first, taps, phases, outSaturated.data(), frames, channels,
                                 sourceStride, outStride, &stage);
                for (int plane = 0; plane < channels * phases; ++plane)
                {
                    const long at = plane * outStride;
                    EXPECT_TRUE (std::equal (out.begin() + at, out.begin() + at + frames, plain.begin() + at))
                        << set.name << " phases " << phases << " frames " << frames << " plane " << plane;
                    EXPECT_TRUE (std::equal (outSaturated.begin() + at, outSaturated.begin() + at + frames, saturated.begin() + at))
                        << set.name << " saturating, phases " << phases << " frames " << frames << " plane " << plane;
                }
            }
        }
    }
}

TEST (Kernels, DetectorPassesGiveTheBaselinesBitsOnEveryInstructionSet)
{
    // Levels from silence, NaN and denormals to far beyond full scale, with
    // moving slopes, thresholds, links and floors; 70 frames end inside a vector.
    constexpr int frames = 70, padded = 128, cells = 3;
    std::vector<float> levels (cells * padded), slopes (padded), thresholds (padded), links (padded), floors (padded);
    uint32_t seed = 5u;
    const auto uniform = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };
    for (auto& level : levels)
        level = std::pow (10.0f, 11.0f * uniform() - 8.0f);
    levels[3] = 0.0f;
    levels[4] = std::nanf ("");
    levels[5] = 1e-40f;
    levels[padded + 6] = -0.5f;
    for (int m = 0; m < padded; ++m)
    {
        slopes[static_cast<size_t> (m)] = 1.3f * uniform();
        thresholds[static_cast<size_t> (m)] = -5.0f * uniform();
        links[static_cast<size_t> (m)] = uniform();
        floors[static_cast<size_t> (m)] = 0.5f * uniform();
    }

    // Levels to overshoots, then those taken as charges to gains.
    const auto run = [&] (const qx::kernels::KernelSet& set)
    {
        std::vector<float> planes (levels);
        float* cell[] = { planes.data(), planes.data() + padded, planes.data() + 2 * padded };
        set.overshoots (cell, cells, slopes.data(), thresholds.data(), frames);
        auto overshoots = planes;
        set.gains (cell, cells - 1, links.data(), floors.data(), frames);
        return std::make_pair (overshoots, planes);
    };
    const auto baseline = run (qx::kernels::baseline());

    // A level e^threshold * 4 at slope s is 2 s log2 units over, to the fast log's accuracy.
    std::vector<float> probe (levels);
    probe[0] = 4.0f * std::exp (thresholds[0]);
    float* probeCells[] = { probe.data(), probe.data() + padded, probe.data() + 2 * padded };
    qx::kernels::sse2Set().overshoots (probeCells, cells, slopes.data(), thresholds.data(), frames);
    EXPECT_NEAR (probe[0], 2.0f * slopes[0], 0.02f * slopes[0] + 1e-6f);
    EXPECT_EQ (baseline.first[3], baseline.first[4]) << "silence and NaN both read as -120 dBFS";

    const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b, int plane)
    {
        return std::memcmp (a.data() + plane * padded, b.data() + plane * padded, frames * sizeof (float)) == 0;
    };
    for (const auto& set : qx::kernels::runnableSets())
    {
        const auto result = run (set);
        for (int plane = 0; plane < cells; ++plane)
        {
            EXPECT_TRUE (sameBits (result.first, baseline.first, plane)) << set.name << " overshoots, cell " << plane;
            EXPECT_TRUE (sameBits (result.second, baseline.second, plane)) << set.name << " gains, cell " << plane;
        }
    }
}

TEST (Kernels, FinishingStepDrawsTheGeneratorsSequenceOnEveryInstructionSet)
{
    // The generator steps once per channel and frame, in that order; each
    // kernel must draw the same numbers and mix them in the same way.
    constexpr int channels = 3, frames = 70, padded = 128;
    constexpr uint32_t multiplier = 16807u, start = 12345u | 1u;
    std::vector<float> planes (4 * channels * padded), amplitudes (padded), crossfade (padded);
    uint32_t seed = 9u;
    const auto uniform = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
    };
    for (auto& x : planes)
        x = uniform();
    for (int m = 0; m < padded; ++m)
    {
        amplitudes[static_cast<size_t> (m)] = 1e-3f * (uniform() + 0.5f);
        crossfade[static_cast<size_t> (m)] = uniform() + 0.5f;
    }
    const auto planeAt = [&] (std::vector<float>& v, int kind, int c) { return v.data() + (kind * channels + c) * padded; };

    auto expected = planes;
    uint32_t state = start;
    for (int m = 0; m < frames; ++m)
        for (int c = 0; c < channels; ++c)
        {
            state *= multiplier;
            const float noise = static_cast<float> (static_cast<int32_t> (state)) * 4.656612873077393e-10f * amplitudes[static_cast<size_t> (m)];
            const float w = planeAt (expected, 0, c)[m] * planeAt (expected, 1, c)[m] + noise;
            float& out = planeAt (expected, 2, c)[m];
            out += (w - out) * crossfade[static_cast<size_t> (m)];
        }

    const uint32_t steps[] = { multiplier, multiplier * multiplier, multiplier * multiplier * multiplier };
    for (const auto& set : qx::kernels::runnableSets())
    {
        auto work = planes;
        const float* wet[] = { planeAt (work, 0, 0), planeAt (work, 0, 1), planeAt (work, 0, 2) };
        const float* gains[] = { planeAt (work, 1, 0), planeAt (work, 1, 1), planeAt (work, 1, 2) };
        float* out[] = { planeAt (work, 2, 0), planeAt (work, 2, 1), planeAt (work, 2, 2) };
        set.finishWet (wet, gains, out, channels, amplitudes.data(), crossfade.data(), start, steps[2], steps, frames);
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (std::memcmp (out[c], planeAt (expected, 2, c), frames * sizeof (float)), 0) << set.name << " channel " << c;
    }
}

TEST (TiltEq, AllPassHeldAtZeroTiltRampsUpAsTheSerialOneWould)
{
    // With the tilt at exactly zero the engine only carries the all-pass
    // state along. The oracle sits one float step right of the centre dial,
    // a tilt of about 1.6e-7, which keeps its all-pass running sample by
    // sample. Loud noise driven hard at the lowest turnover, where the pole
    // is closest to 1; after a second both turn to the Lo end.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const int second = static_cast<int> (rate);
        BrevitorEngine held, serial;
        for (auto* engine : { &held, &serial })
        {
            engine->prepare (rate, 128, 2);
            engine->setParam (BrevitorEngine::eqOnSlot, 1.0);
            engine->setParam (BrevitorEngine::eqFreqSlot, 0.0);
            engine->setParam (BrevitorEngine::gainSlot, 8.0 / 11.0);
        }
        held.setParam (BrevitorEngine::eqGainSlot, 0.5);
        serial.setParam (BrevitorEngine::eqGainSlot, std::nextafter (0.5f, 1.0f));
        held.hostReset();
        serial.hostReset();
        ASSERT_EQ (held.smoothed (BrevitorEngine::tilt).value, 0.0f);
        ASSERT_NE (serial.smoothed (BrevitorEngine::tilt).value, 0.0f);

        auto left = quillmoor::testing::noise (3 * second, 21u), right = quillmoor::testing::noise (3 * second, 22u);
        for (auto* channel : { &left, &right })
            for (auto& x : *channel)
                x *= 1.9f;
        auto heldLeft = left, heldRight = right;
        float largest = 0.0f;
        for (int done = 0; done + 128 <= 3 * second; done += 128)
        {
            if (done >= second && done < second + 128)
                for (auto* engine : { &held, &serial })
                    engine->setParam (BrevitorEngine::eqGainSlot, 0.0);
            float* a[] = { heldLeft.data() + done, heldRight.data() + done };
            float* b[] = { left.data() + done, right.data() + done };
            held.process (a, a, 128, nullptr);
            serial.process (b, b, 128, nullptr);
            for (int i = done; i < done + 128; ++i)
            {
                const auto at = static_cast<size_t> (i);
                largest = std::max ({ largest, std::abs (heldLeft[at] - left[at]), std::abs (heldRight[at] - right[at]) });
            }
        }
        EXPECT_LE (largest, 1e-6f) << rate << " Hz";
    }
}

TEST (Kernels, FastFormsStayWithin1e5OfThePlainSerialOrderOnEverySetRateAndChoice)
{
    // The plain set runs the engine in the plain serial order its laws are
    // written in: the oracle. Every instruction set's fast forms may sum and
    // recur in another order, but no output sample may move by more than
    // 1e-5 of full scale (-100 dBFS) from it. Six seconds of noise swelling
    // from -46 dBFS to beyond full scale, through the whole curve of the
    // saturator, compressing hard with the Gain at +20 dB, which multiplies
    // whatever rounding reaches the saturator tenfold, and the tilt at either
    // end and either extreme of its turnover. A third of the way in the EQ
    // goes out and the Gain down, two thirds in both come back, so the tilt
    // and the saturator ramp through both of their forms.
    struct Setting { const char* name; double eqGain, eqFreq, eqX10, autoFast, antiLog, link; };
    const Setting settings[] = { { "Lo, lowest turnover, Auto Fast", 0.0, 0.0, 0.0, 1.0, 0.0, 1.0 },
                                 { "Hi, highest turnover, Anti Log, unlinked", 1.0, 1.0, 1.0, 0.0, 1.0, 0.0 } };
    constexpr int block = 256;

    for (const auto& set : qx::kernels::runnableSets())
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    for (double choice : { 0.0, 0.5, 1.0 })
    {
        float largest = 0.0f;
        for (const auto& setting : settings)
        {
            const int frames = static_cast<int> (rate) * 6;
            auto left = quillmoor::testing::noise (frames, 31u), right = quillmoor::testing::noise (frames, 32u);
            for (size_t i = 0; i < left.size(); ++i)
            {
                const float swell = 1.9f * std::pow (10.0f, 1.2f * (std::sin (static_cast<float> (i) * 6e-5f * 48000.0f / static_cast<float> (rate)) - 1.0f));
                left[i] *= swell;
                right[i] *= swell;
            }
            auto plainLeft = left, plainRight = right;

            BrevitorEngine fast, plain;
            fast.useKernels (set);
            plain.useKernels (qx::kernels::baseline());
            for (auto* engine : { &fast, &plain })
            {
                for (const auto& [slot, value] : { std::pair { BrevitorEngine::thresholdSlot, 8.0 / 11.0 },
                                                   { BrevitorEngine::ratioSlot, 6.0 / 11.0 },
                                                   { BrevitorEngine::gainSlot, 1.0 },
                                                   { BrevitorEngine::eqOnSlot, 1.0 },
                                                   { BrevitorEngine::eqGainSlot, setting.eqGain },
                                                   { BrevitorEngine::eqFreqSlot, setting.eqFreq },
                                                   { BrevitorEngine::eqTimesTenSlot, setting.eqX10 },
                                                   { BrevitorEngine::autoFastSlot, setting.autoFast },
                                                   { BrevitorEngine::antiLogSlot, setting.antiLog },
                                                   { BrevitorEngine::linkSlot, setting.link },
                                                   { BrevitorEngine::oversamplingSlot, choice } })
                    engine->setParam (slot, value);
                engine->prepare (rate, block, 2);
            }

            for (int done = 0; done < frames; done += block)
            {
                const bool middleThird = done >= frames / 3 && done < 2 * frames / 3;
                for (auto* engine : { &fast, &plain })
                {
                    engine->setParam (BrevitorEngine::eqOnSlot, middleThird ? 0.0 : 1.0);
                    engine->setParam (BrevitorEngine::gainSlot, middleThird ? 0.5 : 1.0);
                }
                const int n = std::min (block, frames - done);
                float* a[] = { left.data() + done, right.data() + done };
                float* b[] = { plainLeft.data() + done, plainRight.data() + done };
                fast.process (a, a, n, nullptr);
                plain.process (b, b, n, nullptr);
            }
            for (size_t i = 0; i < left.size(); ++i)
                largest = std::max ({ largest, std::abs (left[i] - plainLeft[i]), std::abs (right[i] - plainRight[i]) });
        }
        EXPECT_LE (largest, 1e-5f) << set.name << " at " << rate << " Hz, choice " << choice;
        std::printf ("%-8s %6.0f Hz  choice %.1f: largest difference from the plain order %.3g\n", set.name, rate, choice,
                     static_cast<double> (largest));
    }
}
