// The measurements of the product's own port: curves with the host's bypass
// on, the switched-out unit, the compression law and the sine analysis; and
// the analyser that runs them for several probes on one thread: request
// replacement, every probe served, prompt cancellation.

#include "HwAnalyser.h"
#include "HwCorvaneCompPort.h"
#include "HwCorvaneCompUnit.h"
#include "BrevitorLaws.h"
#include "BrevitorDialLaws.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace quillmoor::hw;
using namespace hwcorvanecomp;

/** The unit's defaults with some dials (0..11) and switches (0 or 1) moved. */
std::vector<float> settings (std::initializer_list<std::pair<ParamIndex, float>> moved)
{
    // Starts from a fresh unit's normalised defaults; a continuous dial's 0..11 value is divided
    // by 11 (threshold 11 gives 1.0, ratio 8 gives about 0.727), and a switch value is used as it
    // is.
    const auto unit = makeUnit();
    auto values = normalisedDefaults (unit.params);
    for (const auto& [index, value] : moved)
        values[static_cast<size_t> (index)] = unit.params[static_cast<size_t> (index)].kind == quillmoor::hw::ParamKind::continuous
                                                  ? value / 11.0f : value;
    return values;
}

/** Waits for the probe's result; fails the test after 60 s. */
bool waitForResult (Analyser::Probe& probe, MeasureResult& out)
{
    // 12000 tries with 5 ms between them make the 60 s limit; take returns true only once a result
    // is ready.
    for (int i = 0; i < 12000; ++i)
    {
        if (probe.take (out))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

/** A request as the display area makes it: responses after 0.3 s of settling. */
MeasureRequest requestFor (Measure what, const std::vector<float>& values, double rate = 48000.0, bool bypassed = false)
{
    // Fields in order: measure, values, rate, bypass, settling time; only a response gets the 0.3
    // s, every other measure starts at once.
    return { what, values, rate, bypassed, what == Measure::response ? 0.3 : 0.0 };
}

MeasureResult measured (const UnitSpec& unit, Measure what, const std::vector<float>& values, double rate = 48000.0,
                        bool bypassed = false)
{
    // Measures synchronously on the calling thread with a cancel check that always answers false,
    // so it runs to the end; the results serve as the reference for what the analyser delivers.
    return measure (unit, requestFor (what, values, rate, bypassed), [] { return false; });
}

ProbeCurve transferCurve (const UnitSpec& unit, const std::vector<float>& values, double rate = 48000.0, bool bypassed = false)
{
    return measured (unit, Measure::transfer, values, rate, bypassed).curve;
}

ProbeCurve responseCurve (const UnitSpec& unit, const std::vector<float>& values, double rate = 48000.0, bool bypassed = false)
{
    return measured (unit, Measure::response, values, rate, bypassed).curve;
}

SineCapture sineCapture (const UnitSpec& unit, const std::vector<float>& values, double rate, bool bypassed = false)
{
    return measured (unit, Measure::sine, values, rate, bypassed).capture;
}

/** The product port with a count of the chunks it processed after its thread was asked to exit. */
class CountingPort : public Port
{
public:
    // Forwards every call to a real compressor port, so measurements give the same results while
    // the chunks are counted.
    explicit CountingPort (std::atomic<int>& afterExit) : chunksAfterExit (afterExit) {}

    void prepare (double rate, int block) override { inner.prepare (rate, block); }
    void reconfigure (double rate, int block) override { inner.reconfigure (rate, block); }
    void apply (const float* values) override { inner.apply (values); }
    void stop() override { inner.stop(); }
    float gainReductionDb() const override { return inner.gainReductionDb(); }
    int latencySamples() const override { return inner.latencySamples(); }
    void setReference (bool r) override { inner.setReference (r); }
    bool isReference() const override { return inner.isReference(); }

    void process (float* left, float* right, int n) override
    {
        // On the analyser's thread this turns true once destruction asks the thread to stop, so
        // each chunk counted here was started or run after that request.
        if (juce::Thread::currentThreadShouldExit())
            ++chunksAfterExit;
        inner.process (left, right, n);
        ++processed;
    }

    // Static so the test can watch progress across every port the analyser creates and across
    // rounds, without holding a pointer to any of them.
    static inline std::atomic<int> processed { 0 };

private:
    HwCorvaneCompPort inner;
    std::atomic<int>& chunksAfterExit;
};

class ProbeTest : public ::testing::Test
{
protected:
    const UnitSpec unit = makeUnit();
};

TEST_F (ProbeTest, BypassedCurvesAreTheDiagonalAndAFlatResponse)
{
    const auto transfer = transferCurve (unit, settings ({}), 48000.0, true);
    // 21 points from -60 dB in 3 dB steps: -60 + 3 × 20 ends at 0 dB.
    ASSERT_EQ (transfer.size(), 21u);
    for (size_t i = 0; i < transfer.size(); ++i)
    {
        EXPECT_EQ (transfer[i].first, -60.0f + 3.0f * static_cast<float> (i));
        EXPECT_EQ (transfer[i].second, transfer[i].first);
    }

    const auto response = responseCurve (unit, settings ({}), 48000.0, true);
    ASSERT_EQ (response.size(), 241u);
    EXPECT_FLOAT_EQ (response.front().first, 20.0f);
    EXPECT_NEAR (response.back().first, 20000.0f, 0.05f);
    for (const auto& point : response)
        EXPECT_EQ (point.second, 0.0f);

    const auto sine = sineCapture (unit, settings ({}), 48000.0, true);
    // -6.0206 dB is 20·log10 0.5, a test sine at half of full scale.
    EXPECT_NEAR (sine.fundamentalDb, -6.0206f, 1.0e-3f);
    EXPECT_LT (sine.thdPercent, 1.0e-3f);
    EXPECT_EQ (sine.input, sine.output);
}

TEST_F (ProbeTest, SwitchedOutUnitGivesTheDiagonalAfterTheOutputTrim)
{
    UnitLayer layer (calibration());
    layer.prepare (48000.0);
    // The expected offset is the power average of both channels' trims, 10·log10((g0² + g1²) / 2);
    // gains of 1 and 0.5 would give 10·log10 0.625, about -2.04 dB.
    const auto trimDb = static_cast<float> (10.0 * std::log10 ((layer.gain[0] * layer.gain[0] + layer.gain[1] * layer.gain[1]) / 2.0));

    // Threshold 11 would compress hard if the unit were in, so a diagonal curve here shows the
    // switch really takes the compression out.
    const auto curve = transferCurve (unit, settings ({ { activeParam, 0.0f }, { thresholdParam, 11.0f } }));
    ASSERT_EQ (curve.size(), 21u);
    for (const auto& [in, out] : curve)
        EXPECT_NEAR (out - trimDb, in, 0.01f) << "at " << in << " dB";
}

TEST_F (ProbeTest, SwitchedOutUnitHasAFlatResponseAtTheLeftTrim)
{
    UnitLayer layer (calibration());
    layer.prepare (48000.0);
    // The response follows the left channel's trim alone, 20·log10 g0.
    const auto trimDb = static_cast<float> (20.0 * std::log10 (layer.gain[0]));

    const auto response = responseCurve (unit, settings ({ { activeParam, 0.0f } }));
    ASSERT_EQ (response.size(), 241u);
    for (const auto& [hz, db] : response)
    {
        // Only 200 Hz to 15 kHz is held to 0.02 dB; the band edges are left free.
        if (hz >= 200.0f && hz <= 15000.0f)
        {
            EXPECT_NEAR (db, trimDb, 0.02f) << hz << " Hz";
        }
    }
}

TEST_F (ProbeTest, TiltedEqualiserTiltsTheMeasuredResponse)
{
    // Frequencies land on the right bins: a tilt up lifts the top against the bass, a tilt down the reverse.
    struct Case { float eqGainDial; float sign; };
    for (const auto c : { Case { 11.0f, 1.0f }, Case { 0.0f, -1.0f } })
    {
        const auto response = responseCurve (
            unit, settings ({ { eqOnParam, 1.0f }, { eqGainParam, c.eqGainDial }, { eqFreqParam, 5.0f } }));
        ASSERT_EQ (response.size(), 241u);
        const auto at = [&response] (size_t j) { return response[j].second; };
        // The sign turns one comparison into both: a tilt up needs the point at index 200 more
        // than 6 dB above the one at index 40, a tilt down the reverse.
        EXPECT_GT (c.sign * (at (200) - at (40)), 6.0f) << "dial " << c.eqGainDial << ": " << at (40) << " dB at "
                                                       << response[40].first << " Hz, " << at (200) << " dB at " << response[200].first << " Hz";
    }
}

TEST_F (ProbeTest, SlopeAboveTheKneeFollowsTheEngineLaw)
{
    // Threshold dial 11 puts the knee near -42 dB RMS; the points from -30 to -12 dB lie well above it.
    struct Case { float ratioDial; };
    for (const auto c : { Case { 3.0f }, Case { 5.0f } })
    {
        // The gain-reduction limit is off and attack is at zero, so the measured static curve can
        // follow the slope law alone.
        const auto values = settings ({ { thresholdParam, 11.0f }, { ratioParam, c.ratioDial }, { grLimitOnParam, 0.0f },
                                        { attackParam, 0.0f } });
        HwCorvaneCompPort port;
        port.prepare (48000.0, 256);
        // The engine's law gives the slope from the calibrated ratio value, and output above the
        // knee should rise by 1 - slope dB per dB: an engine slope of 0.75 would give 0.25.
        const auto engineSlope = qx::laws::valueAt (qx::laws::slope, port.calibrated (ratioParam, values[ratioParam]));

        const auto curve = transferCurve (unit, values);
        ASSERT_EQ (curve.size(), 21u);
        double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;
        for (const auto& [in, out] : curve)
        {
            // Keeps the seven points from -30 to -12 dB; the half-dB margins keep the float
            // comparison clear of the end points.
            if (in < -30.5f || in > -11.5f)
                continue;
            sx += in; sy += out; sxx += in * in; sxy += in * out; ++n;
        }
        // Least-squares slope of output against input over those points.
        const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        EXPECT_NEAR (slope, 1.0 - engineSlope, 0.01) << "ratio dial " << c.ratioDial;
    }
}

TEST_F (ProbeTest, TwoQuickRequestsGiveOneResultFromTheSecond)
{
    // The unit is switched out in the first request, so its curve differs from the second's, as
    // the EXPECT_NE confirms.
    const auto first = settings ({ { activeParam, 0.0f } });
    const auto second = settings ({ { thresholdParam, 11.0f }, { ratioParam, 8.0f } });
    const auto expected = transferCurve (unit, second);

    Analyser analyser (unit);
    auto& probe = analyser.addProbe();
    probe.request (requestFor (Measure::transfer, first));
    // Sent at once without waiting: the second replaces the first, and only its result may arrive.
    probe.request (requestFor (Measure::transfer, second));
    MeasureResult result;
    ASSERT_TRUE (waitForResult (probe, result));
    EXPECT_EQ (result.curve, expected);
    EXPECT_NE (result.curve, transferCurve (unit, first));

    // Once the probe is idle, no late result from the first request may still be waiting.
    while (! probe.isIdle())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_FALSE (probe.take (result));
}

// One thread serves every probe in turn: each gets the result of its own request.
TEST_F (ProbeTest, OneAnalyserServesEveryProbe)
{
    const auto values = settings ({ { thresholdParam, 9.0f }, { eqOnParam, 1.0f }, { gainParam, 6.0f } });
    Analyser analyser (unit);
    std::vector<Analyser::Probe*> probes;
    for (auto what : { Measure::transfer, Measure::response, Measure::sine, Measure::transfer })
    {
        probes.push_back (&analyser.addProbe());
        // Four probes, two of them with the same transfer request; the sine runs at 44100 Hz to
        // differ from the rest.
        probes.back()->request (requestFor (what, values, what == Measure::sine ? 44100.0 : 48000.0));
    }
    std::vector<MeasureResult> results (probes.size());
    for (size_t i = 0; i < probes.size(); ++i)
        ASSERT_TRUE (waitForResult (*probes[i], results[i])) << "probe " << i;

    EXPECT_EQ (results[0].curve, transferCurve (unit, values));
    EXPECT_EQ (results[1].curve, responseCurve (unit, values));
    EXPECT_EQ (results[2].capture.output, sineCapture (unit, values, 44100.0).output);
    EXPECT_EQ (results[3].curve, results[0].curve);
}

TEST_F (ProbeTest, DestroyingMidMeasurementStopsWithinOneChunk)
{
    std::atomic<int> afterExit { 0 };
    auto counting = unit;
    counting.makePort = [&afterExit] { return std::make_unique<CountingPort> (afterExit); };

    for (int round = 0; round < 5; ++round)
    {
        auto analyser = std::make_unique<Analyser> (counting);
        auto& probe = analyser->addProbe();
        const int before = CountingPort::processed.load();
        // A transfer at 192 kHz takes long enough that it is still running after 100 chunks, as
        // the ASSERT confirms before destruction.
        probe.request (requestFor (Measure::transfer, settings ({}), 192000.0));
        while (CountingPort::processed.load() < before + 100)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_FALSE (probe.isIdle());
        // Reset just before destruction, so at most the chunk in progress may be counted.
        afterExit = 0;
        analyser.reset();
        EXPECT_LE (afterExit.load(), 1) << "round " << round;
    }
}

// The analyser stops its thread before its probes go: a request picked up
// during destruction must never reach a probe that is gone.
TEST_F (ProbeTest, DestroyedRightAfterARequestManyTimes)
{
    const auto values = settings ({});
    // Nothing is asserted: this test fails only if destroying the analyser right after requests,
    // some of them replaced at another rate, crashes or hangs.
    for (int round = 0; round < 200; ++round)
    {
        Analyser analyser (unit);
        for (auto what : { Measure::transfer, Measure::response, Measure::sine })
        {
            auto& probe = analyser.addProbe();
            probe.request (requestFor (what, values, 48000.0, round % 2 == 0));
            if (round % 3 == 0)
                probe.request (requestFor (what, values, 44100.0));
        }
    }
}

TEST_F (ProbeTest, SinePeriodAndHarmonicCutOffs)
{
    struct Case { double rate; int period; double frequency; int measured; };
    // Frequency is rate / period: 44100 / 44 is 1002.2727 Hz. The measured counts match harmonics
    // strictly below half the rate, up to the tenth: at 16000 Hz they run to 7000 Hz, at 8000 Hz
    // the fourth harmonic at 4000 Hz is already excluded.
    const Case cases[] = {
        { 48000.0, 48, 1000.0, 10 },
        { 44100.0, 44, 1002.2727, 10 },
        { 16000.0, 16, 1000.0, 7 },
        { 8000.0, 8, 1000.0, 3 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sinePeriodAt (c.rate), c.period);
        const auto capture = sineCapture (unit, settings ({ { thresholdParam, 11.0f }, { gainParam, 11.0f } }), c.rate);
        EXPECT_NEAR (capture.frequency, c.frequency, 1.0e-3) << c.rate;
        // The capture holds two periods of input and of output.
        EXPECT_EQ (capture.input.size(), static_cast<size_t> (2 * c.period));
        EXPECT_EQ (capture.output.size(), static_cast<size_t> (2 * c.period));
        // Harmonic levels are relative to the fundamental; harmonic n sits at index n - 1, and
        // -140 dB marks one that is not measured.
        EXPECT_EQ (capture.harmonicsDb[0], 0.0f);
        for (int n = 2; n <= 10; ++n)
        {
            if (n <= c.measured)
                EXPECT_GT (capture.harmonicsDb[n - 1], -140.0f) << c.rate << " Hz, harmonic " << n;
            else
                EXPECT_EQ (capture.harmonicsDb[n - 1], -140.0f) << c.rate << " Hz, harmonic " << n;
        }
    }
}

TEST_F (ProbeTest, HardSettingDistortsMoreThanACleanOne)
{
    const auto clean = sineCapture (unit, settings ({ { activeParam, 0.0f } }), 48000.0);
    const auto hard = sineCapture (unit, settings ({ { thresholdParam, 11.0f }, { ratioParam, 11.0f }, { attackParam, 0.0f },
                                                     { releaseParam, 0.0f }, { gainParam, 11.0f } }),
                                   48000.0);
    EXPECT_LT (clean.thdPercent, 0.1f);
    // The hard setting must distort at least ten times as much as the switched-out unit, and by
    // more than 1 %.
    EXPECT_GT (hard.thdPercent, clean.thdPercent * 10.0f);
    EXPECT_GT (hard.thdPercent, 1.0f);
}

TEST_F (ProbeTest, AUnitWithoutAPortGivesEmptyResults)
{
    auto portless = unit;
    // With no port factory, every measurement comes back empty and the fundamental sits at the
    // -140 dB floor.
    portless.makePort = nullptr;
    EXPECT_TRUE (transferCurve (portless, settings ({})).empty());
    const auto capture = sineCapture (portless, settings ({}), 48000.0);
    EXPECT_TRUE (capture.output.empty());
    EXPECT_EQ (capture.fundamentalDb, -140.0f);
}

} // namespace
