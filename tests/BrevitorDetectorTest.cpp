// The compressor's detector and gain computer: steady-state reduction by
// slope, the attack and release circuit, Auto Fast and Anti Log, link, the GR
// limit, the fast log and exp approximations and the side-chain high-pass.

#include "BrevitorEngine.h"
#include "BrevitorFastMath.h"
#include "BrevitorFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using qx::BrevitorEngine;

namespace
{
constexpr double pi = 3.14159265358979323846;

double dial (double position) { return position / 11.0; }

double toDb (double gain) { return 20.0 * std::log10 (gain); }

// A level in dBFS as the side-chain high-pass passes it: a tone at the
// Nyquist frequency, which the high-pass scales by rho/(1+K) * 2/(1-a).
float nyquistAmplitude (double levelDb, double rate)
{
    const auto hp = qx::designSideChainHighPass (rate);
    return static_cast<float> (std::pow (10.0, levelDb / 20.0) / (hp.rho / (1.0 + hp.K) * 2.0 / (1.0 - hp.a)));
}

// An engine fed one frame at a time, so every frame's gains can be read.
struct Detector
{
    explicit Detector (std::initializer_list<std::pair<int, double>> settings, double rate = 48000.0)
    {
        engine.setParam (BrevitorEngine::noiseFloorSlot, 0.0);
        for (const auto& [slot, value] : settings)
            engine.setParam (slot, value);
        engine.prepare (rate, 1, 2);
    }

    // Runs frames of a left and right signal, given as functions of the
    // frame, and records each channel's gain.
    template <typename Left, typename Right>
    void run (int frames, Left left, Right right)
    {
        for (int t = 0; t < frames; ++t, ++clock)
        {
            float l = left (clock), r = right (clock);
            float* io[] = { &l, &r };
            engine.process (io, io, 1, nullptr);
            gains[0].push_back (engine.lastGain (0));
            gains[1].push_back (engine.lastGain (1));
        }
    }

    // A Nyquist-rate tone of constant level on both channels.
    void hold (int frames, float amplitude)
    {
        const auto tone = [amplitude] (int t) { return t % 2 == 0 ? amplitude : -amplitude; };
        run (frames, tone, tone);
    }

    float gain (int ch = 0) const { return gains[static_cast<size_t> (ch)].back(); }

    float target (BrevitorEngine::Smoothed which) const { return engine.smoothed (which).target; }

    BrevitorEngine engine;
    std::vector<float> gains[2];
    int clock = 0;
};
} // namespace

//==============================================================================
TEST (FastMath, ApproximationsReadAsTheirFormulas)
{
    using namespace qx::fastmath;

    // exp2 is exact at zero, and at whole positive numbers up to the cubic's 1.
    EXPECT_EQ (exp2 (0.0f), 1.0f);
    EXPECT_EQ (exp2 (-0.0f), 1.0f);
    EXPECT_EQ (exp2 (3.0f), 8.0f);
    // A negative whole number takes the floor below it (t - 0.99999994 rounds
    // to t - 1 in float) and the cubic at f = 1, which reads 1.98888 not 2.
    EXPECT_NEAR (exp2 (-1.0f), 0.25f * 1.98887781f, 1e-6f);
    EXPECT_NEAR (exp2 (-1.0f), 0.4972f, 1e-4f);
    EXPECT_NEAR (exp2 (-0.5f), std::exp2 (-0.5f), 4e-4f) << "the cubic's error at mid-octave";

    // log2 meets powers of two to the rounding of its constants, and stays
    // within 0.01 between them.
    for (float x : { 1.0f, 2.0f, 0.125f, 1024.0f })
        EXPECT_NEAR (log2 (x), std::log2 (x), 1e-6f) << x;
    float worst = 0.0f;
    for (float x = 1e-6f; x < 100.0f; x *= 1.01f)
        worst = std::max (worst, std::abs (log2 (x) - std::log2 (x)));
    EXPECT_LT (worst, 0.01f);
    EXPECT_GT (worst, 0.009f) << "the quadratic's own error, not a library log";

    // The reciprocal reads low by the single Newton step's error, at most 0.18 %.
    for (float d : { 27.0f, 30.0f, 50.0f, 108.0f })
        EXPECT_NEAR (reciprocal (d) * d, 1.0f, 1.8e-3f) << d;
    EXPECT_NEAR (reciprocal (27.0f) * 27.0f, 0.99865f, 2e-5f) << "0.135 % low at rest";
}

