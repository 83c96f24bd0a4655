// Every display kind on the test unit (an EQ band into a soft clipper), fed
// by its real probes and its real processor: the EQ node's drag, the sine
// probe's drawings of the clipper, and the harmonics of the live output.

#include "support/MouseEvents.h"
#include "EqClipRig.h"
#include "HwEqCurveDisplay.h"
#include "HwHarmonicBarsDisplay.h"
#include "HwHarmonicsDisplay.h"
#include "HwProcessCurveDisplay.h"
#include "HwReadoutsDisplay.h"
#include "HwTransferDisplay.h"
#include "HwWaveshaperDisplay.h"
#include "HwWaveformDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace quillmoor;
using quillmoor::testing::EqClipRig;
using quillmoor::testing::eventAt;
using quillmoor::testing::softClip;

// Checks each display kind of the test unit against its real processor and probes, with EqClipRig
// supplying the unit, processor, host and analyser. Each test first drives the rig: set() moves a
// parameter, measure() runs the unit's probes and must succeed, and play() feeds live audio. It
// then compares the display's captured data with values worked out here, such as softClip of the
// same inputs or a direct DFT of the clipped sine. Where drawing matters, render() paints the
// whole display at its current size into a software ARGB image. tracedNear() then looks for amber
// trace pixels at coordinates from the display's own mapping.
juce::Image render (hw::Display& d)
{
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    d.paintEntireComponent (g, true);
    return image;
}

/** A pixel within a point of p drawn at full strength in the first trace colour (an amber). */
bool tracedNear (const juce::Image& image, juce::Point<float> p)
{
    // Searches the 3×3 block around the rounded point, so a curve that is antialiased or rounded
    // one pixel off still counts.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy);
            // Alpha above 200 rejects faint antialiased edges; red above blue by more than 80
            // picks out a warm colour, while greys and whites, whose red and blue are near equal,
            // fail.
            if (c.getAlpha() > 200 && c.getRed() > c.getBlue() + 80)
                return true;
        }
    return false;
}

/** The amplitude of harmonic n of the clipper's output for the 0.5 test sine, relative to the fundamental, dB. */
float clipperHarmonicDb (int n, float driveDb)
{
    // Correlates one period of the clipped 0.5 sine, sampled 4800 times, with the cosine and sine
    // of harmonic h; the magnitude is proportional to that harmonic's amplitude, and the common
    // scale cancels in the ratio below.
    const auto amplitude = [driveDb] (int h) {
        double re = 0.0, im = 0.0;
        for (int k = 0; k < 4800; ++k)
        {
            // w covers exactly one period, so every harmonic falls on a whole number of cycles and
            // does not leak into the others.
            const double w = juce::MathConstants<double>::twoPi * k / 4800.0;
            const double y = softClip (0.5f * static_cast<float> (std::sin (w)), driveDb);
            re += y * std::cos (h * w);
            im += y * std::sin (h * w);
        }
        return std::sqrt (re * re + im * im);
    };
    // For example, a harmonic at one tenth of the fundamental's amplitude gives 20·log10(0.1) =
    // -20 dB.
    return static_cast<float> (20.0 * std::log10 (amplitude (n) / amplitude (1)));
}

/** The displays of a unit that draw the sine probe's capture. */
std::vector<hw::SineCaptureDisplay*> sineDisplays (const hw::DisplayUnit& unit)
{
    // Filters by dynamic_cast, so a unit with no sine display yields an empty vector and the loops
    // over it check nothing.
    std::vector<hw::SineCaptureDisplay*> found;
    for (const auto& d : unit.getDisplays())
        if (auto* sine = dynamic_cast<hw::SineCaptureDisplay*> (d.get()))
            found.push_back (sine);
    return found;
}

// gtest builds a fresh fixture for each test, so settings such as drive or bypass never carry over
// from one test to the next.
class TestUnitDisplaysTest : public ::testing::Test
{
protected:
    EqClipRig rig;
};

