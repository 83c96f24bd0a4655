#include "UpdateManifest.h"

#include "QuillJson.h"
#include "QuillText.h"
#include "UpdateUrl.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace quillmoor::update
{

namespace
{
constexpr juce::int64 maxInstallerSize = 4294967296LL;

// The envelope is read before anything is verified, and JSON's recursive
// parser would run out of stack on a reply of nested brackets. No real
// manifest comes near this depth.
constexpr int maxJsonDepth = 32;

/** Why one check refused the manifest. */
struct Failure
{
    Refusal refusal;
    juce::String message;
};

/** A check's answer: nothing when it passed, else the refusal. */
using Outcome = std::optional<Failure>;

/** What the checks have read so far; each one reads from it and adds to it. */
struct Reading
{
    const juce::String& text;
    const PublicKey& key;
    bool allowLoopbackHttp;
    juce::var envelope;
    juce::MemoryBlock payload;
    juce::MemoryBlock signature;
    juce::var content;
    Manifest manifest;
};

Failure notManifest()
{
    return { Refusal::notManifest, "not a Quillmoor update manifest" };
}

Failure badContent (const juce::String& message)
{
    return { Refusal::badContent, message };
}

/** The parsed JSON, or nothing when the text is not JSON or nests too deeply to parse safely. */
juce::var parseJson (const juce::String& text)
{
    juce::var result;
    return quillmoor::parseJsonWithDepthLimit (text, result, maxJsonDepth).wasOk() ? result : juce::var();
}

/** Standard Base64 with padding, strictly; nothing on any other character. */
std::optional<juce::MemoryBlock> fromBase64 (const juce::String& text)
{
    const auto length = text.getNumBytesAsUTF8();
    juce::MemoryBlock bytes (juce::jmax ((size_t) 1, length));
    size_t decoded = 0;

    if (sodium_base642bin (static_cast<unsigned char*> (bytes.getData()), bytes.getSize(),
                           text.toRawUTF8(), length, nullptr, &decoded, nullptr,
                           sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;

    bytes.setSize (decoded);
    return bytes;
}

/** The bytes as text, or nothing when they are not well-formed UTF-8, which JUCE's string code trusts,
    or hold a zero byte, where JUCE's text would end and the signed bytes after it go unread. */
juce::String utf8Text (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());

    if (std::find (data, data + bytes.getSize(), '\0') != data + bytes.getSize())
        return {};

    const auto text = bytes.toString();
    return isWellFormedText (text) ? text : juce::String();
}

bool isIntegerOne (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value) == 1;

    return value.isDouble() && static_cast<double> (value) == 1.0;
}

/** "size" counts only when written as a whole JSON number. */
juce::int64 sizeOf (const juce::var& value)
{
    return value.isInt() || value.isInt64() ? static_cast<juce::int64> (value) : 0;
}

bool isLowerCaseHost (const juce::var& entry)
{
    return entry.isString() && isLowerCaseHostName (entry.toString());
}

//==============================================================================
// The checks, in the order they run. The first that fails decides the result.

/** The text is well-formed UTF-8 of a JSON object. */
struct EnvelopeIsObject
{
    static Outcome check (Reading& r)
    {
        // Downloaded bytes that are not UTF-8 would mislead JUCE's string code; they are no manifest.
        if (! isWellFormedText (r.text))
            return notManifest();

        r.envelope = parseJson (r.text);
        return r.envelope.getDynamicObject() != nullptr ? Outcome() : notManifest();
    }
};

/** "format" names exactly this manifest format. */
struct FormatMatches
{
    static Outcome check (Reading& r)
    {
        const auto& format = r.envelope["format"];
        return format.isString() && format.toString() == kManifestFormat ? Outcome() : notManifest();
    }
};

/** "payload" is a JSON string. */
struct PayloadIsText
{
    static Outcome check (Reading& r)
    {
        return r.envelope["payload"].isString() ? Outcome() : notManifest();
    }
};

/** A signature is present. */
struct IsSigned
{
    static Outcome check (Reading& r)
    {
        if (r.envelope.hasProperty ("signature") && r.envelope["signature"].toString().isNotEmpty())
            return {};

        return Failure { Refusal::notSigned, "the update list is not signed" };
    }
};

/** The payload is Base64 of at least one byte. */
struct PayloadDecodes
{
    static Outcome check (Reading& r)
    {
        const auto text = r.envelope["payload"].toString();
        const auto bytes = text.isNotEmpty() ? fromBase64 (text) : std::nullopt;

        if (! bytes.has_value() || bytes->isEmpty())
            return Failure { Refusal::notManifest, "the update list's payload is not base64" };

        r.payload = *bytes;
        return {};
    }
};

/** The signature is Base64 of exactly one Ed25519 signature. */
struct SignatureDecodes
{
    static Outcome check (Reading& r)
    {
        const auto bytes = fromBase64 (r.envelope["signature"].toString());

        if (! bytes.has_value() || bytes->getSize() != crypto_sign_BYTES)
            return Failure { Refusal::badSignature, "the update list's signature is malformed" };

        r.signature = *bytes;
        return {};
    }
};

/** The signature verifies over the format line and the payload with the compiled-in key. */
struct SignatureVerifies
{
    static Outcome check (Reading& r)
    {
        const auto message = signedMessage (r.payload);

        if (sodium_init() >= 0
            && crypto_sign_verify_detached (static_cast<const unsigned char*> (r.signature.getData()),
                                            static_cast<const unsigned char*> (message.getData()),
                                            message.getSize(), r.key.data()) == 0)
            return {};

        return Failure { Refusal::badSignature, "the update list's signature does not verify" };
    }
};

/** The payload is UTF-8 text of a JSON object of schema 1. */
struct SchemaIsKnown
{
    static Outcome check (Reading& r)
    {
        r.content = parseJson (utf8Text (r.payload));

        if (r.content.getDynamicObject() != nullptr && isIntegerOne (r.content["schema"]))
            return {};

        return badContent ("unknown update list schema");
    }
};

/** At least one lower-case download host is named; other entries are skipped. */
struct NamesDownloadHosts
{
    static Outcome check (Reading& r)
    {
        r.manifest.issued = r.content["issued"].toString();

        if (const auto* hosts = r.content["allowed_hosts"].getArray())
            for (const auto& host : *hosts)
                if (isLowerCaseHost (host))
                    r.manifest.allowedHosts.add (host.toString());

        return r.manifest.allowedHosts.isEmpty() ? badContent ("the update list names no download hosts")
                                                 : Outcome();
    }
};

/** "products" is an object (it may be empty). */
struct HasProducts
{
    static Outcome check (Reading& r)
    {
        return r.content["products"].getDynamicObject() != nullptr ? Outcome()
                                                                  : badContent ("the update list has no products");
    }
};

/** One installer entry, labelled "<product> <platform>" in its messages. */
Outcome readInstaller (const Reading& r, const juce::String& label, const juce::var& entry, Installer& installer)
{
    installer.url = entry["url"].toString();
    installer.size = sizeOf (entry["size"]);
    installer.sha256 = entry["sha256"].toString();
    installer.minOs = entry["min_os"].toString();

    if (! urlAllowed (installer.url, r.manifest.allowedHosts, r.allowLoopbackHttp))
        return badContent (label + ": the installer is not https on an allowed host");

    if (installer.size < 1 || installer.size > maxInstallerSize)
        return badContent (label + ": no size");

    if (! core_detail::isHex64 (installer.sha256))
        return badContent (label + ": no sha256");

    if (installer.minOs.isNotEmpty() && ! Version::parse (installer.minOs).has_value())
        return badContent (label + ": min_os is not a version");

    return {};
}

/** One product entry with all its installers. */
Outcome readRelease (const Reading& r, const juce::String& key, const juce::var& entry, Release& release)
{
    release.product = key;
    release.name = entry["name"].toString();
    release.notes = entry["notes"].toString();
    release.page = entry["page"].toString();
    const auto version = Version::parse (entry["version"].toString());

    if (! version.has_value() || release.name.isEmpty())
        return badContent (key + ": no name or version");

    release.version = *version;

    if (release.page.isNotEmpty() && ! release.page.startsWith ("https://"))
        return badContent (key + ": the page is not https");

    auto* platforms = entry["platforms"].getDynamicObject();

    if (platforms == nullptr)
        return badContent (key + ": no platforms");

    for (const auto& platform : platforms->getProperties())
    {
        const auto platformKey = platform.name.toString();
        Installer installer;

        if (auto failure = readInstaller (r, key + " " + platformKey, platform.value, installer))
            return failure;

        release.platforms[platformKey] = installer;
    }

    return {};
}

/** Every release and installer is complete and safe; one bad entry refuses the whole manifest. */
struct ReleasesAreSound
{
    static Outcome check (Reading& r)
    {
        for (const auto& product : r.content["products"].getDynamicObject()->getProperties())
        {
            Release release;

            if (auto failure = readRelease (r, product.name.toString(), product.value, release))
                return failure;

            r.manifest.products[release.product] = std::move (release);
        }

        return {};
    }
};
} // namespace

juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload)
{
    juce::MemoryBlock message (kManifestFormat, std::strlen (kManifestFormat));
    message.append ("\n", 1);
    message.append (payload.getData(), payload.getSize());
    return message;
}

Opened openManifest (const juce::String& text, const PublicKey& key, bool allowLoopbackHttp)
{
    using Check = Outcome (*) (Reading&);

    const Check checks[] = {
        &EnvelopeIsObject::check,
        &FormatMatches::check,
        &PayloadIsText::check,
        &IsSigned::check,
        &PayloadDecodes::check,
        &SignatureDecodes::check,
        &SignatureVerifies::check,
        &SchemaIsKnown::check,
        &NamesDownloadHosts::check,
        &HasProducts::check,
        &ReleasesAreSound::check
    };

    Reading reading { text, key, allowLoopbackHttp, {}, {}, {}, {}, {} };

    for (auto check : checks)
        if (auto failure = check (reading))
            return core_detail::refuse (failure->refusal, failure->message);

    Opened opened;
    opened.manifest = std::move (reading.manifest);
    return opened;
}

namespace core_detail
{
Opened refuse (Refusal refusal, const juce::String& message)
{
    Opened opened;
    opened.refusal = refusal;
    opened.message = message;
    return opened;
}

bool isHex64 (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdef");
}
} // namespace core_detail

} // namespace quillmoor::update
