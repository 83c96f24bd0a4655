/*
 * Splits a command's arguments once into options and positionals, then lets the command claim
 * options by name. Each claim marks the option taken, so checkAllTaken, called after every claim,
 * reports whatever is left as unknown or as missing its value. A value follows "=" or, for the
 * names in valueOptions, is the next argument. parseInt, parseRate and takeRateAndBlock turn
 * option text into bounded numbers, or a sentence that fail prints.
 */
#include "CommandLine.h"

#include <iostream>

namespace quillmoor::host
{

namespace
{
// Options that are followed by a value; every other option is a flag.
const char* const valueOptions[] = { "set", "preset", "sidechain", "block", "rate", "seconds", "zoom", "scale", "signal" };
} // namespace

Arguments::Arguments (int argc, char** argv, int first)
{
    for (int i = first; i < argc; ++i)
    {
        const juce::String arg = juce::CharPointer_UTF8 (argv[i]);

        // A bare "--", or anything without that prefix such as "-x", is positional.
        if (! arg.startsWith ("--") || arg.length() <= 2)
        {
            plain.add (arg);
            continue;
        }

        Option option;
        option.name = arg.substring (2).upToFirstOccurrenceOf ("=", false, false);

        if (arg.containsChar ('='))
        {
            // Only the first "=" splits: "--set=gain=3" gives the name "set" and the value
            // "gain=3".
            option.value = arg.fromFirstOccurrenceOf ("=", false, false);
            option.hasValue = true;
        }
        else if (isValueOption (option.name) && i + 1 < argc)
        {
            // A value option takes the next argument even if it starts with "--"; given last, it
            // stays without a value, which checkAllTaken reports.
            option.value = juce::CharPointer_UTF8 (argv[++i]);
            option.hasValue = true;
        }

        options.push_back (option);
    }
}

bool Arguments::isValueOption (const juce::String& name)
{
    for (const auto* known : valueOptions)
        if (name == known)
            return true;
    return false;
}

bool Arguments::takeFlag (const juce::String& name)
{
    bool found = false;
    for (auto& option : options)
    {
        // An option that has a value never counts as a flag, and every matching occurrence is
        // marked, so a repeated flag still comes back true once.
        if (option.name == name && ! option.hasValue && ! option.taken)
        {
            option.taken = true;
            found = true;
        }
    }
    return found;
}

juce::StringArray Arguments::takeAll (const juce::String& name)
{
    juce::StringArray values;
    for (auto& option : options)
    {
        if (option.name == name && option.hasValue && ! option.taken)
        {
            option.taken = true;
            values.add (option.value);
        }
    }
    return values;
}

std::optional<juce::String> Arguments::take (const juce::String& name)
{
    const auto values = takeAll (name);
    if (values.isEmpty())
        return std::nullopt;
    // Every occurrence is taken, so the earlier ones are not reported as leftovers; the last is
    // returned.
    return values[values.size() - 1];
}

Outcome Arguments::checkAllTaken() const
{
    for (const auto& option : options)
    {
        if (option.taken)
            continue;
        // An untaken value option without a value can only be one given last with nothing after
        // it, since takeAll skips such options.
        if (isValueOption (option.name) && ! option.hasValue)
            return Outcome::failure ("--" + option.name + " needs a value.");
        return Outcome::failure ("--" + option.name + " is not an option of this command.");
    }
    return Outcome::success();
}

Outcome Arguments::expectPositionals (int count, const juce::String& expected) const
{
    if (plain.size() == count)
        return Outcome::success();
    if (plain.size() < count)
        return Outcome::failure ("Missing arguments: expected " + expected + ".");
    // With too many positionals, names the first surplus one.
    return Outcome::failure ("Unexpected argument \"" + plain[count] + "\": expected " + expected + ".");
}

IntArgument parseInt (const juce::String& text, int low, int high, const juce::String& what)
{
    const auto trimmed = text.trim();
    // At most nine digits keeps getIntValue within int range; a sign is refused, so "-5" fails
    // even when low is negative.
    const bool digits = trimmed.isNotEmpty() && trimmed.length() <= 9 && trimmed.containsOnly ("0123456789");
    const int value = digits ? trimmed.getIntValue() : 0;

    if (! digits || value < low || value > high)
        return { false, 0, what + " must be a whole number from " + juce::String (low) + " to " + juce::String (high)
                              + ", not \"" + text + "\"." };
    return { true, value, {} };
}

RateArgument parseRate (const juce::String& text)
{
    auto trimmed = text.trim().toLowerCase();
    double scale = 1.0;
    // A trailing k multiplies by 1000: "44.1k" gives 44100.
    if (trimmed.endsWithChar ('k'))
    {
        scale = 1000.0;
        trimmed = trimmed.dropLastCharacters (1);
    }

    const bool number = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.");
    const double value = number ? trimmed.getDoubleValue() * scale : 0.0;

    if (! number || value < 8000.0 || value > 384000.0)
        return { false, 0.0, "The rate must be a sample rate in Hz from 8000 to 384000 (or like 48k), not \"" + text + "\"." };
    return { true, value, {} };
}

Outcome takeRateAndBlock (Arguments& args, double& rate, int& blockSize)
{
    // The rate is checked first, so when both are bad only the rate's sentence comes back.
    if (const auto text = args.take ("rate"))
    {
        const auto parsed = parseRate (*text);
        if (! parsed.ok)
            return Outcome::failure (parsed.message);
        rate = parsed.value;
    }
    if (const auto text = args.take ("block"))
    {
        const auto parsed = parseInt (*text, 1, 65536, "The block size");
        if (! parsed.ok)
            return Outcome::failure (parsed.message);
        blockSize = parsed.value;
    }
    return Outcome::success();
}

int fail (const juce::String& sentence)
{
    std::cerr << "qmhost: " << sentence << "\n";
    return 1;
}

} // namespace quillmoor::host
