// The cost of painting one frame of each level display at its design size,
// after a few seconds of a busy feed so that every history is full; and of
// each display that the test unit alone shows, with its probes' results in
// and a driven tone played through it, at 1x and 2x.

#include "EqClipRig.h"
#include "HwEnvelopeDisplay.h"
#include "HwEqCurveDisplay.h"
#include "HwHarmonicBarsDisplay.h"
#include "HwHarmonicsDisplay.h"
#include "HwGrHistoryDisplay.h"
#include "HwNeedleDisplay.h"
#include "HwParamReadoutsDisplay.h"
#include "HwReadoutsDisplay.h"
#include "HwStereoScopeDisplay.h"
#include "HwWaveformDisplay.h"
#include "HwWaveshaperDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using namespace quillmoor::hw;

// Height every level display is painted at in paintOneFrame; the displays that only the test unit
// shows take their size from the rig instead.
constexpr int designHeight = 196;

/** A feed that swings levels and gain reduction and carries a stereo history. */
class BusyFeed
{
public:
    // Each history gets FeedCollector::historyLength samples: mid is a tone whose amplitude is
    // shaped by a much slower sine, peaking at 0.4, and side is a steady tone of amplitude 0.1.
    BusyFeed() : mid (FeedCollector::historyLength), side (FeedCollector::historyLength)
    {
        for (size_t k = 0; k < mid.size(); ++k)
        {
            const auto t = static_cast<float> (k);
            mid[k] = 0.4f * std::sin (0.031f * t) * std::sin (0.0007f * t);
            side[k] = 0.1f * std::sin (0.017f * t);
        }
    }

    // Every call rewrites all three frames with values scaled by one swing in [0, 1], so
    // successive n make levels and gain reduction rise and fall. The returned reference is the
    // member feed, which points into this object's frames and histories, so it is only usable
    // while this BusyFeed lives and until the next tick.
    const UiFeed& tick (int n)
    {
        // For example, n = 0 gives swing 0.5, so the first frame field is 0.4 and the fifth is -6.
        const auto swing = 0.5f + 0.5f * std::sin (0.3f * static_cast<float> (n));
        for (auto& f : frames)
            f = { 0.8f * swing, 0.4f * swing, 0.1f * swing, 0.02f * swing, -12.0f * swing, -20.0f, 512, false };
        feed = { frames.data(), static_cast<int> (frames.size()), 48000.0, 1.0f / 30.0f,
                 mid.data(), mid.data(), side.data(), FeedCollector::historyLength, 1600 };
        return feed;
    }

private:
    // Three frames per tick, each overwritten by tick.
    std::vector<MeterFrame> frames = std::vector<MeterFrame> (3);
    std::vector<float> mid, side;
    UiFeed feed;
};

// Everything before the timed loop is setup: the display is made, sized and fed 240 ticks so its
// histories are full, and only the painting inside the loop is measured.
template <typename Make>
void paintOneFrame (benchmark::State& state, Make make, int width)
{
    // Declared first so it is destroyed last, after the display that needs it.
    const juce::ScopedJuceInitialiser_GUI gui;
    // Declared before the display, which is made from it, so it outlives the display.
    const LookAndFeel lnf { Theme() };
    std::unique_ptr<Display> display = make (lnf);
    display->setBounds (0, 0, width, designHeight);
    BusyFeed feed;
    for (int n = 0; n < 240; ++n)
        display->feed (feed.tick (n));

    // The image is cleared once; each iteration paints over what the last one left.
    juce::Image image (juce::Image::ARGB, width, designHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // The false argument means the component's own alpha level is applied while painting.
        display->paintEntireComponent (g, false);
    }
}

// Adapts a display type whose constructor takes only the look-and-feel to the make signature that
// paintOneFrame calls.
template <typename D>
std::unique_ptr<Display> plain (const LookAndFeel& lnf) { return std::make_unique<D> (lnf); }

