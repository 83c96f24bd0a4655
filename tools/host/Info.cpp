// info: what the plug-in tells a host about itself, as a DAW's plug-in
// manager would show it.

#include "Commands.h"
#include "HostedAudio.h"
#include "Parameters.h"
#include "PluginSource.h"

#include <iostream>

namespace quillmoor::host
{

namespace
{
// Every instance is created, and the latency probe prepared, at this rate and block size; the
// printed latency says "at 48 kHz" to match.
constexpr double infoRate = 48000.0;
constexpr int infoBlock = 512;

juce::String stepsOf (const juce::AudioProcessorParameter& parameter)
{
    // A parameter that reports JUCE's default step count is shown as continuous; any other count
    // is printed, e.g. "2" for a two-state switch.
    const int steps = parameter.getNumSteps();
    return steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous") : juce::String (steps);
}

juce::String layoutsOf (const PluginSource& source)
{
    juce::StringArray layouts;
    for (const int channels : { 1, 2 })
    {
        // Each layout is tried on a fresh instance, so the channel change made by the mono probe
        // cannot carry into the stereo probe or the main instance.
        auto probe = source.create (infoRate, infoBlock);
        if (probe.ok && useChannels (*probe.instance, channels))
            layouts.add (channels == 1 ? "mono in, mono out" : "stereo in, stereo out");
    }
    return layouts.isEmpty() ? juce::String ("none of mono or stereo") : layouts.joinIntoString ("; ");
}

// Each bus by name with its channels; one a host has to switch on says so.
juce::String busesOf (const juce::AudioProcessor& plugin, bool isInput)
{
    juce::StringArray buses;
    for (int i = 0; i < plugin.getBusCount (isInput); ++i)
    {
        const auto* bus = plugin.getBus (isInput, i);
        // The last enabled layout is described, so a disabled bus still shows its channels.
        auto text = bus->getName() + " (" + bus->getLastEnabledLayout().getDescription().toLowerCase();
        buses.add (text + (bus->isEnabled() ? ")" : ", off until a host routes it)"));
    }
    return buses.isEmpty() ? juce::String ("none") : buses.joinIntoString (", ");
}

// An LV2 plug-in reports its latency through a port that is only written
// while it runs, so one block of silence goes through first.
int latencyOf (juce::AudioPluginInstance& plugin)
{
    // The plug-in is prepared before the block and released after the latency is read, leaving it
    // unprepared for the parameter listing.
    plugin.prepareToPlay (infoRate, infoBlock);
    juce::AudioBuffer<float> silence (bufferChannels (plugin), infoBlock);
    silence.clear();
    processBlock (plugin, silence, 0, infoBlock);
    const int latency = plugin.getLatencySamples();
    plugin.releaseResources();
    return latency;
}

void printParameters (juce::AudioPluginInstance& plugin)
{
    const auto parameters = hostParameters (plugin);
    // The widths start at the lengths of the headers "id" and "name", so the header row lines up
    // even when every entry is shorter.
    int idWidth = 2;
    int nameWidth = 4;
    for (const auto* parameter : parameters)
    {
        idWidth = std::max (idWidth, shortIdOf (*parameter).length());
        nameWidth = std::max (nameWidth, parameter->getName (64).length());
    }

    const auto row = [&] (const juce::String& id, const juce::String& name, const juce::String& byDefault,
                          const juce::String& now, const juce::String& steps)
    {
        // The default and current columns are a fixed 14 characters wide; longer text pushes the
        // rest of the row right.
        std::cout << "  " << id.paddedRight (' ', idWidth + 2) << name.paddedRight (' ', nameWidth + 2)
                  << byDefault.paddedRight (' ', 14) << now.paddedRight (' ', 14) << steps << "\n";
    };

    std::cout << "parameters (" << parameters.size() << "):\n";
    row ("id", "name", "default", "current", "steps");
    for (auto* parameter : parameters)
    {
        auto name = parameter->getName (64);
        row (shortIdOf (*parameter), name, parameter->getText (parameter->getDefaultValue(), 64),
             parameter->getCurrentValueAsText(), stepsOf (*parameter)
                 + (parameter == plugin.getBypassParameter() ? "  (the host's bypass)" : ""));
    }

    // Parameters outside hostParameters are counted and only the first and last names shown, e.g.
    // "(Gain ... Meter)" for several and one name for just one.
    juce::StringArray hidden;
    for (auto* parameter : plugin.getParameters())
        if (! parameters.contains (parameter))
            hidden.add (parameter->getName (64));
    if (! hidden.isEmpty())
        std::cout << "  and " << hidden.size() << " parameters a host cannot automate (" << hidden[0]
                  << (hidden.size() > 1 ? " ... " + hidden[hidden.size() - 1] : juce::String()) << "), not listed\n";
}

void printPrograms (juce::AudioPluginInstance& plugin)
{
    // A plug-in with no programs gets a single line instead of an empty heading.
    if (plugin.getNumPrograms() == 0)
    {
        std::cout << "programs: none published through this format\n";
        return;
    }
    std::cout << "programs (" << plugin.getNumPrograms() << "):\n";
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << "  " << i << "  " << plugin.getProgramName (i) << "\n";
}
} // namespace

int runInfo (Arguments& args)
{
    const auto positionals = args.expectPositionals (1, "PLUGIN");
    const auto options = args.checkAllTaken();
    // With both checks failing, the positional error is the one reported.
    if (! positionals.ok || ! options.ok)
        return fail (positionals.ok ? options.message : positionals.message);

    auto opened = PluginSource::open (args.positionals()[0]);
    if (! opened.ok)
        return fail (opened.message);
    const auto& source = *opened.source;

    auto created = source.create (infoRate, infoBlock);
    if (! created.ok)
        return fail (created.message);
    auto& plugin = *created.instance;
    const auto& description = source.description();

    // An empty version from the description is replaced with a sentence, so the line never ends
    // blank.
    const auto version = description.version.isNotEmpty() ? description.version
                                                           : juce::String ("not published through this format");
    std::cout << description.name << " by " << description.manufacturerName << "\n"
              << "  format     " << source.formatName() << ", " << source.bundle().getFullPathName() << "\n"
              << "  version    " << version << "\n"
              << "  category   " << description.category << "\n"
              << "  latency    " << latencyOf (plugin) << " samples (at 48 kHz)\n"
              << "  layouts    " << layoutsOf (source) << "\n"
              << "  inputs     " << busesOf (plugin, true) << "\n"
              << "  outputs    " << busesOf (plugin, false) << "\n"
              << "  MIDI       " << (plugin.acceptsMidi() ? "takes MIDI input" : "no MIDI input") << "\n";

    // Only VST3 sources get the note on numbered parameters and the string identifier that --set
    // also accepts.
    if (source.formatName() == "VST3")
        std::cout << "  VST3 numbers its parameters; --set also takes a parameter's name or the string id\n"
                     "  a JUCE plug-in derives the number from.\n";

    // The parameters are listed after the latency probe, so their current values are those left
    // after one block of silence.
    printParameters (plugin);
    printPrograms (plugin);
    return 0;
}

} // namespace quillmoor::host