TEST_F (TestUnitDisplaysTest, EveryKindIsARealDisplayAndEveryProbeDelivers)
{
    // Asserted rather than expected, since the later lookups by display type rely on the full set
    // being present.
    ASSERT_EQ (rig.unit.getDisplays().size(), 13u);
    // The transfer curve; the EQ's response, which is also the process curve's whole;
    // the process with its one part taken out; and one sine for the three sine displays
    // and the readouts' distortion line.
    EXPECT_EQ (rig.unit.measurementCount(), 4u);
    juce::StringArray chips;
    for (const auto& k : rig.unit.getTraceKeys())
        chips.add (k.label);
    // Joined with spaces, so order and any extra or missing label all show up in a single
    // comparison.
    EXPECT_EQ (chips.joinIntoString (" "), "INPUT OUTPUT GR PRE POST CURVE SPECTRUM CURVES STEREO");

    ASSERT_TRUE (rig.measure());
    EXPECT_FALSE (rig.display<hw::TransferDisplay>().curve.empty());
    EXPECT_TRUE (rig.display<hw::ProcessCurveDisplay>().hasCurves());
    EXPECT_EQ (rig.display<hw::EqCurveDisplay>().response.size(), 241u);
    for (auto* d : sineDisplays (rig.unit))
        EXPECT_EQ (d->capture.input.size(), 96u) << d->title << ": two periods of 48 samples at 48 kHz";
    auto& readouts = rig.display<hw::ReadoutsDisplay>();
    ASSERT_EQ (readouts.lines.size(), 2u);
    // The distortion line is read from the sine probe's capture and shown as a percentage.
    EXPECT_TRUE (readouts.lineText (0).endsWith (" %")) << readouts.lineText (0);
}

TEST_F (TestUnitDisplaysTest, AnEqWithoutATransferDisplayHasTheCurveProbeAndASineViewItsOwnChips)
{
    using K = hw::DisplayKind;
    // Only readouts and the EQ curve: with no transfer display, the unit still needs the response
    // probe and a sine for the readouts.
    hw::DisplayUnit eqOnly (rig.processor, rig.host, rig.lnf, rig.layout, { K::readouts, K::eqCurve }, rig.analyser);
    // The caption's separator is a non-ASCII character, so the expected string is built from its
    // UTF-8 bytes.
    EXPECT_EQ (eqOnly.getCaption(), juce::String (juce::CharPointer_UTF8 ("RESPONSE \xc2\xb7 SPECTRUM")));
    ASSERT_EQ (eqOnly.getTraceKeys().size(), 3u);
    EXPECT_EQ (eqOnly.getTraceKeys()[0].key.toString(), "tracePre");
    EXPECT_EQ (eqOnly.getTraceKeys()[2].key.toString(), "traceCurve");
    EXPECT_EQ (eqOnly.measurementCount(), 2u) << "the response, and the sine for the distortion readout line";
    // Asserted, so a timeout stops the test before the response is read.
    ASSERT_TRUE (eqOnly.waitForMeasurements (60000));
    EXPECT_EQ (eqOnly.findDisplay<hw::EqCurveDisplay>()->response.size(), 241u);

    // Beside another display, that display keeps its caption and its trace switches.
    hw::DisplayUnit withHistory (rig.processor, rig.host, rig.lnf, rig.layout, { K::grHistory, K::eqCurve }, rig.analyser);
    EXPECT_EQ (withHistory.getCaption(),
               juce::String (juce::CharPointer_UTF8 ("GAIN REDUCTION HISTORY \xc2\xb7 RESPONSE \xc2\xb7 SPECTRUM")));
    juce::StringArray historyChips;
    for (const auto& k : withHistory.getTraceKeys())
        historyChips.add (k.label);
    // Compared with the full rig's chips, SPECTRUM, CURVES and STEREO are absent from this pair.
    EXPECT_EQ (historyChips.joinIntoString (" "), "INPUT OUTPUT GR PRE POST CURVE");

    hw::DisplayUnit sine (rig.processor, rig.host, rig.lnf, rig.layout, { K::waveform, K::harmonicBars }, rig.analyser);
    juce::StringArray chips;
    for (const auto& k : sine.getTraceKeys())
        chips.add (k.key.toString());
    // Keys rather than labels are compared here; the two sine displays together give three
    // switches.
    EXPECT_EQ (chips.joinIntoString (" "), "traceIn traceOut traceHarm");
    EXPECT_EQ (sine.measurementCount(), 1u) << "the sine alone";
    ASSERT_TRUE (sine.waitForMeasurements (60000));
    for (auto* d : sineDisplays (sine))
        EXPECT_EQ (d->capture.input.size(), 96u) << d->title;
}