//==============================================================================
TEST (SideChainHighPass, MatchesTheCouplingNetwork)
{
    const auto hp = qx::designSideChainHighPass (48000.0);
    EXPECT_NEAR (hp.K, 0.005674, 1e-6);
    EXPECT_NEAR (hp.a, -0.988717, 1e-6);
    EXPECT_NEAR (hp.c0, 0.011219, 1e-6);
    EXPECT_NEAR (hp.c1, -0.994352, 1e-6);

    // From 20 Hz up the digital response is the analog one, s / (s + w0).
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto d = qx::designSideChainHighPass (rate);
        double worst = 0.0;
        for (double hz = 20.0; hz < 0.5 * rate; hz *= 1.05)
        {
            const auto z = std::polar (1.0, -2.0 * pi * hz / rate);
            const double digital = std::abs (d.rho / (1.0 + d.K) * (1.0 - z) / (1.0 + d.a * z));
            const double w = 2.0 * pi * hz;
            const double analog = w / std::sqrt (w * w + 296657.0312462917);
            worst = std::max (worst, std::abs (digital - analog));
        }
        EXPECT_LT (worst, 1e-5) << rate;
    }
}

//==============================================================================
TEST (GainComputer, SteadyLevelSettlesAtSlopeTimesExcessWhateverTheTimes)
{
    // The charge settles at slope * log2 (level / threshold), with the fast
    // log's reading of the level: within a few thousandths of a log2 unit of
    // the exact figure for gentle slopes, more for steep ones.
    struct Case { double ratioDial, overDb, attackDial, releaseDial, nominalDb, nominalTolerance; };
    const Case cases[] = {
        { 3.0, 12.0, 5.5, 5.5, -6.0, 0.03 },    // slope 0.5: 6 dB of reduction
        { 3.0, 12.0, 1.0, 11.0, -6.0, 0.03 },
        { 3.0, 12.0, 9.0, 0.0, -6.0, 0.03 },
        // Slope 1.3, 10 dB over: nominally -13 dB, so the output ends 3 dB
        // below threshold. The log's error scaled by 1.3 lands it near -12.95.
        { 7.0, 10.0, 5.5, 5.5, -12.95, 0.02 },
    };

    for (const auto& c : cases)
    {
        Detector d ({ { BrevitorEngine::thresholdSlot, dial (4.0) }, { BrevitorEngine::ratioSlot, dial (c.ratioDial) },
                      { BrevitorEngine::attackSlot, dial (c.attackDial) }, { BrevitorEngine::releaseSlot, dial (c.releaseDial) } });
        const float amplitude = nyquistAmplitude (-21.0 + c.overDb, 48000.0);
        d.hold (48000, amplitude);

        const float level = static_cast<float> (std::pow (10.0, (-21.0 + c.overDb) / 20.0));
        const float charge = d.target (BrevitorEngine::slope) * (qx::fastmath::ln (level) - d.target (BrevitorEngine::thresholdLn)) * 1.442695f;
        EXPECT_NEAR (-std::log2 (d.gain()), -std::log2 (qx::fastmath::exp2 (-charge)), 2e-3) << c.ratioDial << ", attack " << c.attackDial;
        EXPECT_NEAR (toDb (d.gain()), c.nominalDb, c.nominalTolerance) << c.ratioDial << ", attack " << c.attackDial;
    }
}

TEST (GainComputer, AttackChargesWithTheNetworksTimeConstant)
{
    // Attack dial 7 is 40 ms, so R C = 0.47 uF * 26.7 kohm = 12.5 ms. After
    // one time constant the charge has covered 1 - 1/e of the way.
    Detector d ({ { BrevitorEngine::thresholdSlot, dial (4.0) }, { BrevitorEngine::ratioSlot, dial (3.0) },
                  { BrevitorEngine::attackSlot, dial (7.0) } });
    d.hold (600, nyquistAmplitude (-21.0 + 24.0, 48000.0));

    const double settled = 12.0 / 6.0206;   // slope 0.5 of 24 dB, in log2 units
    EXPECT_NEAR (-std::log2 (d.gains[0][599]) / settled, 1.0 - std::exp (-1.0), 0.01);
}

TEST (GainComputer, ReleaseFallsLinearlyInDecibels)
{
    // Release dial 4 is 50 ms per 4.8 dB; Anti Log off keeps the rate steady.
    Detector d ({ { BrevitorEngine::thresholdSlot, dial (11.0) }, { BrevitorEngine::ratioSlot, dial (11.0) },
                  { BrevitorEngine::releaseSlot, dial (4.0) } });
    d.hold (4800, nyquistAmplitude (-20.0, 48000.0));
    const float start = d.gain();
    ASSERT_LT (toDb (start), -40.0);

    d.hold (4800, 0.0f);
    EXPECT_NEAR (toDb (d.gain()) - toDb (start), 9.6, 0.05);
    d.hold (4800, 0.0f);
    EXPECT_NEAR (toDb (d.gain()) - toDb (start), 19.2, 0.1);
}

