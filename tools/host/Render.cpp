// render: offline processing of a file through the plug-in, at the file's
// rate, with the user's settings, as a DAW's bounce does.

#include "AudioFiles.h"
#include "Commands.h"
#include "HostedAudio.h"
#include "Levels.h"
#include "Parameters.h"
#include "PluginSource.h"
#include "ProgressBar.h"

#include <iostream>

namespace quillmoor::host
{

namespace
{
// Files longer than this get a progress bar on a terminal.
constexpr double progressSeconds = 5.0;

// A reported latency beyond this is taken as nonsense rather than removed.
constexpr double maxLatencySeconds = 10.0;

// What readRequest gathers from the command line. Paths are resolved against the working
// directory, except the plug-in path and the preset.
struct RenderRequest
{
    juce::String pluginPath;
    juce::File input;
    juce::File output;
    juce::StringArray assignments;
    // Kept as typed; readSettings resolves it against the working directory when it reads the
    // preset.
    std::optional<juce::String> preset;
    std::optional<juce::File> sideChain;
    // parseInt limits a given block size to 1 to 65536.
    int blockSize = 512;
    bool compensate = false;
};

struct RequestResult
{
    bool ok = false;
    juce::String message;
    RenderRequest request;
};

RequestResult readRequest (Arguments& args)
{
    RenderRequest request;
    request.assignments = args.takeAll ("set");
    request.preset = args.take ("preset");
    const auto sideChain = args.take ("sidechain");
    request.compensate = args.takeFlag ("compensate");

    if (const auto block = args.take ("block"))
    {
        const auto parsed = parseInt (*block, 1, 65536, "The block size");
        if (! parsed.ok)
            return { false, parsed.message, {} };
        request.blockSize = parsed.value;
    }

    // The positional check runs first, and the first failing outcome's message is returned.
    for (const auto& outcome : { args.expectPositionals (3, "PLUGIN IN.wav OUT.wav"), args.checkAllTaken() })
        if (! outcome.ok)
            return { false, outcome.message, {} };

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Passed to PluginSource::open as typed, without resolving it here.
    request.pluginPath = args.positionals()[0];
    request.input = cwd.getChildFile (args.positionals()[1]);
    request.output = cwd.getChildFile (args.positionals()[2]);
    if (sideChain.has_value())
        request.sideChain = cwd.getChildFile (*sideChain);

    // Both files are already resolved against the working directory, so "a.wav" and "./a.wav"
    // count as the same file.
    if (request.input == request.output)
        return { false, "The output must be another file than the input.", {} };
    // The output target is checked before the input is read or the plug-in is loaded.
    const auto target = checkWavTarget (request.output);
    if (! target.ok)
        return { false, target.message, {} };
    return { true, {}, request };
}

// The preset's values first, then each --set in order, so a --set wins.
struct SettingsResult
{
    bool ok = false;
    juce::String message;
    std::vector<Setting> all;
    juce::StringArray described;
};

SettingsResult readSettings (juce::AudioProcessor& plugin, const RenderRequest& request)
{
    SettingsResult result;
    if (request.preset.has_value())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (*request.preset);
        auto preset = readPresetFile (plugin, file);
        if (! preset.ok)
            return { false, preset.message, {}, {} };
        // The preset's settings come first and each --set is appended after them, so runRender
        // applies a later --set over the preset.
        result.all = preset.settings;
        result.described.add ("preset " + file.getFileName());
    }

    for (const auto& assignment : request.assignments)
    {
        auto setting = parseAssignment (plugin, assignment);
        if (! setting.ok)
            return { false, setting.message, {}, {} };
        result.all.push_back (setting);
        // Names and values are cut to 64 characters for the summary line.
        result.described.add (setting.parameter->getName (64) + " " + setting.parameter->getText (setting.normalised, 64));
    }

