// What a host pays for an LV2 plug-in: a bare lilv host loop that loads
// plug-ins by URI, sets their controls by symbol, feeds them stereo noise at
// -6 dBFS (or silence) in fixed blocks and times the thread's CPU. The loop
// without any plug-in run is timed in the same rounds, so the share of the
// loop itself shows, and every figure is also given as a ratio to the first
// plug-in named: figures on a shared machine drift, ratios far less.
//
//   quillmoor_lv2loop [--rate R] [--block N] [--seconds S] [--rounds K] [--signal noise|silence]
//                     [--bundle DIR]... --plugin URI [symbol=value]... [--plugin URI ...]...
//
// A symbol names a control input port, or else a parameter the plug-in
// declares writable (patch:Set on its control atom input, as a host sets a
// JUCE plug-in's parameters).

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// URIDs for the plug-ins, one number per URI for the life of the program.
struct UridMap
{
    // ids maps each URI to its number; uris[i] holds the URI numbered i + 1, so numbering starts
    // at 1 and 0 is never issued.
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;

    // The handle must point to a UridMap. emplace offers the next number, size + 1; a URI already
    // present keeps its number, so the first URI gets 1, the second 2, and asking for the first
    // again returns 1 without adding anything.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const auto [at, added] = self.ids.emplace (uri, static_cast<LV2_URID> (self.uris.size() + 1));
        if (added)
            self.uris.emplace_back (uri);
        return at->second;
    }

    // Returns null for 0 and for any number not yet issued.
    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& self = *static_cast<UridMap*> (handle);
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    }
};

// Defaults: 48 kHz, 128-frame blocks, 10 s of signal, 3 rounds, noise.
struct Settings
{
    double rate = 48000.0;
    int block = 128;
    double seconds = 10.0;
    int rounds = 3;
    bool silence = false;
    std::vector<std::string> bundles;
    struct Plugin
    {
        std::string uri;
        // symbol=value pairs in the order given after this plug-in's --plugin.
        std::vector<std::pair<std::string, float>> controls;
    };
    std::vector<Plugin> plugins;
};

// Prints the message with the program's prefix to stderr and exits with status 1.
[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "quillmoor_lv2loop: %s\n", message.c_str());
    std::exit (1);
}

