#pragma once

// Signing of update manifests, for the maker's publishing tool and for the
// tests. The plug-in only verifies and never links this.

#include "UpdateManifest.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmoor::signing
{

/** The 32 secret bytes that an Ed25519 key pair grows from. */
using Seed = std::array<std::uint8_t, 32>;

/** An Ed25519 key pair: the secret seed a key file keeps and the public key made from it. */
struct KeyPair
{
    Seed seed {};
    update::PublicKey publicKey {};
};

/** A fresh key pair from the system's secure random source. */
KeyPair makeKeyPair();

/** The key pair that a seed stands for. */
KeyPair keyPairFromSeed (const Seed& seed);

/** The 64-byte signature over the signed message of a payload (format line, line feed, payload). */
juce::MemoryBlock signPayload (const juce::MemoryBlock& payload, const KeyPair& keys);

/** The envelope text for a payload and a signature, both written as standard Base64. */
juce::String envelopeText (const juce::MemoryBlock& payload, const juce::MemoryBlock& signature);

/** A complete signed manifest for the payload bytes, signed as they are. */
juce::String signManifest (const juce::MemoryBlock& payload, const KeyPair& keys);

/** What publishing a payload gave: the manifest as the plug-in opens it, or why nothing was written. */
struct Published
{
    bool written = false;
    juce::String error;             ///< empty when written, else one sentence
    update::Manifest manifest;      ///< what the plug-in reads from the written file
};

/** Signs the payload as it is and writes the manifest to the file, after checking that the plug-in
    would fetch it (its size) and open it. Nothing is written when a check fails. */
Published publishManifest (const juce::MemoryBlock& payload, const KeyPair& keys, const juce::File& target);

/** Another platform's installer of the same release, uploaded beside the first one. */
struct OtherDownload
{
    juce::String platform;  ///< its platform key, such as "win-x64"
    juce::File file;        ///< the installer as built; its address is the first one's with this file's name
};

/** One release of one product: what the manifest step is told about the archive for one platform,
    and about the installers of others. */
struct ReleaseOffer
{
    juce::String product;   ///< product code, the manifest's key for the product
    juce::String name;      ///< the product's display name
    juce::String version;   ///< the release number
    juce::String notes;     ///< what changed, as plain text
    juce::String page;      ///< https download page, or empty
    juce::String platform;  ///< the platform key the archive is for, such as "linux-x86_64"
    juce::String url;       ///< where users download the archive from
    juce::String issued;    ///< the day the manifest is issued, "YYYY-MM-DD"
    std::vector<OtherDownload> others;  ///< the other platforms' installers
};

/** A payload, or the sentence that says why none was made. */
struct Payload
{
    bool made = false;
    juce::String error;         ///< empty when made
    juce::MemoryBlock bytes;    ///< the payload's JSON text when made
};

/** The payload that offers the release, with each file's size and SHA-256 read from the file itself
    and the download address's host as the one allowed host. */
Payload releasePayload (const ReleaseOffer& offer, const juce::File& archive);

/** The address of a file uploaded beside the one at url: the same folder, the file's own name. */
juce::String addressBeside (const juce::String& url, const juce::File& file);

/** Why the plug-in would not even read a manifest of this many bytes, or empty. */
juce::String manifestSizeProblem (size_t bytes);

/** A key file's text: the seed as 64 lower-case hexadecimal digits and a line feed. */
juce::String keyFileText (const KeyPair& keys);

/** The key pair in a key file's text, or nothing when the text is not a key. */
std::optional<KeyPair> keyPairFromText (const juce::String& text);

/** The public key as the initialiser lines of the plug-in's key constant. */
juce::String publicKeyAsCode (const update::PublicKey& key);

} // namespace quillmoor::signing