TEST (GainComputer, SilenceReturnsTheGainToExactlyOne)
{
    Detector d ({ { BrevitorEngine::ratioSlot, dial (11.0) }, { BrevitorEngine::releaseSlot, dial (0.0) } });
    d.hold (4800, 1.0f);
    ASSERT_LT (toDb (d.gain()), -20.0);

    d.hold (48000, 0.0f);
    EXPECT_EQ (d.gain (0), 1.0f);
    EXPECT_EQ (d.gain (1), 1.0f);
    EXPECT_EQ (qx::gainReductionDb (d.engine), 0.0f);
}

TEST (GainComputer, AntiLogReleasesSlowlyFirstThenFaster)
{
    const auto releaseTrace = [] (double antiLog)
    {
        Detector d ({ { BrevitorEngine::thresholdSlot, dial (11.0) }, { BrevitorEngine::ratioSlot, dial (6.0) },
                      { BrevitorEngine::releaseSlot, dial (6.0) }, { BrevitorEngine::antiLogSlot, antiLog } });
        d.hold (9600, nyquistAmplitude (-20.0, 48000.0));
        const size_t from = d.gains[0].size() - 1;
        d.hold (48000, 0.0f);
        std::vector<double> db;
        for (size_t t = from; t < d.gains[0].size(); ++t)
            db.push_back (toDb (d.gains[0][t]));
        return db;
    };

    const auto plain = releaseTrace (0.0);
    const auto antiLog = releaseTrace (1.0);
    ASSERT_LT (plain[0], -15.0);
    ASSERT_NEAR (antiLog[0], plain[0], 0.1) << "both start from the same reduction";

    // Over the first 10 ms the release current is exp (-0.755) = 0.47 times
    // the plain one.
    const double plainEarly = plain[480] - plain[0];
    const double antiLogEarly = antiLog[480] - antiLog[0];
    EXPECT_NEAR (antiLogEarly / plainEarly, std::exp (-0.755), 0.05);

    // Then the current grows as the charge falls below its memory, until the
    // release outruns the plain one.
    const auto rateAt = [] (const std::vector<double>& db, size_t t) { return db[t + 48] - db[t]; };
    size_t t = 480;
    while (t + 48 < antiLog.size() && antiLog[t] < -1.0 && rateAt (antiLog, t) <= rateAt (plain, t))
        t += 48;
    EXPECT_LT (antiLog[t], -1.0) << "faster than the plain release while still reducing";
    EXPECT_GT (rateAt (antiLog, t), 1.5 * rateAt (plain, 480));
}

TEST (GainComputer, AutoFastCatchesSuddenPeaksExceptAtAttackZero)
{
    const auto gainAfter = [] (double attackDial, double autoFast, int frames)
    {
        Detector d ({ { BrevitorEngine::thresholdSlot, dial (4.0) }, { BrevitorEngine::ratioSlot, dial (3.0) },
                      { BrevitorEngine::attackSlot, dial (attackDial) }, { BrevitorEngine::autoFastSlot, autoFast } });
        d.hold (frames, nyquistAmplitude (-21.0 + 30.0, 48000.0));
        return d.gains[0];
    };

    // 150 ms of attack: the extra charge path reaches the reduction far sooner.
    const auto slow = gainAfter (11.0, 0.0, 480);
    const auto fast = gainAfter (11.0, 1.0, 480);
    EXPECT_GT (toDb (slow[479]), -4.0);
    EXPECT_LT (toDb (fast[479]), toDb (slow[479]) - 3.0);

    // At attack dial 0 the charge follows at once and Auto Fast never acts.
    const auto instant = gainAfter (0.0, 0.0, 480);
    EXPECT_EQ (instant, gainAfter (0.0, 1.0, 480));
    EXPECT_NEAR (toDb (instant[1]), -15.0, 0.1);
}