// Arguments are read left to right; any argument with '=' attaches to the most recent --plugin,
// and one seen before any --plugin, like any unknown argument, ends the program. Values that atof
// or atoi cannot read become 0, which the check after the loop rejects for rate, block, seconds
// and rounds.
Settings parse (int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Advances i past the value so it is not read again as an argument, and fails when the
        // option is last.
        const auto next = [&]() -> std::string
        {
            if (i + 1 >= argc)
                fail (arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--rate")
            s.rate = std::atof (next().c_str());
        else if (arg == "--block")
            s.block = std::atoi (next().c_str());
        else if (arg == "--seconds")
            s.seconds = std::atof (next().c_str());
        else if (arg == "--rounds")
            s.rounds = std::atoi (next().c_str());
        else if (arg == "--signal")
            s.silence = next() == "silence";
        else if (arg == "--bundle")
            s.bundles.push_back (next());
        else if (arg == "--plugin")
            s.plugins.push_back ({ next(), {} });
        else if (const auto eq = arg.find ('='); eq != std::string::npos && ! s.plugins.empty())
            s.plugins.back().controls.emplace_back (arg.substr (0, eq), static_cast<float> (std::atof (arg.c_str() + eq + 1)));
        else
            fail ("cannot read " + arg);
    }
    // Checked after all arguments, so an option given twice keeps its last value.
    if (s.plugins.empty() || s.rate <= 0.0 || s.block < 1 || s.seconds <= 0.0 || s.rounds < 1)
        fail ("usage: quillmoor_lv2loop [--rate R] [--block N] [--seconds S] [--rounds K] [--signal noise|silence] "
              "[--bundle DIR]... --plugin URI [symbol=value]...");
    return s;
}

// Stereo white noise, uniform at -6 dBFS peak, made before the clock starts.
std::vector<float> makeSignal (size_t frames, bool silence)
{
    // Planar: timeLoop reads the first frames samples as left and the next frames as right;
    // silence leaves every sample zero.
    std::vector<float> samples (2 * frames, 0.0f);
    // A fixed seed, so every run gets the same signal.
    uint32_t state = 0x1234567u;
    if (! silence)
        for (auto& x : samples)
        {
            // Unsigned arithmetic wraps modulo 2^32, so the state never overflows into undefined
            // behaviour.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits divided by 8388608 lie in [0, 2); subtracting 1 and halving puts
            // every sample in [-0.5, 0.5).
            x = 0.5f * (static_cast<float> (state >> 8) / 8388608.0f - 1.0f);
        }
    return samples;
}

// CPU time of the calling thread alone, so time slept and work done on any other thread are not
// counted.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

// One plug-in instance wired to the loop's buffers.
class Instance
{
public:
    // The options and features point at members of this object, so rate and block are set before
    // the options list is built, and copying is deleted below.
    Instance (LilvWorld* world, const LilvPlugin* plugin, const Settings& s, const Settings::Plugin& wanted, UridMap& urids)
        : name (lilv_node_as_string (lilv_plugin_get_name (plugin)))
    {
        mapFeature = { &urids, &UridMap::map };
        unmapFeature = { &urids, &UridMap::unmap };
        rate = static_cast<float> (s.rate);
        block = s.block;
        const auto map = [&] (const char* uri) { return UridMap::map (&urids, uri); };
        // Minimum, maximum and nominal block length all equal the fixed block; the all-zero entry
        // ends the list.
        options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &block },
                    { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &block },
                    { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &block },
                    { LV2_OPTIONS_INSTANCE, 0, map (LV2_PARAMETERS__sampleRate), sizeof (float), map (LV2_ATOM__Float), &rate },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        // The two features without data only declare that blocks are bounded and fixed in length.
        featureList = { { LV2_URID__map, &mapFeature }, { LV2_URID__unmap, &unmapFeature },
                        { LV2_OPTIONS__options, options.data() }, { LV2_BUF_SIZE__boundedBlockLength, nullptr },
                        { LV2_BUF_SIZE__fixedBlockLength, nullptr } };
        for (auto& f : featureList)
            features.push_back (&f);
        // lilv reads the feature array up to this null entry.
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (plugin, s.rate, features.data());
        if (instance == nullptr)
            fail ("cannot instantiate " + wanted.uri);
        connect (world, plugin, s, wanted, urids);
    }

    // Deactivates before freeing; connect activated the instance.
    ~Instance()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    // A copy would hold options and features pointing into the original.
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // One block: inputs and outputs point into the loop's own buffers.
    void run (const float* left, const float* right, float* outLeft, float* outRight, int frames)
    {
        // The audio ports are connected before every run because the input and output positions
        // move with each block.
        if (mainInputs.size() >= 2)
        {
            lilv_instance_connect_port (instance, mainInputs[0], const_cast<float*> (left));
            lilv_instance_connect_port (instance, mainInputs[1], const_cast<float*> (right));
        }
        if (outputs.size() >= 2)
        {
            lilv_instance_connect_port (instance, outputs[0], outLeft);
            lilv_instance_connect_port (instance, outputs[1], outRight);
        }
        // Before each run every atom output is marked as an empty chunk as large as its buffer;
        // 8192 words are 65536 bytes, leaving 65528 for the body after the 8-byte header.
        for (auto& sequence : atomOutputs)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (sequence.data());
            atom->size = static_cast<uint32_t> (sequence.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            atom->type = chunkType;
        }
        lilv_instance_run (instance, static_cast<uint32_t> (frames));
        // Empties the input sequence again so the patch:Set messages written by setParameters
        // reach the plug-in with the first block only.
        if (! atomInputs.empty())
            clearInput();
    }

    // The plug-in's own name, used in the report and in error messages.
    const std::string name;

private:
    LilvInstance* instance = nullptr;
    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};
    float rate = 0.0f;
    int32_t block = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureList;
    std::vector<const LV2_Feature*> features;
    // One value per port index; ports are connected to these addresses, so the vector must not be
    // resized after connect.
    std::vector<float> controls;
    // Zeros for audio inputs beyond the first two, one block long.
    std::vector<float> silent;
    std::vector<uint32_t> mainInputs, outputs;
    // Atom buffers are vectors of 64-bit words, which keeps them 8-byte aligned.
    std::vector<std::vector<uint64_t>> atomInputs, atomOutputs;
    LV2_URID chunkType = 0, sequenceType = 0;

    // Walks every port by index and connects each one: audio to the loop's buffers or to silence,
    // controls to the controls vector, atoms to buffers of their own, anything else to null.
    void connect (LilvWorld* world, const LilvPlugin* plugin, const Settings& s, const Settings::Plugin& wanted, UridMap& urids)
    {
        const auto uri = [world] (const char* text) { return lilv_new_uri (world, text); };
        LilvNode* audio = uri (LILV_URI_AUDIO_PORT);
        LilvNode* control = uri (LILV_URI_CONTROL_PORT);
        LilvNode* atomPort = uri (LV2_ATOM__AtomPort);
        LilvNode* input = uri (LILV_URI_INPUT_PORT);
        chunkType = UridMap::map (&urids, LV2_ATOM__Chunk);
        sequenceType = UridMap::map (&urids, LV2_ATOM__Sequence);

        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        controls.assign (count, 0.0f);
        silent.assign (static_cast<size_t> (s.block), 0.0f);
        std::vector<float> defaults (count, 0.0f);
        // Where a port has no default, lilv writes NaN, which is turned into 0 below.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        // Symbols are removed as ports take them, so what is left has no control input port.
        auto pending = wanted.controls;

        for (uint32_t i = 0; i < count; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, input);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            if (lilv_port_is_a (plugin, port, audio))
            {
                if (isInput && mainInputs.size() < 2)
                    mainInputs.push_back (i);
                else if (! isInput)
                    outputs.push_back (i);
                else
                    lilv_instance_connect_port (instance, i, silent.data());
            }
            else if (lilv_port_is_a (plugin, port, control))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                // A symbol matching a control output port is not taken and the port keeps its
                // default; with a duplicate symbol only the first entry is used here and the rest
                // stays pending.
                const auto match = std::find_if (pending.begin(), pending.end(), [&] (const auto& c) { return c.first == symbol; });
                if (isInput && match != pending.end())
                {
                    controls[i] = match->second;
                    pending.erase (match);
                }
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomPort))
            {
                auto& buffers = isInput ? atomInputs : atomOutputs;
                buffers.emplace_back (8192, 0u);
                lilv_instance_connect_port (instance, i, buffers.back().data());
            }
            else
                lilv_instance_connect_port (instance, i, nullptr);
        }
        // The nodes were only needed to classify the ports.
        for (auto* node : { audio, control, atomPort, input })
            lilv_node_free (node);

        // The plug-in must find a valid, empty sequence even when no parameters are sent.
        if (! atomInputs.empty())
            clearInput();
        if (! pending.empty())
            setParameters (plugin, pending, urids);
        // Activated only after every port has a buffer.
        lilv_instance_activate (instance);
    }

    // Resets only the first atom input to a sequence with no events: its size is just the sequence
    // body.
    void clearInput()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomInputs.front().data());
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = sequenceType;
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    // The symbols no control port has: patch:Set messages for the plug-in's
    // parameters whose URIs end in ":symbol" or "#symbol", read with the first block.
    void setParameters (const LilvPlugin* plugin, const std::vector<std::pair<std::string, float>>& wanted, UridMap& urids)
    {
        if (atomInputs.empty())
            fail (name + " has no control port or parameter input for " + wanted.front().first);
        const std::string pluginUri = lilv_node_as_string (lilv_plugin_get_uri (plugin));

        auto& buffer = atomInputs.front();
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeature);
        // The forge takes the buffer's size in bytes.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (buffer.data()), buffer.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [symbol, value] : wanted)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, UridMap::map (&urids, LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, UridMap::map (&urids, LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, UridMap::map (&urids, (pluginUri + ":" + symbol).c_str()));
            lv2_atom_forge_key (&forge, UridMap::map (&urids, LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        // Closing the sequence writes its final size into the atom header.
        lv2_atom_forge_pop (&forge, &sequence);
    }
};

