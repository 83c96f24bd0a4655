// qmhost: a command-line host for the built plug-in. It loads a VST3 or LV2
// bundle through JUCE's hosting, as a DAW does, and renders files through it,
// describes it, validates it, times it and captures its window.

#include "Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace quillmoor::host;

constexpr const char* usage =
    "usage: qmhost COMMAND ...\n"
    "  info PLUGIN\n"
    "      name, vendor, version, category, latency, layouts, parameters and programs\n"
    "  render PLUGIN IN.wav OUT.wav [--set id=value ...] [--preset FILE] [--block N] [--compensate]\n"
    "      processes a file offline at its own rate; values are in the parameter's own units\n"
    "      (dial numbers, on/off), a knob's reading at a detent (\"-13 dB\") or text the parameter\n"
    "      reads; --preset applies a preset file as the plug-in loads it; --compensate removes\n"
    "      the latency\n"
    "  validate PLUGIN\n"
    "      the checks a careful host makes, one PASS/FAIL line each\n"
    "  bench PLUGIN [--rate R] [--block N] [--set id=value ...]\n"
    "      the real-time factor on a drum-and-bass loop\n"
    "  demo OUT.wav [--seconds S] [--rate R]\n"
    "      writes the synthesised drum-and-bass loop the demo renders\n"
    "  compare A.wav B.wav\n"
    "      tells whether two files hold the same samples, and where they differ\n"
    "  shot PLUGIN OUT.png [--zoom PERCENT] [--scale PERCENT]\n"
    "      opens the plug-in's window, resized to the zoom and at the host scale, and writes\n"
    "      what the display shows of it (needs a display)\n"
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
