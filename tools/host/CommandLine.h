#pragma once

// The command line of one qmhost command: its positional arguments and its
// options, taken one by one so that anything left over is reported as unknown.

#include "HostResult.h"

#include <optional>

namespace quillmoor::host
{

/** The arguments after the command name. */
class Arguments
{
public:
    /** Splits argv (from index first on) into options ("--name value" or "--name=value") and positionals. */
    Arguments (int argc, char** argv, int first);

    /** The positional arguments, in order. */
    const juce::StringArray& positionals() const noexcept { return plain; }

    /** Removes a flag and tells whether it was given. */
    bool takeFlag (const juce::String& name);

    /** Removes every value of a repeatable option, in order. */
    juce::StringArray takeAll (const juce::String& name);

    /** Removes an option's value; its last occurrence wins. */
    std::optional<juce::String> take (const juce::String& name);

    /** Fails naming the first option nobody took, or an option that lacks its value. */
    Outcome checkAllTaken() const;

    /** Fails unless there are exactly count positionals, naming what is expected. */
    Outcome expectPositionals (int count, const juce::String& expected) const;

private:
    struct Option
    {
        juce::String name;
        juce::String value;
        bool hasValue = false;
        bool taken = false;
    };

    static bool isValueOption (const juce::String& name);

    std::vector<Option> options;
    juce::StringArray plain;
};

/** A whole number parsed from an argument, with the bounds it must lie in. */
struct IntArgument
{
    bool ok = false;
    int value = 0;
    juce::String message;
};

/** Parses a whole number within [low, high]; what names it in the error. */
IntArgument parseInt (const juce::String& text, int low, int high, const juce::String& what);

/** A sample rate in Hz ("48000" or "48k"), between 8 kHz and 384 kHz. */
struct RateArgument
{
    bool ok = false;
    double value = 0.0;
    juce::String message;
};

/** Parses a sample rate argument. */
RateArgument parseRate (const juce::String& text);

/** Takes --rate and --block, where given, into rate and blockSize (left as they are otherwise);
    fails with the sentence that refuses a bad one. */
Outcome takeRateAndBlock (Arguments& args, double& rate, int& blockSize);

/** Prints "qmhost: " and the sentence to the error stream and returns the failure status. */
int fail (const juce::String& sentence);

} // namespace quillmoor::host