// The loop over the signal in blocks, with or without a plug-in; the thread's
// CPU seconds it took.
double timeLoop (Instance* instance, const std::vector<float>& signal, std::vector<float>& out, int block)
{
    // Only whole blocks run; 10 s at 48 kHz in 128-frame blocks is exactly 3750 blocks, while
    // 512-frame blocks give 937 and leave the last 256 frames out.
    const size_t frames = signal.size() / 2;
    const double start = threadSeconds();
    for (size_t at = 0; at + static_cast<size_t> (block) <= frames; at += static_cast<size_t> (block))
    {
        const float* left = signal.data() + at;
        const float* right = signal.data() + frames + at;
        // With no instance, copying one channel is all the loop does, which is the loop's own
        // share in the report.
        if (instance != nullptr)
            instance->run (left, right, out.data(), out.data() + block, block);
        else
            std::copy_n (left, block, out.data());
    }
    return threadSeconds() - start;
}
} // namespace

int main (int argc, char** argv)
{
    const auto s = parse (argc, argv);
    UridMap urids;

    // Bundles named on the command line first: a plug-in of the same URI
    // installed elsewhere is then the one lilv passes over.
    LilvWorld* world = lilv_world_new();
    for (const auto& bundle : s.bundles)
    {
        // lilv takes a bundle's file URI with a trailing slash.
        const std::string path = bundle.back() == '/' ? bundle : bundle + "/";
        LilvNode* node = lilv_new_file_uri (world, nullptr, path.c_str());
        lilv_world_load_bundle (world, node);
        lilv_node_free (node);
    }
    // Loads every installed bundle after the named ones.
    lilv_world_load_all (world);
    const LilvPlugins* all = lilv_world_get_all_plugins (world);

    std::vector<std::unique_ptr<Instance>> instances;
    for (const auto& wanted : s.plugins)
    {
        LilvNode* uri = lilv_new_uri (world, wanted.uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (all, uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            fail ("no plug-in " + wanted.uri + " (give its bundle with --bundle)");
        // Kept in command-line order; the first is the reference for the ratios.
        instances.push_back (std::make_unique<Instance> (world, plugin, s, wanted, urids));
    }

    // Truncated to whole frames.
    const auto frames = static_cast<size_t> (s.seconds * s.rate);
    const auto signal = makeSignal (frames, s.silence);
    // Two channels of one block each, overwritten by every block.
    std::vector<float> out (2 * static_cast<size_t> (s.block));

    // A second of warm-up each, then rounds that take turns, so that drift on
    // the machine reaches every plug-in alike; the best round counts.
    const std::vector<float> warmUp (signal.begin(), signal.begin() + static_cast<long> (std::min (frames, static_cast<size_t> (s.rate)) * 2));
    // The first warm-up block also delivers each plug-in's patch:Set messages. The warm-up signal
    // holds twice min(frames, rate) samples, which timeLoop splits into its own two halves.
    for (auto& instance : instances)
        timeLoop (instance.get(), warmUp, out, s.block);

    // Slot 0 is the bare loop and slot i + 1 is instance i; the huge start value makes the first
    // round's times replace it.
    std::vector<double> best (instances.size() + 1, 1e300);
    for (int round = 0; round < s.rounds; ++round)
    {
        // Within each round the bare loop runs first, then every plug-in in order.
        best[0] = std::min (best[0], timeLoop (nullptr, signal, out, s.block));
        for (size_t i = 0; i < instances.size(); ++i)
            best[i + 1] = std::min (best[i + 1], timeLoop (instances[i].get(), signal, out, s.block));
    }

    const double audioSeconds = static_cast<double> (frames) / s.rate;
    // Milliseconds of CPU per second of audio: a best of 0.5 s over 10 s of audio gives 50.
    const auto perSecond = [&] (size_t i) { return 1000.0 * best[i] / audioSeconds; };
    std::printf ("%.0f Hz, %d-frame blocks, %s, best of %d rounds of %.0f s\n", s.rate, s.block,
                 s.silence ? "silence" : "noise at -6 dBFS", s.rounds, s.seconds);
    // The ratio leaves out the loop's own share, so it compares the plug-ins alone.
    std::printf ("%-64s %9s %8s\n", "", "ms per s", "x first");
    std::printf ("%-64s %9.4f\n", "(host loop alone)", perSecond (0));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        std::string label = instances[i]->name;
        for (const auto& [symbol, value] : s.plugins[i].controls)
        {
            char number[32];
            std::snprintf (number, sizeof number, "%g", static_cast<double> (value));
            label += " " + symbol + "=" + number;
        }
        // For example, a loop of 0.1 s, a first plug-in at 0.6 s and a second at 1.1 s give (1.1 -
        // 0.1) / (0.6 - 0.1) = 2.0; the first plug-in always shows 1.000.
        std::printf ("%-64s %9.4f %8.3f\n", label.c_str(), perSecond (i + 1), (best[i + 1] - best[0]) / (best[1] - best[0]));
    }

    // Instances are freed before the world whose plug-ins they came from.
    instances.clear();
    lilv_world_free (world);
    return 0;
}
