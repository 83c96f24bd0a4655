#include "ManifestSigner.h"

#include <sodium.h>

namespace quillmoor::signing
{

namespace
{
// Lets libsodium pick its fastest code. It fails only without a random source,
// and then its random functions abort rather than hand out weak keys.
void prepareSodium()
{
    juce::ignoreUnused (sodium_init());
}

/** Libsodium's 64-byte secret key (seed and public key), wiped when it goes. */
struct SecretKey
{
    SecretKey (const Seed& seed, update::PublicKey& publicKey)
    {
        prepareSodium();
        crypto_sign_seed_keypair (publicKey.data(), bytes.data(), seed.data());
    }

    ~SecretKey() { sodium_memzero (bytes.data(), bytes.size()); }

    SecretKey (const SecretKey&) = delete;
    SecretKey& operator= (const SecretKey&) = delete;

    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> bytes {};
};
} // namespace

KeyPair makeKeyPair()
{
    Seed seed;
    prepareSodium();
    randombytes_buf (seed.data(), seed.size());
    auto keys = keyPairFromSeed (seed);
    sodium_memzero (seed.data(), seed.size());
    return keys;
}

KeyPair keyPairFromSeed (const Seed& seed)
{
    KeyPair keys;
    keys.seed = seed;
    const SecretKey secret (seed, keys.publicKey);
    return keys;
}

juce::MemoryBlock signPayload (const juce::MemoryBlock& payload, const KeyPair& keys)
{
    update::PublicKey publicKey;
    const SecretKey secret (keys.seed, publicKey);
    const auto message = update::signedMessage (payload);

    juce::MemoryBlock signature (crypto_sign_BYTES);
    crypto_sign_detached (static_cast<unsigned char*> (signature.getData()), nullptr,
                          static_cast<const unsigned char*> (message.getData()), message.getSize(),
                          secret.bytes.data());
    return signature;
}

juce::String envelopeText (const juce::MemoryBlock& payload, const juce::MemoryBlock& signature)
{
    auto envelope = std::make_unique<juce::DynamicObject>();
    envelope->setProperty ("format", update::kManifestFormat);
    envelope->setProperty ("payload", juce::Base64::toBase64 (payload.getData(), payload.getSize()));
    envelope->setProperty ("signature", juce::Base64::toBase64 (signature.getData(), signature.getSize()));
    return juce::JSON::toString (juce::var (envelope.release())) + "\n";
}

juce::String signManifest (const juce::MemoryBlock& payload, const KeyPair& keys)
{
    return envelopeText (payload, signPayload (payload, keys));
}

juce::String keyFileText (const KeyPair& keys)
{
    return juce::String::toHexString (keys.seed.data(), static_cast<int> (keys.seed.size()), 0) + "\n";
}

std::optional<KeyPair> keyPairFromText (const juce::String& text)
{
    const auto hex = text.trim();

    if (! update::core_detail::isHex64 (hex))
        return std::nullopt;

    Seed seed;

    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<std::uint8_t> (hex.substring ((int) i * 2, (int) i * 2 + 2).getHexValue32());

    return keyPairFromSeed (seed);
}

juce::String publicKeyAsCode (const update::PublicKey& key)
{
    juce::StringArray bytes;

    for (auto byte : key)
        bytes.add ("0x" + juce::String::toHexString (byte).paddedLeft ('0', 2));

    juce::StringArray lines;

    for (int row = 0; row < bytes.size(); row += 16)
        lines.add ("    " + bytes.joinIntoString (", ", row, 16));

    return lines.joinIntoString (",\n");
}

} // namespace quillmoor::signing
