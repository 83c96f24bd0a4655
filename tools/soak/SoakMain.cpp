// qmsoak: a long session with the product in one process, as a host and a
// user would give it (see SoakWork.h). Prints what it did and found; the exit
// status is 1 when it found anything.
//
//   qmsoak [--seconds S] [--instances N] [--seed K] [--no-editor]

#include "DesktopAtoms.h"
#include "SoakWork.h"

#include <iostream>
#include <optional>

namespace
{
using quillmoor::soak::SoakOptions;

bool isSanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// The options, or an empty optional after printing what is wrong.
std::optional<SoakOptions> parse (const juce::StringArray& args)
{
    SoakOptions options;
    // A sanitizer's runtime holds on to freed memory, so resident memory says nothing there.
    options.checkMemory = ! isSanitized();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--no-editor")
            options.editors = false;
        else if (arg == "--seconds" && hasValue)
            options.seconds = args[++i].getDoubleValue();
        else if (arg == "--instances" && hasValue)
            options.instances = args[++i].getIntValue();
        else if (arg == "--seed" && hasValue)
            options.seed = static_cast<unsigned> (args[++i].getLargeIntValue());
        else
        {
            std::cerr << "usage: qmsoak [--seconds S] [--instances N] [--seed K] [--no-editor]\n";
            return std::nullopt;
        }
    }
    if (options.seconds <= 0.0 || options.instances < 1)
    {
        std::cerr << "qmsoak: the time and the number of instances must be positive.\n";
        return std::nullopt;
    }
    return options;
}

juce::String describe (const quillmoor::soak::Footprint& footprint)
{
    return juce::String (footprint.residentMegabytes, 1) + " MB resident, " + juce::String (footprint.heapMegabytes, 1)
         + " MB heap in use, " + juce::String (footprint.threads) + " threads";
}

void print (const SoakOptions& options, const quillmoor::soak::SoakReport& report)
{
    std::cout << "qmsoak: " << options.seconds << " s, " << options.instances << " instances, seed " << options.seed << "\n"
              << "  audio      " << report.blocks << " blocks, " << report.frames << " frames\n";
    for (const auto& [kind, count] : report.actions)
        std::cout << "  " << kind << ": " << count << "\n";
    std::cout << "  start      " << describe (report.start) << "\n"
              << "  end        " << describe (report.end) << "\n";
    if (report.firstClose.threads > 0)
        std::cout << "  editor     after the first close " << describe (report.firstClose) << "\n"
                  << "             after any later, at most " << describe (report.worstClose) << "\n";
    std::cout << "  findings   " << report.findings.size() << "\n";
    for (const auto& finding : report.findings)
        std::cout << "    " << finding << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    auto options = parse (args);
    if (! options)
        return 2;

    quillmoor::host::provideWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI gui;
    if (options->editors && juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cout << "qmsoak: no display, so the editor is left out\n";
        options->editors = false;
    }
    quillmoor::soak::SoakRun soak (*options);
    const auto report = soak.run();
    print (*options, report);
    return report.findings.isEmpty() ? 0 : 1;
}