    result.ok = true;
    return result;
}

bool chooseLayout (juce::AudioProcessor& plugin, int fileChannels)
{
    // A stereo file has no fallback. A mono file tries a mono layout first, then a stereo one.
    return useChannels (plugin, fileChannels) || (fileChannels == 1 && useChannels (plugin, 2));
}

// The key for the plug-in's side-chain input: as long as the input and at its rate.
AudioFileContents readKey (const juce::File& file, const AudioFileContents& input)
{
    auto key = readAudioFile (file);
    if (! key.ok)
        return key;
    // The key must share the input's rate and frame count exactly; no resampling or padding is
    // done.
    if (key.sampleRate != input.sampleRate)
        return { false, "The side-chain file runs at " + juce::String (key.sampleRate) + " Hz and the input at "
                            + juce::String (input.sampleRate) + " Hz; both must have the same rate.", {}, 0.0 };
    if (key.audio.getNumSamples() != input.audio.getNumSamples())
        return { false, "The side-chain file has " + juce::String (key.audio.getNumSamples()) + " frames and the input "
                            + juce::String (input.audio.getNumSamples()) + "; both must be the same length.", {}, 0.0 };
    return key;
}

Outcome connectKey (juce::AudioProcessor& plugin, int keyChannels)
{
    // With fewer than two input buses there is nothing to connect a key to.
    if (plugin.getBusCount (true) < 2)
        return { false, "The plug-in has no side-chain input." };
    // The same mono-to-stereo fallback as chooseLayout, applied to the key.
    if (useSideChain (plugin, keyChannels) || (keyChannels == 1 && useSideChain (plugin, 2)))
        return { true, {} };
    return { false, "The plug-in's side-chain input takes no " + juce::String (keyChannels == 1 ? "mono" : "stereo") + " key." };
}

// Feeds the input block by block, then silence while latency is being
// removed, and keeps output frames from the first one that lines up.
juce::AudioBuffer<float> renderAudio (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                      const juce::AudioBuffer<float>* key, double rate, const RenderRequest& request,
                                      int& latency)
{
    const int frames = input.getNumSamples();
    const int block = request.blockSize;
    const auto source = bufferFor (plugin, input, key);
    // One working buffer of a block's frames; it is cleared before each block so that past the
    // input's end the plug-in is fed silence.
    juce::AudioBuffer<float> io (bufferChannels (plugin), block);
    // The output has the main bus's output channels and exactly as many frames as the input.
    juce::AudioBuffer<float> output (plugin.getMainBusNumOutputChannels(), frames);
    // At 48000 Hz the bar is wanted only for more than 240000 frames.
    ProgressBar progress (frames > progressSeconds * rate);

    // -1 means the latency has not yet been read; it is read after the first block, once the
    // plug-in has processed.
    int skip = -1;
    int written = 0;
    // read keeps advancing past the input's end, so the loop feeds silence until every output
    // frame is written.
    for (int read = 0; written < frames; read += block)
    {
        io.clear();
        for (int ch = 0; ch < io.getNumChannels(); ++ch)
            if (read < frames)
                io.copyFrom (ch, 0, source, ch, read, std::min (block, frames - read));

        // The plug-in always gets a full block, even when fewer input frames are left.
        processBlock (plugin, io, 0, block);

        if (skip < 0)
        {
            latency = plugin.getLatencySamples();
            // The clamp caps the skip at 10 seconds of frames (480000 at 48000 Hz), and a negative
            // latency becomes 0.
            skip = request.compensate ? juce::jlimit (0, static_cast<int> (maxLatencySeconds * rate), latency) : 0;
        }

        // With a latency of 700 and blocks of 512, the first block drops all 512 frames and leaves
        // 188 to skip. The second block drops 188 and keeps 324.
        const int from = std::min (skip, block);
        skip -= from;
        // Capped by the frames still owed, so the output ends at exactly the input's length.
        const int count = std::min (block - from, frames - written);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.copyFrom (ch, written, io, ch, from, count);
        written += count;
        progress.update (static_cast<double> (written) / frames);
    }
    return output;
}

juce::String channelsName (int channels)
{
    // Any count other than 1 is called stereo.
    return channels == 1 ? "mono" : "stereo";
}

// "stereo", or "mono in, stereo out" when the plug-in made a mono file stereo.
juce::String channelsOf (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    const auto in = channelsName (input.getNumChannels());
    if (output.getNumChannels() == input.getNumChannels())
        return in;
    return in + " in, " + channelsName (output.getNumChannels()) + " out";
}

void printSummary (const RenderRequest& request, const PluginSource& source, const juce::AudioBuffer<float>& input,
                   const juce::AudioBuffer<float>& output, double rate, int latency, double seconds,
                   const juce::StringArray& settings)
{
    const auto in = measure (input);
    const auto out = measure (output);
    // Passes the latency still left in the output, or 0 when it was removed, as the offset between
    // the two buffers.
    const auto change = compareLevels (input, output, request.compensate ? 0 : latency, rate);

    std::cout << "rendered " << request.input.getFileName() << " -> " << request.output.getFileName() << " through "
              << source.description().name << " (" << source.formatName() << ")\n"
              << "  audio      " << juce::String (input.getNumSamples() / rate, 1) << " s, "
              << channelsOf (input, output) << ", " << rate << " Hz, " << request.blockSize
              << "-frame blocks, took " << juce::String (seconds, 2) << " s\n"
              << "  settings   " << (settings.isEmpty() ? juce::String ("defaults") : settings.joinIntoString (", ")) << "\n"
              << "  side chain " << (request.sideChain.has_value() ? request.sideChain->getFileName() : juce::String ("none")) << "\n"
              << "  latency    " << latency << " samples, "
              << (request.compensate ? "removed" : "left in (--compensate removes it)") << "\n"
              << "  input      peak " << dBFS (in.peak) << ", RMS " << dBFS (in.rms) << "\n"
              << "  output     peak " << dBFS (out.peak) << ", RMS " << dBFS (out.rms) << "\n";

    // With no loud windows there is no level change to report, so the summary ends here.
    if (change.windows == 0)
    {
        std::cout << "  loud parts none: the input never reaches " << loudWindowDbFS << " dBFS RMS\n";
        return;
    }
    std::cout << "  loud parts output minus input " << juce::String (change.lowestDb, 1) << " to "
              << juce::String (change.highestDb, 1) << " dB, median " << juce::String (change.medianDb, 1) << " dB ("
              << change.windows << " windows of " << juce::roundToInt (levelWindowSeconds * 1000.0)
              << " ms louder than " << loudWindowDbFS << " dBFS RMS)\n";
}
} // namespace

