// The transfer display on a real processor: the live dot follows a steady
// tone played through it, and the probe's curve of the processor's settings
// is drawn where its levels say.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"
#include "HwTransferDisplay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace quillmoor::hw;

constexpr double rate = 48000.0;
constexpr int block = 480;

class TransferDisplayLiveTest : public ::testing::Test
{
protected:
    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    /** The processor's parameters as normalised values, in the unit's order. */
    std::vector<float> values()
    {
        std::vector<float> v;
        for (const auto& p : processor.unitSpec().params)
            v.push_back (processor.parameterTree().getParameter (p.id)->getValue());
        return v;
    }

    /** Plays blocks of a 1 kHz sine of the given RMS level; returns the output's RMS level, dBFS. */
    float play (int blocks, float rmsDb)
    {
        const auto peak = std::sqrt (2.0f) * juce::Decibels::decibelsToGain (rmsDb);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b, t += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto x = peak * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (t + i) / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    sum += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
        }
        return levelDb (std::sqrt (sum / (2.0 * blocks * block)));
    }

    Processor processor { hwcorvanecomp::makeUnit() };
    LookAndFeel lnf { Theme() };
    TransferDisplay display { lnf };
    FeedCollector collector;
    long t = 0;
};

TEST_F (TransferDisplayLiveTest, DotSitsAtTheLevelsOfASteadyToneThroughTheProcessor)
{
    set ("threshold", 11.0f);
    set ("ratio", 5.0f);
    processor.prepareToPlay (rate, block);
    collector.start();
    play (100, -10.0f);
    collector.collect (processor.taps(), rate, false);   // the attack settles before the tick measured

    const float outDb = play (10, -10.0f);
    display.feed (collector.collect (processor.taps(), rate, false));
    ASSERT_TRUE (display.newestDot().has_value());
    EXPECT_NEAR (display.newestDot()->first, -10.0f, 0.1f);
    EXPECT_NEAR (display.newestDot()->second, outDb, 0.1f);
    EXPECT_LT (outDb, -11.0f) << "the tone is compressed";
}

TEST_F (TransferDisplayLiveTest, ProbeResultTakenIsDrawnAndRead)
{
    set ("threshold", 11.0f);
    set ("ratio", 3.0f);
    ASSERT_EQ (display.measureNeeds().size(), 1u);
    const auto need = display.measureNeeds()[0];
    display.measured (0, measure (processor.unitSpec(), { need.what, values(), rate, false, need.settleSeconds }, [] { return false; }));
    // The calibrated port and the knee's roundness put the reading near, not at, the dial's 2:1.
    EXPECT_TRUE (display.measuredRatio().endsWith (":1"));
    EXPECT_GT (display.measuredRatio().getFloatValue(), 1.5f);
    ASSERT_TRUE (display.measuredThreshold().has_value());

    display.setSize (320, 260);
    juce::Image image (juce::Image::ARGB, 320, 260, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
    }
    // At the top of the plot, the curve's output level at 0 dBFS in.
    const auto q = display.plotArea();
    const float s = q.getWidth();
    const auto& top = display.curve.back();
    const auto x = q.getX() + juce::jlimit (0.0f, 1.0f, (top.first + 60.0f) / 60.0f) * s - 2.0f;
    const auto y = q.getBottom() - juce::jlimit (0.0f, 1.0f, (top.second + 60.0f) / 60.0f) * s;
    const auto pixel = image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    EXPECT_GT (pixel.getAlpha(), 200) << x << "," << y;
    EXPECT_GT (pixel.getRed(), pixel.getBlue()) << "drawn in the first trace colour";
}

} // namespace
