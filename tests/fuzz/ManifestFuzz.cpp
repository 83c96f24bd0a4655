// Update manifests: any reply is opened or refused with one sentence. Few
// inputs carry a good signature, so the first byte can also have the rest
// signed here, and the checks behind the signature see it.

#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "ManifestSigner.h"
#include "UpdateKey.h"
#include "UpdateManifest.h"

using namespace quillmoor;

namespace
{
/** How the rest of the input is opened; the first byte's value modulo three. */
enum class Mode
{
    productKey,     ///< the reply as it is, against the key built into the plug-in
    testKey,        ///< the reply as it is, against the test key (the corpus's envelopes are signed with it)
    signedHere      ///< the rest is a payload, signed with the test key and opened with it
};

const signing::KeyPair& testKeys()
{
    static const auto keys = []
    {
        signing::Seed seed;
        for (size_t i = 0; i < seed.size(); ++i)
            seed[i] = static_cast<std::uint8_t> (i + 1);
        return signing::keyPairFromSeed (seed);
    }();
    return keys;
}

juce::String manifestText (Mode mode, const uint8_t* data, size_t size)
{
    if (mode != Mode::signedHere)
        return fuzz::textOf (data, size);
    return signing::signManifest (juce::MemoryBlock (data, size), testKeys());
}
} // namespace

// The first byte also allows loopback http when (value / 3) is odd: '0' to '5'
// spell out the six combinations.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = static_cast<Mode> (data[0] % 3);
    const bool loopback = (data[0] / 3) % 2 != 0;
    const auto& key = mode == Mode::productKey ? update::kUpdatePublicKey : testKeys().publicKey;
    const auto opened = update::openManifest (manifestText (mode, data + 1, size - 1), key, loopback);

    fuzz::require (opened.accepted() == opened.message.isEmpty(), "a manifest refusal says why, and only a refusal");
    fuzz::require (opened.accepted() || opened.manifest.products.empty(), "a refused manifest promises nothing");
    return 0;
}