TEST_F (TestUnitDisplaysTest, DraggingTheEqNodeSetsTheBandAsOneUndoStepAndTheCurveFollows)
{
    ASSERT_TRUE (rig.measure());
    auto& eq = rig.display<hw::EqCurveDisplay>();
    // Before any drag the band's gain is at its default, so the response at the node's 1 kHz is
    // flat.
    EXPECT_NEAR (eq.responseAt (1000.0f), 0.0f, 0.1f) << "a flat band at its default";
    const auto node = eq.nodeArea (0);
    ASSERT_FALSE (node.isEmpty());
    EXPECT_NEAR (node.getCentreX(), eq.xFor (1000.0f), 0.5f);

    auto& undo = rig.processor.undoHistory();
    // Counted before the gesture, so the check below sees only the steps the drag adds.
    const auto points = undo.numUndoPoints();
    const juce::Point<float> target (eq.xFor (4000.0f), eq.yFor (9.0f));
    eq.mouseDown (eventAt (eq, node.getCentre()));
    // An intermediate position: several drag events must still make one undo step, and the result
    // depends only on where the mouse ends.
    eq.mouseDrag (eventAt (eq, node.getCentre().translated (30.0f, -10.0f)));
    eq.mouseDrag (eventAt (eq, target));
    eq.mouseUp (eventAt (eq, target));

    auto* freq = rig.processor.parameterTree().getParameter ("eqFreq");
    auto* gain = rig.processor.parameterTree().getParameter ("eqGain");
    // A 40 Hz tolerance at 4 kHz (1%) allows for rounding between pixels and values.
    EXPECT_NEAR (freq->convertFrom0to1 (freq->getValue()), 4000.0f, 40.0f);
    EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), 9.0f, 0.05f);
    EXPECT_EQ (undo.numUndoPoints(), points + 1) << "one drag, one undo step";

    // The next measurement puts the peak under the node, and the node on the peak.
    ASSERT_TRUE (rig.measure());
    // Read after the new measurement: the peak reaches the dragged 9 dB at 4 kHz, while 400 Hz, a
    // decade below, stays within 0.5 dB of flat.
    EXPECT_NEAR (eq.responseAt (4000.0f), 9.0f, 0.3f);
    EXPECT_NEAR (eq.responseAt (400.0f), 0.0f, 0.5f);
    EXPECT_LT (eq.nodeArea (0).getCentre().getDistanceFrom (target), 3.0f);
    const auto image = render (eq);
    // Points below, between and above the peak (4000 × 1.3 = 5200 Hz), so the drawn curve is
    // checked across its width rather than at one spot.
    for (float hz : { 300.0f, 2500.0f, 4000.0f * 1.3f })
        EXPECT_TRUE (tracedNear (image, { eq.xFor (hz), eq.yFor (eq.responseAt (hz)) })) << "the curve is drawn at " << hz;

    // One undo restores both frequency and gain, which shows the drag's two parameter changes
    // share one step.
    undo.undo();
    EXPECT_NEAR (freq->convertFrom0to1 (freq->getValue()), 1000.0f, 1.0f);
    EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), 0.0f, 1e-4f);
}

