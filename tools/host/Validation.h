#pragma once

// The validator's parts: a check is a small named class that makes its own
// plug-in instances from the context and returns a verdict with a short note;
// the runner prints one line per check.

#include "PluginSource.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillmoor::host
{

/** The verdict of one check and a short note (the reason, for a failure). */
struct CheckResult
{
    enum class Verdict
    {
        pass,
        fail,
        skip
    };

    Verdict verdict = Verdict::pass;
    juce::String note;

    /** Passed, with an optional note. */
    static CheckResult passed (const juce::String& note = {}) { return { Verdict::pass, note }; }

    /** Failed, saying why. */
    static CheckResult failed (const juce::String& reason) { return { Verdict::fail, reason }; }

    /** Not run here, saying why (it counts neither way). */
    static CheckResult skipped (const juce::String& reason) { return { Verdict::skip, reason }; }
};

/** Makes a new plug-in instance for a sample rate and largest block. */
using InstanceMaker = std::function<InstanceResult (double sampleRate, int maximumBlockSize)>;

/** What every check works from: where instances come from, and a random source with a fixed seed. */
class ValidationContext
{
public:
    /** A context for instances of a bundle, which must outlive it. */
    explicit ValidationContext (const PluginSource& source);

    /** A context for instances from any maker; fixedPorts tells that the plug-in offers one layout only. */
    ValidationContext (InstanceMaker maker, bool fixedPorts);

    /** A new, unprepared instance. */
    InstanceResult create (double sampleRate, int blockSize) const { return make (sampleRate, blockSize); }

    /** A new instance with the given main channels, prepared for real-time use at the rate and block size. */
    InstanceResult prepared (double sampleRate, int blockSize, int channels = 2);

    /** True for an LV2 bundle: its ports are written into it, so it offers the one layout it was built with. */
    bool portsAreFixed() const noexcept { return fixed; }

    juce::Random random { 0x51ab };

private:
    InstanceMaker make;
    bool fixed = false;
};

/** One check a careful host makes. */
class Check
{
public:
    virtual ~Check() = default;

    /** What the check verifies, as its report line says it. */
    virtual juce::String name() const = 0;

    /** Runs the check on instances it makes from the context. */
    virtual CheckResult run (ValidationContext& context) = 0;
};

/** Every check, in the order the report lists them. */
std::vector<std::unique_ptr<Check>> makeChecks();

//==============================================================================
// Shared by the checks.

/** The loudest sample a check accepts before calling the output unbounded: +24 dBFS. */
constexpr float outputBound = 15.85f;

/** Fails for a non-finite sample or one beyond the bound; passes with the output peak as note. */
CheckResult judgeOutput (const juce::AudioBuffer<float>& output);

/** The validator's everyday signal: the drum-and-bass loop, shaped to the plug-in's buffer. */
juce::AudioBuffer<float> loopFor (const juce::AudioProcessor& plugin, double sampleRate, double seconds);

/** Sets every parameter but the bypass to a random legal value. */
void randomiseParameters (juce::AudioProcessor& plugin, juce::Random& random);

/** A random value a parameter can take: 0 or 1 for a switch, a step for a stepped one. */
float randomValueFor (const juce::AudioProcessorParameter& parameter, juce::Random& random);

/** The checks of each family, which makeChecks puts together. */
void addLifecycleChecks (std::vector<std::unique_ptr<Check>>& checks);
void addSignalChecks (std::vector<std::unique_ptr<Check>>& checks);
void addStateChecks (std::vector<std::unique_ptr<Check>>& checks);
void addEditorChecks (std::vector<std::unique_ptr<Check>>& checks);

} // namespace quillmoor::host