int runRender (Arguments& args)
{
    const auto parsed = readRequest (args);
    if (! parsed.ok)
        return fail (parsed.message);
    const auto& request = parsed.request;

    // The input is read before the plug-in is opened, so a bad input file fails without loading
    // anything.
    auto file = readAudioFile (request.input);
    if (! file.ok)
        return fail (file.message);

    auto opened = PluginSource::open (request.pluginPath);
    if (! opened.ok)
        return fail (opened.message);
    // Created at the input file's rate; the output is written at the same rate.
    auto created = opened.source->create (file.sampleRate, request.blockSize);
    if (! created.ok)
        return fail (created.message);
    auto& plugin = *created.instance;

    if (! chooseLayout (plugin, file.audio.getNumChannels()))
        return fail ("The plug-in takes no " + channelsName (file.audio.getNumChannels()) + " layout.");

    // Stays not ok when there is no side chain, so renderAudio gets nullptr for the key.
    AudioFileContents key;
    if (request.sideChain.has_value())
    {
        key = readKey (*request.sideChain, file);
        if (! key.ok)
            return fail (key.message);
        const auto connected = connectKey (plugin, key.audio.getNumChannels());
        if (! connected.ok)
            return fail (connected.message);
    }

    // Settings are read only once the layout and side chain are in place, and all of them are
    // applied before prepareToPlay.
    const auto settings = readSettings (plugin, request);
    if (! settings.ok)
        return fail (settings.message);
    for (const auto& setting : settings.all)
        apply (setting);

    // Non-realtime mode lets the plug-in take as long as it needs for each block, as a bounce
    // does.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (file.sampleRate, request.blockSize);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    int latency = 0;
    const auto output = renderAudio (plugin, file.audio, key.ok ? &key.audio : nullptr, file.sampleRate, request, latency);
    // The time covers the render loop only, not loading the plug-in or writing the file.
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // Resources are released before the file is written, so a write failure leaves nothing
    // prepared.
    plugin.releaseResources();

    const auto written = writeWavFile (request.output, output, file.sampleRate);
    if (! written.ok)
        return fail (written.message);

    printSummary (request, *opened.source, file.audio, output, file.sampleRate, latency, seconds, settings.described);
    return 0;
}

} // namespace quillmoor::host