void readouts (benchmark::State& state) { paintOneFrame (state, plain<ReadoutsDisplay>, 132); }
void grHistory (benchmark::State& state) { paintOneFrame (state, plain<GrHistoryDisplay>, 323); }
void envelope (benchmark::State& state) { paintOneFrame (state, plain<EnvelopeDisplay>, 323); }
void stereoScope (benchmark::State& state) { paintOneFrame (state, plain<StereoScopeDisplay>, 210); }

void needle (benchmark::State& state) { paintOneFrame (state, plain<NeedleDisplay>, 220); }

// The two parameters and the face live in this frame and the lambda captures them by reference, so
// they outlive the display built inside paintOneFrame.
void paramReadouts (benchmark::State& state)
{
    juce::AudioParameterFloat threshold ("threshold", "Threshold", 0.0f, 11.0f, 4.0f), ratio ("ratio", "Ratio", 0.0f, 11.0f, 4.0f);
    FaceSpec face;
    face.readoutParams = { "threshold", "ratio" };
    paintOneFrame (state, [&] (const LookAndFeel& lnf)
    {
        DisplayContext context (lnf, face);
        // Any id other than "ratio" resolves to the threshold parameter.
        context.findParam = [&] (const juce::String& id) -> juce::RangedAudioParameter* { return id == "ratio" ? &ratio : &threshold; };
        return std::make_unique<ParamReadoutsDisplay> (context);
    }, 150);
}
/** The test unit measured at a colouring setting, with a tone played through it. */
struct MeasuredTestUnit
{
    // The settings are applied before measure so that the probes see them, and the tone is played
    // afterwards so each display holds both probe results and played audio.
    MeasuredTestUnit()
    {
        rig.set ("drive", 12.0f);
        rig.set ("eqFreq", 2500.0f);
        rig.set ("eqGain", 7.5f);
        rig.measure();
        rig.play (2.0, 220.0, 0.35f);
    }

    // The first member, so JUCE is initialised before the rig is built and shut down after it is
    // gone.
    const juce::ScopedJuceInitialiser_GUI gui;
    quillmoor::testing::EqClipRig rig;
};

template <typename D>
void paintTestUnitDisplay (benchmark::State& state)
{
    MeasuredTestUnit unit;
    auto& display = unit.rig.display<D>();
    // range(0) is the scale; for example, a 300 by 150 display at 2 gives a 600 by 300 image.
    const auto scale = static_cast<float> (state.range (0));
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (display.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (display.getHeight()) * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // The transform maps the display's own coordinates onto the scaled image, so the same
        // paint code fills twice the pixels at 2x.
        g.addTransform (juce::AffineTransform::scale (scale));
        display.paintEntireComponent (g, false);
    }
}

// One tick of the two displays that analyse the sample histories themselves.
template <typename D>
void feedSpectrumDisplay (benchmark::State& state)
{
    MeasuredTestUnit unit;
    auto& display = unit.rig.display<D>();
    BusyFeed feed;
    // n rises every iteration so each timed feed carries a fresh swing, while the histories stay
    // the same.
    int n = 0;
    for (auto _ : state)
        display.feed (feed.tick (n++));
}
} // namespace

// Each test-unit display is painted at scale 1 and 2, passed as range(0).
BENCHMARK_TEMPLATE (paintTestUnitDisplay, EqCurveDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (paintTestUnitDisplay, HarmonicsDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (paintTestUnitDisplay, WaveformDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (paintTestUnitDisplay, WaveshaperDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (paintTestUnitDisplay, HarmonicBarsDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
// Only these two displays have their feeding timed.
BENCHMARK_TEMPLATE (feedSpectrumDisplay, EqCurveDisplay)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (feedSpectrumDisplay, HarmonicsDisplay)->Unit (benchmark::kMicrosecond);

// Level displays, painted at their fixed widths after the busy feed.
BENCHMARK (readouts)->Unit (benchmark::kMicrosecond);
BENCHMARK (grHistory)->Unit (benchmark::kMicrosecond);
BENCHMARK (needle)->Unit (benchmark::kMicrosecond);
BENCHMARK (envelope)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoScope)->Unit (benchmark::kMicrosecond);
BENCHMARK (paramReadouts)->Unit (benchmark::kMicrosecond);
