// The compressor port: dial laws, calibration, chunking and latency.

#include "BrevitorDialLaws.h"
#include "HwCorvaneCompParams.h"
#include "HwCorvaneCompPort.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace hwcorvanecomp;
using quillmoor::testing::noise;

TEST (DialLaws, InverseRoundTripsOnRisingAndFallingTables)
{
    for (const auto* law : { &qx::laws::attack, &qx::laws::threshold, &qx::laws::slope, &qx::laws::tilt, &qx::laws::eqFreq })
        for (double v : { 0.0, 0.03, 0.2, 0.5, 0.51, 0.77, 0.999, 1.0 })
            EXPECT_NEAR (qx::laws::nvOf (*law, qx::laws::valueAt (*law, v)), v, 1e-12);

    // A falling law such as threshold runs from its start at position 0 to its end at 1, so 20
    // lies before the start and clamps to 0, and -30 lies past the end and clamps to 1.
    EXPECT_EQ (qx::laws::nvOf (qx::laws::threshold, 20.0), 0.0) << "beyond the start of a falling law";
    EXPECT_EQ (qx::laws::nvOf (qx::laws::threshold, -30.0), 1.0);
    EXPECT_EQ (qx::laws::nvOf (qx::laws::attack, -1.0), 0.0);
    // NaN is pinned on both sides: nvOf gives 1, valueAt gives the law's first value, and position
    // 1 gives attack's last value, 150.
    EXPECT_EQ (qx::laws::nvOf (qx::laws::attack, std::nan ("")), 1.0);
    EXPECT_EQ (qx::laws::valueAt (qx::laws::attack, std::nan ("")), 0.0);
    EXPECT_EQ (qx::laws::valueAt (qx::laws::attack, 1.0), 150.0);
}

TEST (PortCalibration, MovesEachControlByItsSpecimenCoefficient)
{
    HwCorvaneCompPort port;
    // Turns a dial number on the 0 to 11 scale into a position, so dial 4 becomes about 0.3636.
    const auto at = [] (double dial) { return static_cast<float> (dial / 11.0); };
    // Positions arrive as floats, so a detent lands within about 1e-7 of its
    // dial number; the engineering value inherits that, scaled by the law.
    const auto expectNear = [] (double actual, double expected)
    {
        EXPECT_NEAR (actual, expected, 2e-6 * std::max (1.0, std::abs (expected)));
    };

    // The 0 dB threshold detent reaches the engine 0.025 dB lower.
    expectNear (qx::laws::valueAt (qx::laws::threshold, port.calibrated (thresholdParam, at (4.0))), -0.025);
    // The calibration offset pushes the threshold's last position past the law's end, and the
    // result is held at 1 rather than going past it.
    EXPECT_EQ (port.calibrated (thresholdParam, 1.0f), 1.0) << "-18.025 dB clamps to the law's end";

    expectNear (qx::laws::valueAt (qx::laws::attack, port.calibrated (attackParam, at (5.0))), 17.0 * 0.97558);
    expectNear (qx::laws::valueAt (qx::laws::release, port.calibrated (releaseParam, at (6.0))), 150.0 * 1.01309);
    // The ratio control is checked through one minus its slope: dial 4 gives a nominal 5/14, which
    // the coefficient then scales.
    expectNear (1.0 - qx::laws::valueAt (qx::laws::slope, port.calibrated (ratioParam, at (4.0))), (5.0 / 14.0) * 0.98099);
    expectNear (qx::laws::valueAt (qx::laws::tilt, port.calibrated (eqGainParam, at (8.0))), 0.4125375446227544 * 0.9967);
    expectNear (qx::laws::valueAt (qx::laws::eqFreq, port.calibrated (eqFreqParam, at (5.0))), 200.0 * 0.98788);

    // In reference mode calibration is skipped, so the position comes back unchanged as a double.
    port.setReference (true);
    EXPECT_TRUE (port.isReference());
    EXPECT_EQ (port.calibrated (thresholdParam, at (4.0)), static_cast<double> (at (4.0)));
}

TEST (Port, ReportedLatencyIsWhereAnImpulseComesOutAtEveryRate)
{
    // Every parameter at its default position is handed to apply before each process call.
    const auto values = quillmoor::hw::normalisedDefaults (table());
    int first = -1;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        HwCorvaneCompPort port;
        port.prepare (rate, 512);
        EXPECT_EQ (port.gainReductionDb(), 0.0f) << "no reading before the first block";

        std::vector<float> left (512, 0.0f), right (512, 0.0f);
        // An impulse of 0.1 at frame 0 on both channels. The peak is found by absolute size, so a
        // peak with its sign flipped still marks the delay.
        left[0] = right[0] = 0.1f;
        port.apply (values.data());
        port.process (left.data(), right.data(), 512);

        for (const auto* out : { &left, &right })
        {
            const auto peak = std::max_element (out->begin(), out->end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (peak - out->begin(), port.latencySamples()) << rate << ": the impulse peaks where the latency says";
        }
        // The first rate's latency is kept as the reference. The later rates must report the same
        // count of samples, so the latency does not scale with the rate.
        if (first < 0)
            first = port.latencySamples();
        EXPECT_EQ (port.latencySamples(), first) << rate << ": the same at every rate";
    }
}

