// Checks of what comes out: finite, bounded output for hostile inputs and
// under random automation, and a bypass that passes the input through exactly,
// delayed by the latency the plug-in reports.

#include "HostedAudio.h"
#include "Levels.h"
#include "Parameters.h"
#include "Signals.h"
#include "Validation.h"

#include <cmath>

namespace quillmoor::host
{

namespace
{
// Every check here runs at 48 kHz and 512-frame blocks, except the automation check's own block
// size.
constexpr double rate = 48000.0;
constexpr int block = 512;

enum class Input
{
    silence,
    fullScaleNoise,
    denormals,
    dc
};

// Every input is one second long, since callers pass the rate as the frame count; the return after
// the switch is reached only by a value outside the four listed.
juce::AudioBuffer<float> makeInput (Input input, int channels, int frames)
{
    switch (input)
    {
        case Input::silence: return signals::constant (channels, frames, 0.0f);
        case Input::fullScaleNoise: return signals::noise (channels, frames, 1.0f, 7);
        case Input::denormals: return signals::denormals (channels, frames, 11);
        // 0.5 is 20*log10(0.5), about -6 dBFS, which the description below states.
        case Input::dc: return signals::constant (channels, frames, 0.5f);
    }
    return signals::constant (channels, frames, 0.0f);
}

juce::String describe (Input input)
{
    switch (input)
    {
        case Input::silence: return "silence";
        case Input::fullScaleNoise: return "full-scale noise";
        case Input::denormals: return "denormals";
        case Input::dc: return "DC at -6 dBFS";
    }
    return {};
}

// Only subnormals are counted; zeros are classed as FP_ZERO and do not count.
int countSubnormals (const juce::AudioBuffer<float>& audio)
{
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::fpclassify (audio.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
    return count;
}

// Denormal input must not come out as denormals either: they slow down every
// plug-in after this one.
class BoundedOutputCheck : public Check
{
public:
    explicit BoundedOutputCheck (Input kind) : input (kind) {}

    juce::String name() const override { return "finite, bounded output for " + describe (input); }

    CheckResult run (ValidationContext& context) override
    {
        auto made = context.prepared (rate, block);
        if (! made.ok)
            return CheckResult::failed (made.message);

        // The input has as many channels as bufferChannels gives for this instance.
        auto audio = makeInput (input, bufferChannels (*made.instance), static_cast<int> (rate));
        processInBlocks (*made.instance, audio, fixedBlocks (block));

        const auto output = outputsOf (*made.instance, audio);
        const auto judged = judgeOutput (output);
        const int subnormals = countSubnormals (output);
        // Denormals fail a run only when judgeOutput passed it, so a non-finite or unbounded
        // verdict is reported in their place.
        if (judged.verdict == CheckResult::Verdict::pass && subnormals > 0)
            return CheckResult::failed (juce::String (subnormals) + " output samples are denormal");
        return judged;
    }

private:
    Input input;
};

class AutomationCheck : public Check
{
public:
    juce::String name() const override { return "random parameter automation stays finite and bounded"; }

    CheckResult run (ValidationContext& context) override
    {
        // 3 s at 48 kHz is 144,000 frames: 562 blocks of 256 and a last one of 128.
        constexpr int automationBlock = 256;
        auto made = context.prepared (rate, automationBlock);
        if (! made.ok)
            return CheckResult::failed (made.message);
        auto& plugin = *made.instance;
        const auto parameters = hostParameters (plugin);
        if (parameters.isEmpty())
            return CheckResult::passed ("the plug-in has no parameters");

        auto audio = loopFor (plugin, rate, 3.0);
        auto& random = context.random;
        for (int start = 0; start < audio.getNumSamples(); start += automationBlock)
        {
            // nextInt(3) gives 0 to 2, so each block gets 1 to 3 moves, and the same parameter can
            // be picked more than once.
            for (int moves = 1 + random.nextInt (3); moves > 0; --moves)
            {
                auto* parameter = parameters[random.nextInt (parameters.size())];
                parameter->setValue (randomValueFor (*parameter, random));
            }
            processBlock (plugin, audio, start, std::min (automationBlock, audio.getNumSamples() - start));
        }
        // The whole three seconds are judged once, after every block has run.
        return judgeOutput (outputsOf (plugin, audio));
    }
};

class BypassCheck : public Check
{
public:
    juce::String name() const override { return "bypass gives the input delayed by exactly the reported latency"; }

    CheckResult run (ValidationContext& context) override
    {
        auto made = context.prepared (rate, block);
        if (! made.ok)
            return CheckResult::failed (made.message);
        auto& plugin = *made.instance;
        auto* bypass = plugin.getBypassParameter();
        if (bypass == nullptr)
            return CheckResult::failed ("the plug-in offers the host no bypass parameter");

        // Bypass is switched on before any audio, so every processed frame should already be
        // passed through.
        bypass->setValue (1.0f);
        // Half-scale noise fills one second, and a copy is kept unchanged to compare against.
        const auto input = signals::noise (bufferChannels (plugin), static_cast<int> (rate), 0.5f, 13);
        auto audio = input;

        // The latency is read after the first block: an LV2 plug-in reports it from a port it writes while running.
        processBlock (plugin, audio, 0, block);
        const int latency = plugin.getLatencySamples();
        // Processing resumes at frame 512, after the block already run, so no frame is processed
        // twice.
        processInBlocks (plugin, audio, fixedBlocks (block), block);
        return compareDelayed (input, outputsOf (plugin, audio), latency);
    }

private:
    static CheckResult compareDelayed (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int latency)
    {
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
        {
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Frames before the latency must be exactly zero, and later ones must equal the
                // input bit for bit: there is no tolerance here.
                const float expected = i >= latency ? input.getSample (ch, i - latency) : 0.0f;
                if (output.getSample (ch, i) != expected)
                    return CheckResult::failed ("with a reported latency of " + juce::String (latency) + " samples, frame "
                                                + juce::String (i) + " of channel " + juce::String (ch + 1)
                                                + " is not the input delayed by that much");
            }
        }
        return CheckResult::passed ("latency " + juce::String (latency) + " samples");
    }
};
} // namespace

void addSignalChecks (std::vector<std::unique_ptr<Check>>& checks)
{
    // One bounded-output check is made for each of the four inputs.
    for (const auto input : { Input::silence, Input::fullScaleNoise, Input::denormals, Input::dc })
        checks.push_back (std::make_unique<BoundedOutputCheck> (input));
    checks.push_back (std::make_unique<AutomationCheck>());
    checks.push_back (std::make_unique<BypassCheck>());
}

} // namespace quillmoor::host
