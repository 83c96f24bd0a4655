#pragma once

// The signed update manifest: what it promises (releases, installers, the
// hosts allowed to serve them) and how it is opened. Nothing in it is believed
// until its Ed25519 signature verifies against a key compiled into the plug-in.

#include "UpdateVersion.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>

namespace quillmoor::update
{

/** An Ed25519 public key. */
using PublicKey = std::array<std::uint8_t, 32>;

/** The envelope's "format" value; also the first line of every signed message. */
inline constexpr const char* kManifestFormat = "quill-update-manifest/1";

/** One downloadable installer for one platform. */
struct Installer
{
    juce::String url;       ///< https address of the installer
    juce::int64 size = 0;   ///< exact size in bytes, 1 to 4294967296
    juce::String sha256;    ///< 64 lower-case hexadecimal digits
    juce::String minOs;     ///< lowest system version that runs it, or empty
};

/** The newest release of one product. */
struct Release
{
    juce::String product;                           ///< product code, the manifest key
    juce::String name;                              ///< display name
    juce::String notes;                             ///< release notes, plain text
    juce::String page;                              ///< https download page, or empty
    Version version;                                ///< this release's number
    std::map<juce::String, Installer> platforms;    ///< installers by platform key
};

/** The verified content of a manifest. */
struct Manifest
{
    juce::String issued;                        ///< kept as written, never compared
    juce::StringArray allowedHosts;             ///< lower-case hosts that may serve installers
    std::map<juce::String, Release> products;   ///< releases by product code
};

/** Why a manifest was not accepted. */
enum class Refusal : int
{
    none = 0,       ///< accepted
    notManifest,
    notSigned,
    badSignature,
    badContent
};

/** The result of opening a manifest: either accepted with its content, or refused with one sentence. */
struct Opened
{
    Refusal refusal = Refusal::none;
    juce::String message;   ///< why it was refused; empty when accepted
    Manifest manifest;      ///< empty unless accepted

    /** True when the manifest was accepted. */
    bool accepted() const noexcept { return refusal == Refusal::none; }
};

/** The bytes a manifest's signature covers: the format, a line feed, then the payload. */
juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload);

/** Checks the envelope, its signature and every entry; the first failing check decides the refusal.
    allowLoopbackHttp lets installers live on plain-http loopback addresses (tests only). */
Opened openManifest (const juce::String& text, const PublicKey& key, bool allowLoopbackHttp);

namespace core_detail
{
/** A refused result with an empty manifest. */
Opened refuse (Refusal refusal, const juce::String& message);

/** True for exactly 64 characters of "0123456789abcdef". */
bool isHex64 (const juce::String& text);
} // namespace core_detail

} // namespace quillmoor::update
