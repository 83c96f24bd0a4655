// The display area as a user meets it: one frame of the whole unit painted
// at 1x and 2x with every display busy, and the time from a knob moving to
// the new transfer curve in the display, probe scheduling included.

#include "FaceRig.h"
#include "HwDisplayUnit.h"
#include "HwTransferDisplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
using namespace quillmoor;

/** The product's display unit at the editor's design width, with a measured curve and a busy trail. */
struct UnitRig
{
    UnitRig()
    {
        unit.setSize (1200, juce::roundToInt (unit.preferredHeight()));
        rig.set ("threshold", 9.0f);
        rig.set ("ratio", 5.0f);
        unit.waitForMeasurements (60000);
        std::vector<hw::MeterFrame> frames (3);
        for (int n = 0; n < 240; ++n)
        {
            const auto swing = 0.5f + 0.5f * std::sin (0.3f * static_cast<float> (n));
            for (auto& f : frames)
                f = { 0.8f * swing, 0.4f * swing, 0.1f * swing, 0.02f * swing, -12.0f * swing, -20.0f, 512, false };
            hw::UiFeed feed { frames.data(), 3, 48000.0, 1.0f / 30.0f, nullptr, nullptr, nullptr, 0, 0 };
            unit.feed (feed);
        }
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    facerig::Rig rig;
    hw::Analyser analyser { rig.unit };
    hw::DisplayUnit unit { rig.processor, rig.host, rig.lnf, rig.layout, rig.unit.face.displays, analyser };
};

void BM_DisplayUnitFrame (benchmark::State& state)
{
    const auto scale = static_cast<float> (state.range (0));
    UnitRig r;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1200 * scale), juce::roundToInt (r.unit.getHeight() * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        r.unit.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_DisplayUnitFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

/** Editor ticks at 30 Hz until the transfer curve differs from before. */
void tickUntilNewCurve (hw::DisplayUnit& unit, const hw::UiFeed& feed, const hw::Curve& before)
{
    for (;;)
    {
        unit.feed (feed);
        if (unit.findDisplay<hw::TransferDisplay>()->curve != before)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (33));
    }
}

// Moves Threshold, then runs editor ticks until the new curve is in the display.
void BM_KnobToCurve (benchmark::State& state)
{
    UnitRig r;
    hw::UiFeed feed;
    feed.sampleRate = static_cast<double> (state.range (0));
    tickUntilNewCurve (r.unit, feed, hw::Curve (r.unit.findDisplay<hw::TransferDisplay>()->curve));   // the first curve at this rate
    int turn = 0;
    for (auto _ : state)
    {
        const hw::Curve before = r.unit.findDisplay<hw::TransferDisplay>()->curve;
        r.rig.set ("threshold", (++turn % 2 == 0) ? 9.0f : 7.0f);
        tickUntilNewCurve (r.unit, feed, before);
    }
}
BENCHMARK (BM_KnobToCurve)->Arg (48000)->Arg (192000)->UseRealTime()->Unit (benchmark::kMillisecond);

} // namespace
