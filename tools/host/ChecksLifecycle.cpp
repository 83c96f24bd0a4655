// Checks of a plug-in's life in a host: making and releasing instances,
// preparing at every common rate, every block size a host may send, and the
// channel layouts.

#include "HostedAudio.h"
#include "Levels.h"
#include "Validation.h"

namespace quillmoor::host
{

namespace
{
// Output quieter than this for the loop means the plug-in passes no signal.
constexpr float silentBelow = 0.001f;

// Five rounds each make a fresh prepared instance, feed it 0.05 s (2400 frames at 48 kHz, four
// 512-frame blocks and one of 352) and release it; any failing round stops the check and names its
// number.
class InstantiateCheck : public Check
{
public:
    juce::String name() const override { return "create, prepare and release " + juce::String (rounds) + " instances"; }

    CheckResult run (ValidationContext& context) override
    {
        for (int round = 0; round < rounds; ++round)
        {
            auto made = context.prepared (48000.0, 512);
            if (! made.ok)
                return CheckResult::failed ("round " + juce::String (round + 1) + ": " + made.message);

            auto audio = loopFor (*made.instance, 48000.0, 0.05);
            processInBlocks (*made.instance, audio, fixedBlocks (512));
            made.instance->releaseResources();
        }
        return CheckResult::passed();
    }

private:
    static constexpr int rounds = 5;
};

class SampleRatesCheck : public Check
{
public:
    juce::String name() const override { return "prepare one instance in turn at 44.1, 48, 88.2, 96, 176.4 and 192 kHz"; }

    CheckResult run (ValidationContext& context) override
    {
        // The instance starts prepared at 44.1 kHz and is still released and re-prepared at that
        // rate in the loop, so each rate goes through the same release-then-prepare sequence on
        // one instance.
        auto made = context.prepared (44100.0, 512);
        if (! made.ok)
            return CheckResult::failed (made.message);
        auto& plugin = *made.instance;

        for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        {
            plugin.releaseResources();
            plugin.prepareToPlay (rate, 512);
            auto audio = loopFor (plugin, rate, 0.5);
            processInBlocks (plugin, audio, fixedBlocks (512));

            const auto judged = judgeOutput (audio);
            // The label has one decimal place, so 44100 prints as 44.1 and 48000 as 48.0.
            const auto at = " at " + juce::String (rate / 1000.0, 1) + " kHz";
            if (judged.verdict != CheckResult::Verdict::pass)
                return CheckResult::failed (judged.note + at);
            // 0.001 is -60 dBFS; a finite but silent output fails as well.
            if (measure (audio).peak < silentBelow)
                return CheckResult::failed ("the output is silent" + at);
        }
        return CheckResult::passed();
    }
};

// Every size renders as 512-frame blocks do, to within rounding: a plug-in's
// sound must not depend on the host's buffer setting. Vector code rounds a
// little differently on short blocks, hence a tolerance far below hearing
// (and below the last bit of 24-bit audio) instead of exact equality.
class BlockSizesCheck : public Check
{
public:
    juce::String name() const override { return "blocks of 1, 7, 64, 512, 4096 frames and of varying size"; }

    CheckResult run (ValidationContext& context) override
    {
        // The reference uses 512-frame blocks on its own instance. Every other size also gets a
        // fresh instance, prepared for its largest block, so no state carries over from one render
        // to the next.
        const auto reference = render (context, 512, fixedBlocks (512));
        if (! reference.has_value())
            return CheckResult::failed ("no instance could be made");

        float largest = 0.0f;
        // 512 is not repeated here because it is the reference.
        for (const int size : { 1, 7, 64, 4096 })
            if (auto verdict = compare (context, size, fixedBlocks (size), *reference, juce::String (size), largest))
                return *verdict;

        auto& random = context.random;
        // Each varying block is 1 to 4096 frames, cut to what is left, so it never exceeds the
        // 4096 the instance is prepared for.
        const BlockSizer varying = [&random] (int left) { return std::min (left, 1 + random.nextInt (4096)); };
        if (auto verdict = compare (context, 4096, varying, *reference, "varying size", largest))
            return *verdict;
        // largest is the greatest difference met across every size, all within tolerance, because
        // any larger one has already failed the check.
        return CheckResult::passed ("all render as 512-frame blocks do, within " + dBFS (largest));
    }

private:
    // 1e-6 is -120 dBFS.
    static constexpr float tolerance = 1.0e-6f;

