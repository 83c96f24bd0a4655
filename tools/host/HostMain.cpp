// qmhost: a command-line host for the built plug-in. It loads a VST3 or LV2
// bundle through JUCE's hosting, as a DAW does, and renders files through it,
// describes it, validates it, times it, captures its window and runs it with
// its window open on a project.

#include "Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace quillmoor::host;

constexpr const char* usage =
    "usage: qmhost COMMAND ...\n"
    "  info PLUGIN\n"
    "      name, vendor, version, category, latency, layouts, buses, parameters and programs\n"
    "  render PLUGIN IN.wav OUT.wav [--set id=value ...] [--preset FILE] [--sidechain KEY.wav]\n"
    "         [--block N] [--compensate]\n"
    "      processes a file offline at its own rate; values are in the parameter's own units\n"
    "      (dial numbers, on/off), a knob's reading at a detent (\"-13 dB\") or text the parameter\n"
    "      reads; --preset applies a preset file as the plug-in loads it; --sidechain feeds a file\n"
    "      of the input's rate and length to the side-chain input; --compensate removes the latency\n"
    "  validate PLUGIN [--sidechain-bus]\n"
    "      the checks a careful host makes, one PASS/FAIL line each; --sidechain-bus runs them\n"
    "      with the side-chain input switched on\n"
    "  bench PLUGIN [--rate R] [--block N] [--signal loop|noise|silence] [--set id=value ...]\n"
    "      the real-time factor and the core load on a drum-and-bass loop, noise or silence\n"
    "  demo OUT.wav [--seconds S] [--rate R]\n"
    "      writes the synthesised drum-and-bass loop the demo renders\n"
    "  compare A.wav B.wav\n"
    "      tells whether two files hold the same samples, and where they differ\n"
    "  shot PLUGIN OUT.png [--zoom PERCENT] [--scale PERCENT] [--set KEY=VALUE]...\n"
    "      opens the plug-in's window, resized to the zoom and at the host scale, with each\n"
    "      parameter set as given, and writes what the display shows of it (needs a display)\n"
    "  session PLUGIN PROJECT.xml [--rate R] [--block N]\n"
    "      opens the plug-in's window, with silence running through it in real time, from the\n"
    "      project when it exists; closing the window (or SIGTERM) saves the plug-in's state and\n"
    "      every parameter's value into the project (needs a display)\n"
    "PLUGIN is a .vst3 or .lv2 bundle.\n";

int dispatch (const juce::String& command, Arguments& args)
{
    if (command == "info")
        return runInfo (args);
    if (command == "render")
        return runRender (args);
    if (command == "validate")
        return runValidate (args);
    if (command == "bench")
        return runBench (args);
    if (command == "demo")
        return runDemo (args);
    if (command == "compare")
        return runCompare (args);
    if (command == "shot")
        return runShot (args);
    if (command == "session")
        return runSession (args);

    std::cerr << "qmhost: unknown command \"" << command << "\".\n" << usage;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "help")
    {
        std::cout << usage;
        return argc < 2 ? 2 : 0;
    }

    // Hosting needs a message thread (VST3 and LV2 plug-ins post to it); this
    // thread is it, and the commands pump it while they wait.
    const juce::ScopedJuceInitialiser_GUI gui;
    Arguments args (argc, argv, 2);
    const int status = dispatch (juce::CharPointer_UTF8 (argv[1]), args);
    std::cout.flush();
    return status;
}
