// The product's faceplate as a whole: lamps lit by a real processor block
// through the taps, what it paints (sampled pixels of the photograph's
// controls) and the substitute panel drawn when the photograph is missing.

#include "FaceRig.h"
#include "HwFaceKnob.h"
#include "HwFaceLamp.h"
#include "HwFaceSwitch.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using Kind = hw::ControlSpec::Kind;

namespace
{
// Rounds the fractional point to the nearest pixel and returns JUCE's perceived brightness in
// 0..1, so the tests compare regions by a margin rather than by exact colour.
float brightness (const juce::Image& image, juce::Point<float> at)
{
    return image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y)).getPerceivedBrightness();
}

// Runs a second of a loud stereo sine through the processor, block by block.
void runLoudSine (hw::Processor& processor)
{
    // 100 blocks of 480 samples at 48 kHz make 48000 samples, which is the one second named above.
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // t counts samples across blocks, so the sine's phase carries on from block to block;
    // restarting it in every block would put a jump every 10 ms.
    int t = 0;
    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < block; ++i, ++t)
        {
            // A 440 Hz sine at peak 0.9, written identically to both channels.
            const auto x = 0.9f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * static_cast<float> (t) / static_cast<float> (rate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor.processBlock (buffer, midi);
    }
}
} // namespace

// Controls must come out in layout order with the layout's ids, and each must have the class that
// matches its kind. After that, the art scale must follow the faceplate's width.
TEST (Faceplate, BuildsEveryLayoutControlInOrderOverTheArt)
{
    facerig::Rig rig;
    ASSERT_TRUE (rig.faceplate->hasArt());
    ASSERT_EQ (rig.faceplate->controls().size(), rig.layout.controls.size());
    for (size_t i = 0; i < rig.layout.controls.size(); ++i)
    {
        auto* control = rig.faceplate->controls()[i].get();
        const auto& spec = rig.layout.controls[i];
        EXPECT_EQ (control->controlSpec().id, spec.id);
        // Only knob and lamp are tested by name; a spec of any other kind is expected to be built
        // as a FaceSwitch.
        const auto ofItsKind = spec.kind == Kind::knob ? dynamic_cast<hw::FaceKnob*> (control) != nullptr
                             : spec.kind == Kind::lamp ? dynamic_cast<hw::FaceLamp*> (control) != nullptr
                                                       : dynamic_cast<hw::FaceSwitch*> (control) != nullptr;
        EXPECT_TRUE (ofItsKind) << spec.id;
    }
    // Every badge's ink must be exactly one of these two colours.
    for (const auto& badge : rig.faceplate->faceLayout().badges)
        EXPECT_TRUE (badge.ink == juce::Colour (0xff1e1e20) || badge.ink == juce::Colour (0xffededea)) << badge.id;

    auto* knob = rig.faceplate->control ("l_gain");
    ASSERT_NE (knob, nullptr);
    // The two expectations fit a scale of width / 3200: at the rig's starting width of 1200 it is
    // 0.375, and at 2400 it is 0.75.
    EXPECT_FLOAT_EQ (knob->artScale(), 1200.0f / 3200.0f);
    // The knob's integer bounds are the smallest rectangle that holds the fractional area the
    // faceplate computes for its spec.
    EXPECT_EQ (knob->getBounds(), rig.faceplate->areaOf (knob->controlSpec()).getSmallestIntegerContainer());
    rig.setWidth (2400);
    EXPECT_FLOAT_EQ (knob->artScale(), 0.75f);
}

TEST (Faceplate, EveryLampFollowsARealProcessorBlock)
{
    facerig::Rig rig;
    // These settings are meant to leave the loud sine reduced by a moderate amount, so that some
    // reduction lamps light and others stay dark.
    rig.set ("threshold", 11.0f);
    rig.set ("ratio", 2.0f);
    rig.set ("grLimitOn", 1.0f);
    rig.set ("grLimit", 0.0f);
    runLoudSine (rig.processor);

    hw::FeedCollector collector;
    // The collector is started before collect reads the processor's taps.
    collector.start();
    const auto& feed = collector.collect (rig.processor.taps(), 48000.0, false);
    ASSERT_GT (feed.frameCount, 0);
    // grDb is negative while gain is reduced, so it is negated. The last frame is the latest state
    // after the second of audio.
    const auto reduction = -feed.frames[feed.frameCount - 1].grDb;
    ASSERT_GT (reduction, 1.5f) << "the loud sine is reduced";
    ASSERT_LT (reduction, 19.5f) << "but not past the last lamp";
    rig.faceplate->feed (feed);

    int lamps = 0, lit = 0;
    for (const auto& control : rig.faceplate->controls())
    {
        const auto& s = control->controlSpec();
        if (s.kind != Kind::lamp)
            continue;
        ++lamps;
        // A lamp driven by reductionOver lights only when the reduction reaches its threshold.
        // Every other lamp is expected to be lit while the processor runs.
        const auto expected = s.lamp.kind == hw::LampSource::Kind::reductionOver ? reduction >= s.lamp.threshold : true;
        EXPECT_EQ (control->isLit(), expected) << s.id << " at " << reduction << " dB";
        lit += control->isLit() ? 1 : 0;
    }
    EXPECT_EQ (lamps, 28);
    // More than 2 lit and fewer than all 28 shows that the reduction lamps split at the measured
    // level.
    EXPECT_GT (lit, 2);
    EXPECT_LT (lit, 28);

    // With bypass on, a fresh collection must leave every lamp dark, including the lamps that are
    // lit regardless of reduction.
    rig.set (hw::bypassId, 1.0f);
    rig.faceplate->feed (collector.collect (rig.processor.taps(), 48000.0, false));
    for (const auto& control : rig.faceplate->controls())
        EXPECT_FALSE (control->isLit() && control->controlSpec().kind == Kind::lamp) << control->controlSpec().id << " while bypassed";
}