TEST (GainComputer, AutoFastEdgeMovesBetweenInfiniteAndFiniteWithoutNaN)
{
    // At attack dial 0 the edge is infinite, which no ramp can cross: the
    // edge holds for one segment and lands on its new value at the next.
    Detector d ({ { BrevitorEngine::attackSlot, 0.0 }, { BrevitorEngine::autoFastSlot, 1.0 } });
    const auto edge = [&d] { return d.engine.smoothed (BrevitorEngine::fastEdge).value; };
    ASSERT_TRUE (std::isinf (edge()));

    for (double attack : { dial (5.0), 0.0, dial (9.0) })
    {
        d.engine.setParam (BrevitorEngine::attackSlot, attack);
        for (int t = 0; t < 3 * d.engine.smoothingPeriod(); t += 480)
        {
            d.hold (480, nyquistAmplitude (-6.0, 48000.0));
            ASSERT_FALSE (std::isnan (edge())) << attack;
            ASSERT_FALSE (std::isnan (d.gain())) << attack;
        }
        EXPECT_EQ (edge(), d.target (BrevitorEngine::fastEdge)) << attack;
    }
}

//==============================================================================
TEST (Link, OffKeepsChannelsApartOnGivesBothTheLinkedGain)
{
    const auto left = [] (float amplitude) { return [amplitude] (int t) { return t % 2 == 0 ? amplitude : -amplitude; }; };
    const auto none = [] (int) { return 0.0f; };
    const float loud = nyquistAmplitude (-6.0, 48000.0);
    const std::initializer_list<std::pair<int, double>> common = { { BrevitorEngine::thresholdSlot, dial (6.0) },
                                                                   { BrevitorEngine::ratioSlot, dial (5.0) } };

    Detector apart (common);
    apart.engine.setParam (BrevitorEngine::linkSlot, 0.0);
    apart.engine.hostReset();
    apart.run (9600, left (loud), none);
    EXPECT_LT (toDb (apart.gain (0)), -6.0);
    for (float g : apart.gains[1])
        ASSERT_EQ (g, 1.0f) << "the right channel hears nothing";

    // Linked, both channels take the gain of a detector that hears half the
    // left level, as an unlinked channel fed half the level would. The blend
    // S + (L - S) * 1 lands on L to within one rounding.
    Detector linked (common);
    linked.run (9600, left (loud), none);

    Detector half (common);
    half.engine.setParam (BrevitorEngine::linkSlot, 0.0);
    half.engine.hostReset();
    half.run (9600, left (0.5f * loud), left (0.5f * loud));

    for (size_t t = 0; t < half.gains[0].size(); ++t)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (linked.gains[ch][t], half.gains[0][t], 1e-7f) << "channel " << ch << ", frame " << t;
    EXPECT_LT (toDb (linked.gain()), -1.0);
    EXPECT_GT (toDb (linked.gain()), toDb (apart.gain()) + 1.0);
}

TEST (GrLimit, NoGainFallsBelowTheLimit)
{
    // Dial 8 allows 5 dB of reduction; the hardest settings try for far more.
    Detector d ({ { BrevitorEngine::thresholdSlot, dial (11.0) }, { BrevitorEngine::ratioSlot, dial (11.0) },
                  { BrevitorEngine::attackSlot, dial (0.0) }, { BrevitorEngine::grLimitSlot, dial (8.0) },
                  { BrevitorEngine::grLimitOnSlot, 1.0 }, { BrevitorEngine::linkSlot, 0.0 } });
    const auto burst = [] (int t) { return t % 4800 < 2400 ? (t % 2 == 0 ? 0.9f : -0.7f) : 0.001f; };
    d.run (24000, burst, [] (int t) { return t % 3 == 0 ? 1.0f : -0.2f; });

    const float floor = std::pow (10.0f, -5.0f / 20.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto lowest = *std::min_element (d.gains[ch].begin(), d.gains[ch].end());
        EXPECT_GE (lowest, floor) << ch;
        EXPECT_NEAR (lowest, floor, 1e-6f) << "the limit is what holds the gain";
    }
}

TEST (GainComputer, InputsFarBeyondFullScaleKeepTheGainFinite)
{
    // At +140 dBFS and the steepest slope the detector would ask for a
    // reduction beyond what a float holds; the gain stays a real number in
    // [0, 1] and the wet output stays finite.
    Detector d ({ { BrevitorEngine::thresholdSlot, dial (11.0) }, { BrevitorEngine::ratioSlot, dial (11.0) },
                  { BrevitorEngine::attackSlot, dial (0.0) }, { BrevitorEngine::antiLogSlot, 1.0 },
                  { BrevitorEngine::autoFastSlot, 1.0 } });
    d.run (4800, [] (int t) { return t % 2 == 0 ? 1e7f : -1e7f; }, [] (int) { return 3e38f; });
    d.hold (4800, 0.0f);

    for (const auto& trace : d.gains)
        for (float g : trace)
            ASSERT_TRUE (g >= 0.0f && g <= 1.0f) << g;
}
