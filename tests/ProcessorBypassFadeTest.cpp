// Switching the host bypass crossfades between the processed signal and the
// input delayed by the reported latency, so it never clicks.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmoor;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
constexpr int blocks = 40;
constexpr int switchBlock = 10;

// How a host bypasses: through the bypass parameter, or (an LV2 host) by
// calling processBlockBypassed instead of processBlock.
enum class Host { parameter, lv2Port };

// Plays a loud tone through the product at a setting far from unity gain,
// with the bypass on from the start, never, or switched at switchBlock.
std::vector<float> render (bool bypassFirst, bool bypassAfter, Host host = Host::parameter)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (host == Host::lv2Port ? juce::AudioProcessor::wrapperType_LV2
                                                                         : juce::AudioProcessor::wrapperType_Undefined);
    hw::Processor p (hwcorvanecomp::makeUnit());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& tree = p.parameterTree();
    tree.getParameter ("threshold")->setValueNotifyingHost (0.9f);
    tree.getParameter ("gain")->setValueNotifyingHost (0.9f);
    bool bypassed = bypassFirst;
    auto* bypass = p.getBypassParameter();
    EXPECT_EQ (bypass == nullptr, host == Host::lv2Port) << "an LV2 host sees no bypass parameter";
    if (bypass != nullptr)
        bypass->setValueNotifyingHost (bypassFirst ? 1.0f : 0.0f);
    p.prepareToPlay (rate, blockSize);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == switchBlock)
            bypassed = bypassAfter;
        if (b == switchBlock && bypass != nullptr)
            bypass->setValueNotifyingHost (bypassAfter ? 1.0f : 0.0f);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = static_cast<double> (b * blockSize + i) / rate;
            const auto x = static_cast<float> (0.7 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        if (bypass == nullptr && bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        EXPECT_EQ (tree.getParameter (hw::bypassId)->getValue() >= 0.5f, bypassed) << "the window sees the host's bypass";
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}
} // namespace

TEST (ProcessorBypassFade, SwitchingBlendsTheAlignedPathsLinearlyOverTenMilliseconds)
{
    const auto processed = render (false, false);
    const auto bypassed = render (true, true);
    const int fadeLength = static_cast<int> (std::round (hw::Processor::bypassFadeSeconds * rate));
    const int from = switchBlock * blockSize;

    struct Case { const char* name; bool first, after; const std::vector<float>& before; const std::vector<float>& settled; };
    for (const auto& c : { Case { "bypass on", false, true, processed, bypassed },
                           Case { "bypass off", true, false, bypassed, processed } })
    {
        const auto out = render (c.first, c.after);
        for (size_t i = 0; i < out.size(); ++i)
        {
            const int k = static_cast<int> (i) - from + 1;
            const float share = static_cast<float> (juce::jlimit (0, fadeLength, k)) / static_cast<float> (fadeLength);
            const float expected = c.before[i] + share * (c.settled[i] - c.before[i]);
            ASSERT_NEAR (out[i], expected, 2e-6f) << c.name << " at sample " << i;
            if (k <= 0 || k >= fadeLength)
            {
                ASSERT_EQ (out[i], k <= 0 ? c.before[i] : c.settled[i]) << c.name << " at sample " << i;
            }
        }
    }

    float largest = 0.0f;
    for (int i = from; i < from + fadeLength; ++i)
        largest = std::max (largest, std::abs (processed[static_cast<size_t> (i)] - bypassed[static_cast<size_t> (i)]));
    EXPECT_GT (largest, 0.1f) << "the two paths differ, so an unfaded switch would step";
}

// An LV2 host's bypass is its designated port, which JUCE's wrapper turns into
// calls of processBlockBypassed: it fades and sounds exactly as the parameter does.
TEST (ProcessorBypassFade, AnLv2HostsPortBypassesAsTheParameterDoes)
{
    for (const auto& [first, after] : { std::pair { false, true }, std::pair { true, false }, std::pair { true, true } })
        EXPECT_EQ (render (first, after, Host::lv2Port), render (first, after)) << first << " then " << after;
}