TEST (Faceplate, PixelsShowLitLampsAndTurnedKnobsInPlace)
{
    facerig::Rig rig;
    rig.showReduction (0.0f);
    const auto dark = rig.render();
    rig.showReduction (-20.0f);
    const auto lit = rig.render();
    // At 20 dB of reduction, each sampled lamp centre must be at least 0.1 brighter than at 0 dB.
    for (const auto* id : { "gr_l_0", "gr_l_12", "gr_r_6" })
    {
        const auto centre = rig.faceplate->areaOf (*rig.layout.find (id)).getCentre();
        EXPECT_GT (brightness (lit, centre), brightness (dark, centre) + 0.1f) << id;
    }

    rig.set ("threshold", 0.0f);
    const auto before = rig.render();
    rig.set ("threshold", 11.0f);
    const auto after = rig.render();
    juce::RectangleList<int> knobs;
    for (const auto* id : { "l_threshold", "r_threshold" })
        knobs.add (rig.faceplate->control (id)->getBounds());
    const auto& s = *rig.layout.find ("l_threshold");
    // e maps layout units to pixels in the 1200-wide render, so the pointer circle is the spec's
    // cx, cy and r scaled by e.
    const auto e = 1200.0f / rig.layout.width;
    const juce::Point<float> centre (s.cx * e, s.cy * e);
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            // Changed pixels inside the two knobs but outside the l_threshold circle, including
            // those of r_threshold, are counted in neither total.
            if (before.getPixelAt (x, y) == after.getPixelAt (x, y))
                continue;
            if (! knobs.containsPoint ({ x, y }))
                ++changedOutside;
            else if (juce::Point<float> ((float) x, (float) y).getDistanceFrom (centre) <= s.r * e)
                ++changedInside;
        }
    EXPECT_GT (changedInside, 30) << "the pointer moved";
    EXPECT_EQ (changedOutside, 0) << "nothing outside the two threshold knobs changed";
}

TEST (Faceplate, LearnMarksRingEveryControlWithAParameter)
{
    facerig::Rig rig;
    const auto plain = rig.render();
    rig.host.learning = true;
    rig.host.armed = "gain";
    const auto marked = rig.render();
    const auto ringPoint = [&] (const char* id)
    {
        // Expanding the bounds by 5 pixels reaches the place where a ring drawn around the control
        // would pass; the point is the top centre of that ring.
        const auto b = rig.faceplate->control (id)->getBounds().toFloat().expanded (5.0f);
        return juce::Point<float> (b.getCentreX(), b.getY());
    };
    const auto differs = [&] (juce::Point<float> at)
    {
        // Any difference within a 7 by 3 pixel patch counts, which allows for a ring that sits a
        // pixel or two from the expected point.
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (plain.getPixelAt ((int) at.x + dx, (int) at.y + dy) != marked.getPixelAt ((int) at.x + dx, (int) at.y + dy))
                    return true;
        return false;
    };
    // The armed id is "gain", and the control that gets the double ring is l_gain.
    EXPECT_TRUE (differs (ringPoint ("l_gain"))) << "the armed control's double ring";
    EXPECT_TRUE (differs (ringPoint ("l_attack"))) << "a dashed ring while learning";
    EXPECT_FALSE (differs (ringPoint ("gr_l_6"))) << "a lamp has no parameter and no ring";
}

TEST (Faceplate, PlaceholderPanelWhenTheArtIsMissing)
{
    // Passing false builds the rig without the photograph, so the faceplate takes its finish and
    // ink from the theme for any area.
    facerig::Rig rig (false);
    EXPECT_FALSE (rig.faceplate->hasArt());
    EXPECT_EQ (rig.faceplate->finish(), rig.lnf.theme.panel);
    EXPECT_EQ (rig.faceplate->inkFor ({ 0, 0, 100, 100 }), rig.lnf.theme.panelInk);
    const auto image = rig.render();
    const auto W = (float) image.getWidth();
    const auto H = (float) image.getHeight();
    // The screw sits at 2.5% of the width and 8% of the height; a point near it must be darker
    // than a point 20 pixels to its right.
    const juce::Point<float> screw (0.025f * W, 0.08f * H);
    EXPECT_LT (brightness (image, screw.translated (4.0f, -3.0f)), brightness (image, screw.translated (20.0f, 0.0f)) - 0.05f)
        << "a screw in the corner";
    const auto knob = rig.faceplate->areaOf (*rig.layout.find ("l_threshold")).getCentre();
    EXPECT_LT (brightness (image, knob.translated (0.0f, 8.0f)), 0.35f) << "knobs drawn in code";

    rig.showReduction (-20.0f);
    const auto lamp = rig.faceplate->areaOf (*rig.layout.find ("gr_l_3")).getCentre();
    // image is the placeholder at rest, so the lamp centre must gain more than 0.2 in brightness
    // once 20 dB of reduction is shown.
    EXPECT_GT (brightness (rig.render(), lamp), brightness (image, lamp) + 0.2f) << "lamps light in code too";
}
