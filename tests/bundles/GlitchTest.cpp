// The built bundles fed by a glitching plug-in upstream: a compressed sine
// with bursts of NaN and infinities comes out with no sample that is not a
// number, and 100 ms after each burst the level is back where it was.

#include "BundlePaths.h"
#include "HostedAudio.h"
#include "Parameters.h"
#include "PluginSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmoor::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int burstLength = 37;   // across a block boundary, so both blocks see bad samples

struct Burst
{
    double at;       // seconds
    float value;
};

const Burst bursts[] = {
    { 0.8, std::numeric_limits<float>::quiet_NaN() },
    { 1.6, std::numeric_limits<float>::infinity() },
    { 2.4, -std::numeric_limits<float>::infinity() },
};

int frameAt (double seconds) { return static_cast<int> (seconds * rate); }

// A 1 kHz sine at -12 dBFS on both channels, with the bursts written over it.
juce::AudioBuffer<float> glitchingSine()
{
    juce::AudioBuffer<float> audio (2, frameAt (3.2));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate)));
    for (const auto& burst : bursts)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = frameAt (burst.at); i < frameAt (burst.at) + burstLength; ++i)
                audio.setSample (ch, i, burst.value);
    return audio;
}

float rmsDb (const juce::AudioBuffer<float>& audio, int from, int frames)
{
    return juce::Decibels::gainToDecibels (audio.getRMSLevel (0, from, frames), -200.0f);
}

class BundleGlitch : public ::testing::TestWithParam<const char*>
{
};

TEST_P (BundleGlitch, BurstsOfNonFiniteInputLeaveNoTrace)
{
    const auto path = bundlePath (GetParam());
    ASSERT_TRUE (path.isNotEmpty()) << "no --" << GetParam() << " bundle given";
    auto opened = PluginSource::open (path);
    ASSERT_TRUE (opened.ok) << opened.message;
    auto made = opened.source->create (rate, block);
    ASSERT_TRUE (made.ok) << made.message;
    auto& plugin = *made.instance;
    ASSERT_TRUE (useChannels (plugin, 2));
    for (const auto* assignment : { "threshold=8", "ratio=6", "attack=2", "release=8" })
    {
        const auto setting = parseAssignment (plugin, assignment);
        ASSERT_TRUE (setting.ok) << setting.message;
        apply (setting);
    }

    plugin.prepareToPlay (rate, block);
    auto audio = bufferFor (plugin, glitchingSine());
    processInBlocks (plugin, audio, fixedBlocks (block));
    const auto output = outputsOf (plugin, audio);

    EXPECT_TRUE (allFinite (output));
    for (const auto& burst : bursts)
    {
        const int start = frameAt (burst.at);
        const float before = rmsDb (output, start - frameAt (0.06), frameAt (0.05));
        const float after = rmsDb (output, start + burstLength + frameAt (0.1), frameAt (0.02));
        EXPECT_NEAR (after, before, 6.0f) << "100 ms after the burst at " << burst.at << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, BundleGlitch, ::testing::Values ("vst3", "lv2"),
                          [] (const ::testing::TestParamInfo<const char*>& format) { return std::string (format.param); });
} // namespace
} // namespace quillmoor::host