TEST_F (TestUnitDisplaysTest, BarsOfASineThroughTheClipperShowItsOddHarmonicsAtTheMeasuredLevels)
{
    // 12 dB of drive lifts the odd harmonics well above the -84 dB floor applied to the even ones.
    rig.set ("drive", 12.0f);
    ASSERT_TRUE (rig.measure());
    auto& bars = rig.display<hw::HarmonicBarsDisplay>();
    const auto& db = bars.capture.harmonicsDb;
    // Levels are relative to the fundamental, so H1 reads exactly 0 dB; index n-1 holds harmonic
    // n.
    EXPECT_EQ (db[0], 0.0f);
    for (int n : { 3, 5, 7 })
        EXPECT_NEAR (db[n - 1], clipperHarmonicDb (n, 12.0f), 0.1f) << "H" << n;
    for (int n : { 2, 4, 6 })
        EXPECT_LE (db[n - 1], -84.0f) << "a symmetric clipper adds no even harmonic: H" << n;
    // Guards against bars that pass only because everything is near silent: H3 must sit above -30
    // dB.
    EXPECT_GT (db[2], -30.0f) << "the clipper is driven hard enough to show";

    const auto image = render (bars);
    // barArea and barFor are static, so each bar's rectangle is computed exactly as the display
    // computes it for its glass.
    const auto area = hw::HarmonicBarsDisplay::barArea (bars.glass());
    for (int n = 1; n <= 7; ++n)
    {
        const auto bar = hw::HarmonicBarsDisplay::barFor (area, n, db[n - 1]);
        // Samples the bar's centre column, out of reach of any antialiasing along its sides.
        const auto alphaAt = [&] (float y) { return image.getPixelAt (juce::roundToInt (bar.getCentreX()), juce::roundToInt (y)).getAlpha(); };
        if (n % 2 == 0)
        {
            // An even harmonic at -84 dB or lower leaves its column empty just above the area's
            // bottom.
            EXPECT_EQ (alphaAt (area.getBottom() - 3.0f), 0) << "H" << n;
            continue;
        }
        // Filled 2 px inside the bar's top and clear 4 px above it, so the bar ends at its level
        // within that margin.
        EXPECT_GT (alphaAt (bar.getY() + 2.0f), 100) << "H" << n << " reaches its level";
        EXPECT_LT (alphaAt (bar.getY() - 4.0f), 100) << "H" << n << " stops at its level";
    }
}

TEST_F (TestUnitDisplaysTest, WaveshaperDrawsThePortsStaticCurveAndTheLiveDotSitsOnIt)
{
    rig.set ("drive", 12.0f);
    ASSERT_TRUE (rig.measure());
    auto& shaper = rig.display<hw::WaveshaperDisplay>();
    const auto& c = shaper.capture;
    for (size_t i = 0; i < c.input.size(); ++i)
        ASSERT_NEAR (c.output[i], softClip (c.input[i], 12.0f), 1e-4f) << i;

    const auto g = shaper.glass();
    // Mirrors the display's plot mapping: a square of half-side half centred in the glass, with
    // values divided by scale(). For example, a 300 × 200 glass gives half = min(284, 190)/2 = 95.
    const float half = std::min (g.getWidth() - 16.0f, g.getHeight() - 10.0f) / 2;
    const auto at = [&] (float x, float y) {
        const float k = shaper.scale();
        return juce::Point<float> (g.getCentreX() + half * x / k, g.getCentreY() - half * y / k);
    };
    const auto image = render (shaper);
    for (float x : { -0.45f, -0.2f, 0.1f, 0.3f, 0.45f })
        EXPECT_TRUE (tracedNear (image, at (x, softClip (x, 12.0f)))) << x;
    // The identity point at 0.45 stays unpainted, so the drawn curve is the clipper's and not a
    // straight line.
    EXPECT_FALSE (tracedNear (image, at (0.45f, 0.45f))) << "the bent curve leaves the identity line";

    rig.play (0.3, 440.0, 0.3f);
    // The live level matches the 0.3 amplitude of the tone just played.
    ASSERT_NEAR (shaper.liveLevel, 0.3f, 0.01f);
    const auto [in, out] = shaper.liveDot();
    EXPECT_NEAR (in, 0.3f, 0.04f);
    // The dot's output is softClip of its own input, so the dot lies on the drawn curve wherever
    // its input lands.
    EXPECT_NEAR (out, softClip (in, 12.0f), 1e-4f);

    // Bypassed, the probe captures the clean sine: a straight diagonal on the identity line.
    rig.processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (rig.measure());
    // Exact equality: bypass must leave every sample untouched.
    EXPECT_EQ (c.output, c.input);
    const auto clean = render (shaper);
    for (float x : { -0.4f, 0.2f, 0.45f })
        EXPECT_TRUE (tracedNear (clean, at (x, x))) << x;
}