    // Half a second at 48 kHz is 24,000 frames; without an instance it returns nothing, and each
    // caller turns that into its own failure.
    static std::optional<juce::AudioBuffer<float>> render (ValidationContext& context, int maximum, const BlockSizer& sizer)
    {
        auto made = context.prepared (48000.0, maximum);
        if (! made.ok)
            return std::nullopt;
        auto audio = loopFor (*made.instance, 48000.0, 0.5);
        processInBlocks (*made.instance, audio, sizer);
        return audio;
    }

    // It returns nothing when the render matches, so the caller can go on to the next size, and it
    // raises largest on the way.
    static std::optional<CheckResult> compare (ValidationContext& context, int maximum, const BlockSizer& sizer,
                                               const juce::AudioBuffer<float>& reference, const juce::String& label,
                                               float& largest)
    {
        const auto audio = render (context, maximum, sizer);
        if (! audio.has_value())
            return CheckResult::failed ("no instance could be made for blocks of " + label);

        const auto judged = judgeOutput (*audio);
        if (judged.verdict != CheckResult::Verdict::pass)
            return CheckResult::failed (judged.note + " with blocks of " + label);

        // Both buffers come from loopFor at the same rate and length, so channels and frames line
        // up one to one.
        for (int ch = 0; ch < audio->getNumChannels(); ++ch)
        {
            for (int i = 0; i < audio->getNumSamples(); ++i)
            {
                const float difference = std::abs (audio->getSample (ch, i) - reference.getSample (ch, i));
                // The test is written negated so that a NaN difference, which compares false, also
                // fails.
                if (! (difference <= tolerance))
                    return CheckResult::failed ("blocks of " + label + " render differently from blocks of 512, from frame "
                                                + juce::String (i) + " of channel " + juce::String (ch + 1) + " (by "
                                                + dBFS (difference) + ")");
                largest = std::max (largest, difference);
            }
        }
        return std::nullopt;
    }
};

// Stereo is required. Mono is too, except from an LV2 bundle: its ports are
// written into the bundle, so it offers the one layout it was built with.
class LayoutsCheck : public Check
{
public:
    juce::String name() const override { return "mono and stereo layouts"; }

    CheckResult run (ValidationContext& context) override
    {
        juce::StringArray notes;
        // Stereo is tried first and any failure there ends the check; only a mono failure can be
        // excused.
        for (const int channels : { 2, 1 })
        {
            const auto label = channels == 1 ? juce::String ("mono") : juce::String ("stereo");
            auto made = context.prepared (48000.0, 512, channels);
            // A mono instance that cannot be made is only noted, and only when context reports
            // fixed ports; any other failure still fails.
            if (! made.ok && channels == 1 && context.portsAreFixed())
            {
                notes.add ("mono not offered by the LV2 bundle's fixed ports");
                continue;
            }
            if (! made.ok)
                return CheckResult::failed (made.message);

            auto audio = loopFor (*made.instance, 48000.0, 0.5);
            processInBlocks (*made.instance, audio, fixedBlocks (512));
            const auto judged = judgeOutput (audio);
            if (judged.verdict != CheckResult::Verdict::pass)
                return CheckResult::failed (judged.note + " in " + label);
            if (measure (audio).peak < silentBelow)
                return CheckResult::failed ("the " + label + " output is silent");
            notes.add (label + " works");
        }
        // The pass note lists each layout's result, for example "stereo works; mono works".
        return CheckResult::passed (notes.joinIntoString ("; "));
    }
};
} // namespace

void addLifecycleChecks (std::vector<std::unique_ptr<Check>>& checks)
{
    // Each adder appends one instance of each check in this order.
    checks.push_back (std::make_unique<InstantiateCheck>());
    checks.push_back (std::make_unique<SampleRatesCheck>());
    checks.push_back (std::make_unique<BlockSizesCheck>());
    checks.push_back (std::make_unique<LayoutsCheck>());
}

} // namespace quillmoor::host
