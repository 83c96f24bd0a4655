// The entry point an LV2 bundle exports: JUCE's own plug-in descriptor, with
// every audio input the host leaves unconnected read as silence.
//
// The description marks the side-chain inputs optional, so a host may connect
// them to nothing, which LV2 says it does with a null pointer. JUCE 7's wrapper
// copies every input into its own buffer without looking, so here a null
// input is swapped for zeros before the wrapper sees it, and the processor is
// told whether the host connected its side chain, which the wrapper cannot
// tell it. The build renames JUCE's lv2_descriptor to juce_lv2_descriptor for
// this (see CMakeLists.txt).

#include "HwProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#undef lv2_descriptor

namespace
{
// Zeros for the unconnected inputs to be read from: as long as the longest
// block any instance was promised. Each growth keeps the shorter buffers, so
// a pointer an instance was given stays valid while the library is loaded.
std::atomic<float*> silence { nullptr };

void provideSilenceFor (int64_t frames)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<float[]>> buffers;
    static int64_t longest = 0;

    const std::scoped_lock scoped (lock);
    if (frames <= longest)
        return;
    buffers.push_back (std::make_unique<float[]> (static_cast<size_t> (frames)));
    longest = frames;
    silence.store (buffers.back().get());
}

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The longest block the host promised in its options, or 0 when it names none.
int64_t maxBlockLength (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr)
        return 0;

    const auto key = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto longType = map->map (map->handle, LV2_ATOM__Long);
    for (const auto* o = options; o->key != 0; ++o)
        if (o->key == key && o->value != nullptr)
        {
            if (o->type == intType && o->size == sizeof (int32_t))
                return *static_cast<const int32_t*> (o->value);
            if (o->type == longType && o->size == sizeof (int64_t))
                return *static_cast<const int64_t*> (o->value);
        }
    return 0;
}

// The live instances' processors, by the wrapper's handle: written when an
// instance is made or cleaned up, read without a lock as ports are connected
// (which may happen on the audio thread). Past this many instances at once the
// processor is not told, and a side chain left unconnected still reads silence.
struct Instance
{
    std::atomic<LV2_Handle> handle { nullptr };
    quillmoor::hw::Processor* processor = nullptr;
    std::atomic<uint32_t> unconnected { 0 };   // bit n: audio input n has no buffer
};
std::array<Instance, 256> instances;
std::mutex instancesLock;

void remember (LV2_Handle handle, quillmoor::hw::Processor* processor)
{
    const std::scoped_lock scoped (instancesLock);
    for (auto& instance : instances)
        if (instance.handle.load() == nullptr)
        {
            instance.processor = processor;
            instance.unconnected = 0;
            instance.handle.store (handle, std::memory_order_release);
            return;
        }
}

void forget (LV2_Handle handle)
{
    const std::scoped_lock scoped (instancesLock);
    for (auto& instance : instances)
        if (instance.handle.load() == handle)
            instance.handle.store (nullptr);
}

// Tells the instance's processor whether the host connected any of the side-chain inputs.
void followSideChain (LV2_Handle handle, uint32_t port, bool connected)
{
    for (auto& instance : instances)
        if (instance.handle.load (std::memory_order_acquire) == handle)
        {
            const auto mainInputs = static_cast<uint32_t> (instance.processor->getChannelCountOfBus (true, 0));
            if (port < mainInputs)
                return;
            const uint32_t bit = 1u << port;
            const auto unconnected = connected ? instance.unconnected.fetch_and (~bit) & ~bit
                                               : instance.unconnected.fetch_or (bit) | bit;
            const uint32_t sideChain = ((1u << QUILLMOOR_LV2_AUDIO_INPUTS) - 1u) & ~((1u << mainInputs) - 1u);
            instance.processor->setSideChainConnected ((unconnected & sideChain) != sideChain);
            return;
        }
}

const LV2_Descriptor& wrapped()
{
    return *juce_lv2_descriptor (0);
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || juce_lv2_descriptor (0) == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor {
        wrapped().URI,
        [] (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features) -> LV2_Handle
        {
            provideSilenceFor (maxBlockLength (features));
            // The wrapper makes the instance's processor on this thread, as it makes the instance.
            auto* handle = wrapped().instantiate (&wrapped(), rate, bundle, features);
            if (auto* processor = quillmoor::hw::Processor::lastMadeOnThisThread(); handle != nullptr && processor != nullptr)
                remember (handle, processor);
            return handle;
        },
        [] (LV2_Handle instance, uint32_t port, void* data)
        {
            // JUCE numbers the audio inputs first.
            if (port < QUILLMOOR_LV2_AUDIO_INPUTS)
            {
                followSideChain (instance, port, data != nullptr);
                if (data == nullptr)
                    data = silence.load();
            }
            wrapped().connect_port (instance, port, data);
        },
        wrapped().activate,
        wrapped().run,
        wrapped().deactivate,
        [] (LV2_Handle instance)
        {
            forget (instance);
            wrapped().cleanup (instance);
        },
        wrapped().extension_data,
    };
    return &descriptor;
}
