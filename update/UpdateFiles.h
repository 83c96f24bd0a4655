#pragma once

// The file and system helpers of an update: the installer's hash, the running
// system's version, where downloads go and what they are called.

#include "UpdateVersion.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace quillmoor::update
{

/** A SHA-256 hash over bytes that arrive in pieces. */
class Sha256
{
public:
    Sha256();
    ~Sha256();

    /** Adds the next bytes to the hash. */
    void add (const void* data, size_t size);

    /** The hash of all bytes added so far, as 64 lower-case hexadecimal digits. */
    juce::String toHex() const;

private:
    struct State;
    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (Sha256)
};

/** The SHA-256 of a file's bytes as 64 lower-case hexadecimal digits; empty when it cannot be read. */
juce::String sha256Of (const juce::File& file);

/** The version of the running operating system, when known: on Linux the distribution's VERSION_ID
    from /etc/os-release, elsewhere the number in the system's name. */
std::optional<Version> thisOsVersion();

/** The name a downloaded installer is saved under, by platform:
    "<product>-<version>.pkg" on "mac…", "<product>-<version>-<platform>.tar.gz" on "linux…",
    else "<product>-<version>-Setup.exe". */
juce::String installerFileName (const juce::String& product, const Version& version, const juce::String& platform);

/** The folder that holds this user's download folders: "Quillmoor Updates" in the user's cache folder
    ($XDG_CACHE_HOME, else ~/.cache, on Linux). */
juce::File updatesFolder();

/** A download folder, or the sentence that says why none could be made. */
struct DownloadFolder
{
    bool made = false;
    juce::String error;     ///< empty when made
    juce::File folder;      ///< the new, empty folder when made
};

/** Makes a new, empty folder "<product>-<random hex>" inside updatesFolder() when that is this user's
    own and private; otherwise a new private folder "quillmoor-<product>-<random>" in the system's
    temporary folder. Nobody else may be able to swap a verified installer, nor block downloads. */
DownloadFolder makeDownloadFolder (const juce::String& product);

namespace core_detail
{
/** The version in an operating-system name: the last space-separated piece that starts with a digit. */
std::optional<Version> osVersionFromName (const juce::String& osName);

/** The VERSION_ID in the text of an os-release file, quoted or not. */
std::optional<Version> osReleaseVersion (const juce::String& osRelease);
} // namespace core_detail

} // namespace quillmoor::update
