// validate: runs every check on the bundle and prints one PASS, FAIL or SKIP
// line per check, then the totals. The exit status is 0 only when none failed.

#include "Commands.h"
#include "DesktopAtoms.h"
#include "HostedAudio.h"
#include "Levels.h"
#include "Parameters.h"
#include "Signals.h"
#include "Validation.h"

#include <iostream>

namespace quillmoor::host
{

// The lambda holds the source by reference, so the source must outlive the context; LV2 bundles
// are treated as having fixed ports.
ValidationContext::ValidationContext (const PluginSource& source)
    : ValidationContext ([&source] (double rate, int block) { return source.create (rate, block); }, source.isLv2())
{
}

ValidationContext::ValidationContext (InstanceMaker maker, bool fixedPorts) : make (std::move (maker)), fixed (fixedPorts) {}

// The bus layout is set before prepareToPlay, because JUCE prepares a processor for the layout it
// has at that moment. A refused layout returns a failure with no instance.
InstanceResult ValidationContext::prepared (double sampleRate, int blockSize, int channels)
{
    auto created = make (sampleRate, blockSize);
    if (! created.ok)
        return created;

    if (! useChannels (*created.instance, channels))
        return { false, "The plug-in refused the " + juce::String (channels == 1 ? "mono" : "stereo") + " layout.", nullptr };

    created.instance->setNonRealtime (false);
    created.instance->prepareToPlay (sampleRate, blockSize);
    return created;
}

// The finite test comes first because comparisons with NaN are false, so the peak test alone could
// let a NaN output pass.
CheckResult judgeOutput (const juce::AudioBuffer<float>& output)
{
    if (! allFinite (output))
        return CheckResult::failed ("the output holds NaN or infinite samples");

    const auto level = measure (output);
    // For example, a peak of 20.0 fails, since the bound is 15.85 (+24 dBFS).
    if (level.peak > outputBound)
        return CheckResult::failed ("the output peaks at " + dBFS (level.peak) + ", beyond " + dBFS (outputBound));
    return CheckResult::passed ("peak " + dBFS (level.peak));
}

juce::AudioBuffer<float> loopFor (const juce::AudioProcessor& plugin, double sampleRate, double seconds)
{
    return bufferFor (plugin, signals::drumAndBassLoop (sampleRate, seconds));
}

float randomValueFor (const juce::AudioProcessorParameter& parameter, juce::Random& random)
{
    const int steps = parameter.getNumSteps();
    // Fewer than two steps, or the default count or more, is treated as continuous and gets any
    // value in [0, 1). Otherwise a step is chosen and normalised: with 5 steps, nextInt gives 0 to
    // 4, and dividing by 4 yields 0, 0.25, 0.5, 0.75 or 1.
    if (steps < 2 || steps >= juce::AudioProcessor::getDefaultNumParameterSteps())
        return random.nextFloat();
    return static_cast<float> (random.nextInt (steps)) / static_cast<float> (steps - 1);
}

// Random settings, as a user would leave them: neither the bypass nor a
// program change, which would load a program over the values set beside it.
void randomiseParameters (juce::AudioProcessor& plugin, juce::Random& random)
{
    for (auto* parameter : hostParameters (plugin))
        if (parameter != plugin.getBypassParameter() && ! isProgramChange (plugin, *parameter))
            parameter->setValue (randomValueFor (*parameter, random));
}

// The order of these calls is the order of the report lines.
std::vector<std::unique_ptr<Check>> makeChecks()
{
    std::vector<std::unique_ptr<Check>> checks;
    addLifecycleChecks (checks);
    addSignalChecks (checks);
    addStateChecks (checks);
    addEditorChecks (checks);
    return checks;
}

namespace
{
const char* labelOf (CheckResult::Verdict verdict)
{
    switch (verdict)
    {
        case CheckResult::Verdict::pass: return "PASS";
        case CheckResult::Verdict::fail: return "FAIL";
        case CheckResult::Verdict::skip: return "SKIP";
    }
    // Reached only for a value outside the three verdicts, which is then reported as a failure.
    return "FAIL";
}
} // namespace

int runValidate (Arguments& args)
{
    // Every option is taken before checkAllTaken runs, so this flag is not reported as an unknown
    // argument.
    const bool keyed = args.takeFlag ("sidechain-bus");
    for (const auto& outcome : { args.expectPositionals (1, "PLUGIN"), args.checkAllTaken() })
        if (! outcome.ok)
            return fail (outcome.message);

    // Before any instance: a hosted JUCE plug-in reads the atoms when it starts.
    provideWindowManagerAtoms();

    auto opened = PluginSource::open (args.positionals()[0]);
    if (! opened.ok)
        return fail (opened.message);

    std::cout << "validating " << opened.source->description().name << " (" << opened.source->formatName() << "), "
              << opened.source->bundle().getFullPathName() << (keyed ? ", side-chain input on" : "") << "\n";

    // With --sidechain-bus every instance has its side-chain input switched on, as a host routing a key does.
    const auto& source = *opened.source;
    ValidationContext context ([&source, keyed] (double rate, int block)
    {
        auto created = source.create (rate, block);
        // When the side chain cannot be switched on, the instance that was created is dropped and
        // a failure is reported instead.
        if (created.ok && keyed && ! useSideChain (*created.instance, 2))
            return InstanceResult { false, "The plug-in has no stereo side-chain input.", nullptr };
        return created;
    }, source.isLv2());
    // Counts are indexed by the verdict's enum value: pass 0, fail 1, skip 2. Reordering the enum
    // would shuffle the totals.
    int counts[3] = {};
    for (auto& check : makeChecks())
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = check->run (context);
        // Times each check in seconds, printed to one decimal place.
        const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        ++counts[static_cast<int> (result.verdict)];
        std::cout << labelOf (result.verdict) << "  " << check->name()
                  << (result.note.isNotEmpty() ? " - " + result.note : juce::String()) << "  ["
                  << juce::String (seconds, 1) << " s]" << std::endl;
    }

    std::cout << counts[0] << " passed, " << counts[1] << " failed";
    if (counts[2] > 0)
        std::cout << ", " << counts[2] << " skipped";
    std::cout << std::endl;
    // Skipped checks do not affect the exit status; only failures do.
    return counts[1] == 0 ? 0 : 1;
}

} // namespace quillmoor::host