// The port is prepared for 64 frames but given 1000 at once. Its output must match, bit for bit,
// the same audio fed in 64-frame pieces, the last of which is 40 frames.
TEST (Port, LongBlocksEqualTheSameAudioInPreparedPieces)
{
    const auto values = quillmoor::hw::normalisedDefaults (table());
    const int n = 1000;
    const auto inL = noise (n, 1), inR = noise (n, 2);

    HwCorvaneCompPort whole, pieces;
    whole.prepare (48000.0, 64);
    pieces.prepare (48000.0, 64);

    auto wl = inL, wr = inR;
    whole.apply (values.data());
    whole.process (wl.data(), wr.data(), n);

    auto pl = inL, pr = inR;
    for (int offset = 0; offset < n; offset += 64)
    {
        // The values are applied again before each piece, the way a host hands them over with
        // every block.
        pieces.apply (values.data());
        pieces.process (pl.data() + offset, pr.data() + offset, std::min (64, n - offset));
    }

    EXPECT_EQ (wl, pl);
    EXPECT_EQ (wr, pr);
}

TEST (Port, ValuesHandedOverAgainReachTheEngineAfterARateOrReferenceChange)
{
    // Every block brings every value again and an unmoved control skips its
    // laws, yet what those laws depend on can change under it.
    auto values = quillmoor::hw::normalisedDefaults (table());
    // Dial 4 is the 0 dB threshold detent, which calibration moves. Nominal and reference targets
    // for it therefore differ, as checked below.
    values[thresholdParam] = 4.0f / 11.0f;   // 0 dB, which calibration moves
    values[eqFreqParam] = 0.3f;
    const auto targets = [] (const qx::BrevitorEngine& engine)
    {
        return std::make_pair (engine.smoothed (qx::BrevitorEngine::apCoef).target,
                               engine.smoothed (qx::BrevitorEngine::thresholdLn).target);
    };
    // A port built fresh for each rate and mode gives the targets the reused port must reach after
    // apply.
    const auto freshTargets = [&] (double rate, bool reference)
    {
        HwCorvaneCompPort port;
        port.setReference (reference);
        port.prepare (rate, 128);
        port.apply (values.data());
        return targets (port.engineState());
    };

    HwCorvaneCompPort port;
    port.prepare (48000.0, 128);
    port.apply (values.data());
    EXPECT_EQ (targets (port.engineState()), freshTargets (48000.0, false));
    // The values are unchanged, so only the mode switch can make the laws run again. Stale targets
    // would fail this comparison.
    port.setReference (true);
    port.apply (values.data());
    EXPECT_EQ (targets (port.engineState()), freshTargets (48000.0, true));
    EXPECT_NE (freshTargets (48000.0, true).second, freshTargets (48000.0, false).second);
    port.setReference (false);
    port.apply (values.data());
    EXPECT_EQ (targets (port.engineState()), freshTargets (48000.0, false));

    // The engine alone: prepared, a value, a new rate, then the same value again.
    qx::BrevitorEngine engine;
    // The engine is prepared at a new rate before the same eqFreq value arrives again. The
    // coefficient must come out as a fresh reference port computes it at that rate, since
    // reference mode hands over the raw 0.3.
    for (const double rate : { 48000.0, 44100.0 })
    {
        engine.prepare (rate, 128, 2);
        engine.setParam (qx::BrevitorEngine::eqFreqSlot, 0.3);
        EXPECT_EQ (engine.smoothed (qx::BrevitorEngine::apCoef).target, freshTargets (rate, true).first) << rate;
    }
}

TEST (Port, ReferenceSwitchedFromAnotherThreadWhileProcessing)
{
    // Another thread flips the reference flag while the audio thread applies
    // values and processes; once it settles on, the next block runs nominal.
    const auto values = quillmoor::hw::normalisedDefaults (table());
    HwCorvaneCompPort port;
    port.prepare (48000.0, 64);

    std::atomic<bool> running { true };
    // The flag flips as fast as this thread can run while the audio loop processes 2000 blocks,
    // each of 64 frames.
    std::thread flipper ([&]
    {
        for (int i = 0; running.load(); ++i)
            port.setReference (i % 2 == 0);
    });

    std::vector<float> left (64), right (64);
    for (int block = 0; block < 2000; ++block)
    {
        const auto in = noise (64, static_cast<unsigned> (block));
        left = in;
        right = in;
        port.apply (values.data());
        port.process (left.data(), right.data(), 64);
    }
    running = false;
    flipper.join();

    // Once the flipping thread has joined, the last setting holds: with reference on, the
    // threshold position passes through calibration unchanged.
    port.setReference (true);
    EXPECT_TRUE (port.isReference());
    port.apply (values.data());
    EXPECT_EQ (port.calibrated (thresholdParam, values[thresholdParam]), static_cast<double> (values[thresholdParam]));
}
