// The validator catches what it is there to catch: a healthy plug-in passes
// every check, and each known fault fails the check meant for it.

#include "FaultyPlugin.h"
#include "Validation.h"

#include <gtest/gtest.h>

namespace quillmoor::host::testing
{
namespace
{
// failed holds only the failing checks' lines and notes holds every check's line, failing or not,
// each written as "name: note".
struct Report
{
    juce::StringArray failed;
    juce::StringArray notes;
};

// The factory captures its own counter of instances made, and refusesInstance decides from the
// fault and that count whether this call fails, so runsOutOfInstances can let early instances
// through and refuse later ones.
Report validate (Fault fault, bool fixedPorts = false)
{
    ValidationContext context ([fault, made = 0] (double, int) mutable {
        if (refusesInstance (fault, made))
            return InstanceResult { false, "The plug-in could not be created.", nullptr };
        // Only instances actually made are counted; a refused call leaves the count where it was.
        ++made;
        return InstanceResult { true, {}, std::make_unique<FaultyPlugin> (fault) };
    }, fixedPorts);

    Report report;
    // The checks run in makeChecks' order against the same context, and a failing check does not
    // stop the ones after it.
    for (auto& check : makeChecks())
    {
        const auto result = check->run (context);
        if (result.verdict == CheckResult::Verdict::fail)
            report.failed.add (check->name() + ": " + result.note);
        report.notes.add (check->name() + ": " + result.note);
    }
    return report;
}

// Lines are matched by their start, so a test can name a check by a prefix of its name, such as
// "bypass gives".
bool failedCheck (const Report& report, const juce::String& nameStart)
{
    for (const auto& line : report.failed)
        if (line.startsWith (nameStart))
            return true;
    return false;
}
} // namespace

TEST (Validator, HealthyPluginPassesEveryCheck)
{
    const auto report = validate (Fault::none);
    EXPECT_TRUE (report.failed.isEmpty()) << report.failed.joinIntoString ("\n");
}

// The restore is checked from random settings, not from the defaults, which
// a plug-in that restores nothing would also reproduce.
TEST (Validator, StateRestoreStartsFromRandomSettings)
{
    const auto report = validate (Fault::none);
    EXPECT_TRUE (report.notes.joinIntoString ("\n").contains ("4 bytes of state; parameters off their default: 1"))
        << report.notes.joinIntoString ("\n");
}

struct FaultCase
{
    Fault fault;
    const char* check;
};

// The editor check opens windows: without a display it is skipped, which CI must never be.
bool displayMissing()
{
    // An unset DISPLAY and an empty one are both treated as having no display.
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty();
}

class ValidatorFault : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P (ValidatorFault, FailsTheCheckMeantForIt)
{
    // Only cases whose check name begins with "the editor" can be skipped, and only when there is
    // no display; every other fault always runs.
    if (juce::String (GetParam().check).startsWith ("the editor") && displayMissing())
    {
        // A CI run without a display fails here instead of skipping, so the editor faults cannot
        // go untested there.
        ASSERT_NE (juce::SystemStats::getEnvironmentVariable ("CI", {}), "true") << "CI runs the editor check on a display";
        GTEST_SKIP() << "no display for the editor check";
    }
    const auto report = validate (GetParam().fault);
    EXPECT_TRUE (failedCheck (report, GetParam().check)) << "failed: " << report.failed.joinIntoString ("\n");
}

// Several faults share a check: the undelayed bypass and the missing bypass parameter must both
// fail "bypass gives", and all three editor faults must fail "the editor opens".
INSTANTIATE_TEST_SUITE_P (Faults, ValidatorFault,
                          ::testing::Values (FaultCase { Fault::nanOnLoudInput, "finite, bounded output for full-scale noise" },
                                             FaultCase { Fault::passesDenormals, "finite, bounded output for denormals" },
                                             FaultCase { Fault::clickAtBlockStart, "blocks of 1, 7" },
                                             FaultCase { Fault::bypassWithoutDelay, "bypass gives" },
                                             FaultCase { Fault::noBypassParameter, "bypass gives" },
                                             FaultCase { Fault::forgetsState, "state restored" },
                                             FaultCase { Fault::refusesMono, "mono and stereo" },
                                             FaultCase { Fault::runsOutOfInstances, "create, prepare and release" },
                                             FaultCase { Fault::unstableAtHighRates, "prepare one instance in turn" },
                                             FaultCase { Fault::jumpsWhenAutomated, "random parameter automation" },
                                             FaultCase { Fault::emptyStateOffMessageThread, "state read from a worker thread" },
                                             FaultCase { Fault::nanOnSilence, "finite, bounded output for silence" },
                                             FaultCase { Fault::accumulatesDc, "finite, bounded output for DC" },
                                             FaultCase { Fault::editorOfNoSize, "the editor opens" },
                                             FaultCase { Fault::editorNeverMade, "the editor opens" },
                                             FaultCase { Fault::editorDrawsNothing, "the editor opens" }));

// With fixedPorts set, the mono-and-stereo check must accept a plug-in that takes stereo only, so
// refusesMono must not fail it.
TEST (Validator, StereoOnlyIsAcceptedFromFixedPorts)
{
    const auto report = validate (Fault::refusesMono, true);
    EXPECT_FALSE (failedCheck (report, "mono and stereo")) << report.failed.joinIntoString ("\n");
}

} // namespace quillmoor::host::testing
