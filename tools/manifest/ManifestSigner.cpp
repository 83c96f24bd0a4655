#include "ManifestSigner.h"

#include "UpdateChecker.h"
#include "UpdateFiles.h"
#include "UpdateUrl.h"

#include <sodium.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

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

// JUCE's reader wraps whole numbers past 64 bits and reads fractions with
// limited precision; 15 digits are read exactly either way.
constexpr std::ptrdiff_t maxNumberDigits = 15;

bool isJsonSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNumberCharacter (char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

/** Why the plug-in would read the payload's text otherwise than a person does, or empty: a number
    it would not read as written, or bytes after the JSON value, where its reader stops. */
juce::String textProblem (const juce::MemoryBlock& payload)
{
    const auto* end = static_cast<const char*> (payload.getData()) + payload.getSize();
    int depth = 0;
    bool begun = false, escaped = false;
    char quote = 0;     // JUCE's reader takes strings in either quote

    for (auto* p = static_cast<const char*> (payload.getData()); p < end; ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (begun && depth == 0 && ! isJsonSpace (c))
        {
            return "the payload has bytes after its JSON value";
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            ++depth;
            begun = true;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
        else if (isNumberCharacter (c))
        {
            const auto* tokenEnd = std::find_if_not (p, end, isNumberCharacter);

            if (std::count_if (p, tokenEnd, [] (char t) { return t >= '0' && t <= '9'; }) > maxNumberDigits)
                return "the number " + juce::String (p, static_cast<size_t> (tokenEnd - p))
                     + " has more than 15 digits, which the plug-in would not read as written";

            p = tokenEnd - 1;
        }
    }

    return {};
}

/** A version given as a number (or true) would be read as JUCE writes that value: 1.10 as "1.1". */
juce::String versionNotText (const juce::var& entry, const char* key, const juce::String& label)
{
    if (! entry.hasProperty (key) || entry[key].isString())
        return {};

    return label + ": " + key + " must be written as text, in quotes";
}

/** Why a version in a payload the plug-in opens is not written as text, or empty. */
juce::String versionsProblem (const juce::MemoryBlock& payload)
{
    const auto content = juce::JSON::parse (payload.toString());

    for (const auto& product : content["products"].getDynamicObject()->getProperties())
    {
        const auto code = product.name.toString();

        if (auto problem = versionNotText (product.value, "version", code); problem.isNotEmpty())
            return problem;

        for (const auto& platform : product.value["platforms"].getDynamicObject()->getProperties())
            if (auto problem = versionNotText (platform.value, "min_os", code + " " + platform.name.toString()); problem.isNotEmpty())
                return problem;
    }

    return {};
}

/** A JSON object with the properties in the order given. */
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto made = std::make_unique<juce::DynamicObject>();

    for (const auto& [key, value] : properties)
        made->setProperty (key, value);

    return juce::var (made.release());
}

Payload noPayload (const juce::String& error)
{
    Payload payload;
    payload.error = error;
    return payload;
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

Published publishManifest (const juce::MemoryBlock& payload, const KeyPair& keys, const juce::File& target)
{
    const auto text = signManifest (payload, keys);
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // The text is checked before JUCE's reader sees it: that reader's number
    // parsing overflows on the very tokens the check refuses. The versions
    // are read only from a payload the plug-in opens: a JSON object, not
    // nested too deep, with products and their platforms.
    auto error = textProblem (payload);

    update::Opened opened;
    if (error.isEmpty())
        opened = update::openManifest (text, keys.publicKey, false);

    if (error.isEmpty() && ! opened.accepted())
        error = "the plug-in would refuse it: " + opened.message;

    if (error.isEmpty())
        error = versionsProblem (payload);

    if (error.isEmpty())
        error = manifestSizeProblem (bytes.getSize());

    // Written byte for byte: writing it as text would change its line endings, and so its size.
    if (error.isEmpty() && ! target.replaceWithData (bytes.getData(), bytes.getSize()))
        error = "could not write " + target.getFullPathName();

    Published published;
    published.error = error;
    published.written = error.isEmpty();

    if (published.written)
        published.manifest = opened.manifest;

    return published;
}

namespace
{
/** The platform entry for an installer file at an address: its own size and SHA-256. */
juce::var installerEntry (const juce::File& file, const juce::String& url, juce::String& error)
{
    const auto size = file.getSize();
    const auto sha256 = update::sha256Of (file);

    if (! file.existsAsFile() || sha256.isEmpty())
        error = "could not read " + file.getFullPathName();
    else if (size < 1)
        error = file.getFullPathName() + " is empty";

    return object ({ { "url", url }, { "size", size }, { "sha256", sha256 } });
}
} // namespace

juce::String addressBeside (const juce::String& url, const juce::File& file)
{
    return url.upToLastOccurrenceOf ("/", true, false) + juce::URL::addEscapeChars (file.getFileName(), false);
}

Payload releasePayload (const ReleaseOffer& offer, const juce::File& archive)
{
    const auto version = update::Version::parse (offer.version);

    if (! version)
        return noPayload (offer.version.quoted() + " is not a version number");

    juce::String error;
    auto platforms = object ({ { offer.platform.toRawUTF8(), installerEntry (archive, offer.url, error) } });

    for (const auto& other : offer.others)
        if (error.isEmpty())
            platforms.getDynamicObject()->setProperty (other.platform,
                                                       installerEntry (other.file, addressBeside (offer.url, other.file), error));

    if (error.isNotEmpty())
        return noPayload (error);

    auto release = object ({ { "name", offer.name }, { "notes", offer.notes } });

    if (offer.page.isNotEmpty())
        release.getDynamicObject()->setProperty ("page", offer.page);

    release.getDynamicObject()->setProperty ("version", version->toString());
    release.getDynamicObject()->setProperty ("platforms", platforms);

    const auto host = update::toLowerCaseAscii (juce::URL (offer.url).getDomain());
    const auto text = juce::JSON::toString (object ({
        { "schema", 1 },
        { "issued", offer.issued },
        { "allowed_hosts", juce::Array<juce::var> { host } },
        { "products", object ({ { offer.product.toRawUTF8(), release } }) } })) + "\n";

    Payload payload;
    payload.made = true;
    payload.bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return payload;
}

juce::String manifestSizeProblem (size_t bytes)
{
    if (bytes <= update::UpdateChecker::manifestByteLimit)
        return {};

    return "the manifest has " + juce::String (bytes) + " bytes, more than the plug-in reads ("
         + juce::String (update::UpdateChecker::manifestByteLimit) + ")";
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