TEST_F (TestUnitDisplaysTest, WaveformSpansTwoPeriodsOfTheTestAndTheClippedSine)
{
    rig.set ("drive", 12.0f);
    ASSERT_TRUE (rig.measure());
    auto& wave = rig.display<hw::WaveformDisplay>();
    const auto g = wave.glass();
    const juce::Rectangle<float> plot (g.getX() + 4.0f, g.getY() + 6.0f, g.getWidth() - 8.0f, g.getHeight() - 12.0f);
    // Crest height in pixels above the plot's centre line: softClip(0.5) divided by scale(), times
    // half the plot height.
    const float top = softClip (0.5f, 12.0f) / wave.scale() * plot.getHeight() / 2;
    const auto image = render (wave);
    // 96 samples across: crests at samples 12 and 60, troughs at 36 and 84, so two periods.
    ASSERT_EQ (wave.capture.input.size(), 96u);
    for (int i : { 12, 36, 60, 84 })
    {
        // 96 samples span 95 intervals, so sample i sits at i/95 of the width; sample 12, for
        // example, is about 12.6% across.
        const float x = plot.getX() + plot.getWidth() * static_cast<float> (i) / 95.0f;
        // i % 48 is the phase within a 48-sample period: 12 is a crest above the centre line, 36 a
        // trough below it.
        const float y = plot.getCentreY() + (i % 48 == 12 ? -top : top);
        EXPECT_TRUE (tracedNear (image, { x, y })) << "sample " << i;
    }
}

TEST_F (TestUnitDisplaysTest, HarmonicsOfTheLiveOutputFollowAToneFromMinusSixtyButNotMinusSeventyFive)
{
    // A tone centred on an analysis bin reads its full level there.
    auto& harmonics = rig.display<hw::HarmonicsDisplay>();
    // 37 steps of rate/size put the tone exactly on bin 37, so none of its energy spreads into
    // neighbouring bins.
    const double onBin = EqClipRig::rate * 37 / hw::Spectrum::size;
    // 10^(-75/20) ≈ 0.000178 in amplitude: too quiet to detect, so fundamentalHz stays 0.
    rig.play (0.6, onBin, std::pow (10.0f, -75.0f / 20.0f));
    EXPECT_EQ (harmonics.fundamentalHz, 0.0f);
    // At -60 dB (about 0.001) the tone is found, and reported at the bin frequency within 1 Hz.
    rig.play (0.6, onBin, std::pow (10.0f, -60.0f / 20.0f));
    EXPECT_NEAR (harmonics.fundamentalHz, onBin, 1.0);

    // Loud and driven, the clipper's third harmonic stands out of the output, its second does not.
    rig.set ("drive", 12.0f);
    rig.play (0.6, 440.0, 0.5f);
    EXPECT_NEAR (harmonics.fundamentalHz, 440.0f, 4.0f);
    // harmonics[0] is the fundamental: H3 must be within 30 dB of it and H2 more than 80 dB below,
    // as expected from an odd-only clipper.
    EXPECT_GT (harmonics.harmonics[2], harmonics.harmonics[0] - 30.0f);
    EXPECT_LT (harmonics.harmonics[1], harmonics.harmonics[0] - 80.0f);
}

} // namespace
