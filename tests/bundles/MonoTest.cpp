// The built bundles on a mono track: the output equals the left channel of
// the same signal played as dual mono on a stereo track, in every format.
//
// Run with the bundles' paths: quillmoor_bundle_tests --vst3 PATH --lv2 PATH.

#include "BundlePaths.h"
#include "HostedAudio.h"
#include "Parameters.h"
#include "PluginSource.h"
#include "Signals.h"

#include <gtest/gtest.h>

namespace quillmoor::host
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

struct Render
{
    bool ok = false;
    juce::String message;
    juce::AudioBuffer<float> output;
};

// A track of the given width playing the mono signal (a stereo track plays
// it on both channels) through one new instance with the given settings. A
// bundle whose ports offer no mono layout is played as a host plays it on a
// mono track: the signal on both inputs.
Render play (const PluginSource& source, const juce::AudioBuffer<float>& mono, int channels, const juce::StringArray& settings)
{
    auto made = source.create (rate, block);
    if (! made.ok)
        return { false, made.message, {} };
    auto& plugin = *made.instance;
    if (! useChannels (plugin, channels) && ! (channels == 1 && source.isLv2() && useChannels (plugin, 2)))
        return { false, "the layout was refused", {} };

    for (const auto& assignment : settings)
    {
        const auto setting = parseAssignment (plugin, assignment);
        if (! setting.ok)
            return { false, setting.message, {} };
        apply (setting);
    }

    plugin.setNonRealtime (false);
    plugin.prepareToPlay (rate, block);
    auto audio = bufferFor (plugin, mono);
    processInBlocks (plugin, audio, fixedBlocks (block));
    plugin.releaseResources();
    return { true, {}, audio };
}

class BundleMono : public ::testing::TestWithParam<const char*>
{
};

TEST_P (BundleMono, MonoTrackEqualsTheLeftOfDualMono)
{
    const auto path = bundlePath (GetParam());
    ASSERT_TRUE (path.isNotEmpty()) << "no --" << GetParam() << " bundle given";
    auto opened = PluginSource::open (path);
    ASSERT_TRUE (opened.ok) << opened.message;

    // The loop, with its left channel as the mono signal.
    const auto loop = signals::drumAndBassLoop (rate, 2.0);
    juce::AudioBuffer<float> mono (1, loop.getNumSamples());
    mono.copyFrom (0, 0, loop, 0, 0, loop.getNumSamples());

    const juce::StringArray defaults;
    const juce::StringArray hard { "threshold=8", "ratio=6", "attack=2", "release=3", "gain=3", "eqOn=on", "eqGain=8", "autoFast=on" };
    const juce::StringArray unlinked { "threshold=9", "ratio=10", "link=off", "grLimitOn=on", "grLimit=7" };
    for (const auto* settings : { &defaults, &hard, &unlinked })
    {
        SCOPED_TRACE (settings->isEmpty() ? juce::String ("default settings") : settings->joinIntoString (" "));
        const auto single = play (*opened.source, mono, 1, *settings);
        const auto dual = play (*opened.source, mono, 2, *settings);
        ASSERT_TRUE (single.ok && dual.ok) << single.message << dual.message;
        ASSERT_GT (dual.output.getMagnitude (0, 0, mono.getNumSamples()), 0.01f) << "the plug-in passes the signal";

        for (int i = 0; i < mono.getNumSamples(); ++i)
            ASSERT_EQ (single.output.getSample (0, i), dual.output.getSample (0, i)) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, BundleMono, ::testing::Values ("vst3", "lv2"),
                          [] (const ::testing::TestParamInfo<const char*>& format) { return std::string (format.param); });
} // namespace
} // namespace quillmoor::host
