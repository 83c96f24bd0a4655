/*
 * Reaches JACK only through symbols looked up at run time. JackLibrary borrows the library JUCE
 * already loaded, nameJackPorts opens a port-less client through it to rename the matching ports,
 * and QuietJack loads the library itself and silences its console output while it lives.
 */
#include "HwJack.h"

#include <jack/jack.h>

#include <dlfcn.h>

namespace quillmoor::hw
{

namespace
{
// The JACK library JUCE loaded at run time, when it did: nothing links it.
class JackLibrary
{
public:
    // RTLD_NOLOAD returns a handle only when the library is already in the process, so this never
    // loads JACK; the destructor drops the reference it took.
    JackLibrary() : handle (dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD)) {}
    ~JackLibrary()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    template <typename Function>
    Function* find (const char* name) const
    {
        // Null when the library is absent or lacks the symbol, so each function is tested before
        // use.
        return handle != nullptr ? reinterpret_cast<Function*> (dlsym (handle, name)) : nullptr;
    }

private:
    void* handle;
    JUCE_DECLARE_NON_COPYABLE (JackLibrary)
};

// "in_3" to the third name of `inputs`, "out_1" to the first of `outputs`, or nothing.
juce::String newNameOf (const juce::String& portName, const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    const auto shortName = portName.fromLastOccurrenceOf (":", false, false);
    const auto& names = shortName.startsWith ("in_") ? inputs : outputs;
    // Counted from 1: "client:out_2" gives index 1 of outputs. "in_0" gives -1 and a number past
    // the list falls out of range, both giving the empty name.
    const int index = shortName.fromFirstOccurrenceOf ("_", false, false).getIntValue() - 1;
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}
} // namespace

int nameJackPorts (const juce::String& client, const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    const JackLibrary jack;
    auto* open = jack.find<decltype (jack_client_open)> ("jack_client_open");
    auto* close = jack.find<decltype (jack_client_close)> ("jack_client_close");
    auto* getPorts = jack.find<decltype (jack_get_ports)> ("jack_get_ports");
    auto* byName = jack.find<decltype (jack_port_by_name)> ("jack_port_by_name");
    auto* rename = jack.find<decltype (jack_port_rename)> ("jack_port_rename");
    auto* release = jack.find<decltype (jack_free)> ("jack_free");
    // All six must resolve, or no port is touched.
    if (open == nullptr || close == nullptr || getPorts == nullptr || byName == nullptr || rename == nullptr || release == nullptr)
        return 0;

    // A client of our own for the renaming, which has no ports and closes at once.
    jack_status_t status {};
    // JackNoStartServer keeps this from launching a server; with none running the open fails and 0
    // is returned.
    auto* namer = open ("qm-port-names", JackNoStartServer, &status);
    if (namer == nullptr)
        return 0;

    int renamed = 0;
    // Matches "client:in_3" or a numbered twin such as "client-01:out_1".
    const auto pattern = "^" + client + "(-[0-9]+)?:(in|out)_[0-9]+$";
    if (const char** ports = getPorts (namer, pattern.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, 0))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto name = newNameOf (juce::String::fromUTF8 (*port), inputs, outputs);
            // A port counts only when it is found, has a new name, and the rename returns 0.
            if (auto* found = byName (namer, *port); found != nullptr && name.isNotEmpty()
                                                       && rename (namer, found, name.toRawUTF8()) == 0)
                ++renamed;
        }
        // The list JACK returned is freed through its own jack_free.
        release (ports);
    }
    close (namer);
    return renamed;
}

QuietJack::QuietJack() : library (dlopen ("libjack.so.0", RTLD_LAZY))
{
    if (library == nullptr)
        return;
    // The unary plus turns the capture-less lambda into the plain function pointer the setters
    // take.
    auto* silent = +[] (const char*) {};
    using SetFunction = void (void (*) (const char*));
    // Both the error and the info printer are replaced; a setter this library lacks is skipped.
    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetFunction*> (dlsym (library, name)))
            set (silent);
}

QuietJack::~QuietJack()
{
    if (library != nullptr)
        dlclose (library);
}

} // namespace quillmoor::hw
