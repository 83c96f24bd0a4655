#include "UpdateFiles.h"

#include <sodium.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX   // MinGW's C++ library defines it already
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstdlib>

namespace quillmoor::update
{

namespace
{
constexpr int hashChunkBytes = 65536;

juce::String randomHex()
{
    juce::uint64 number = 0;
    randombytes_buf (&number, sizeof (number));
    return juce::String::toHexString (static_cast<juce::int64> (number));
}

/** True when the folder is a real folder (not a link) that only this user can use. */
bool makePrivate (const juce::File& folder)
{
   #if JUCE_WINDOWS
    return folder.isDirectory();
   #else
    const auto& path = folder.getFullPathName();
    struct stat info {};

    return ::lstat (path.toRawUTF8(), &info) == 0
        && S_ISDIR (info.st_mode)
        && info.st_uid == ::geteuid()
        && ::chmod (path.toRawUTF8(), S_IRWXU) == 0;
   #endif
}

#if JUCE_WINDOWS
/** The system's own version, such as 10.0.22631: JUCE's name for it says "Windows 11", which no
    min_os can be compared with. RtlGetVersion tells the truth where GetVersionEx answers a program
    without a compatibility manifest (a plug-in's host, perhaps) with an older system. */
std::optional<Version> windowsVersion()
{
    using GetVersion = LONG (WINAPI*) (PRTL_OSVERSIONINFOW);
    auto* ntdll = ::GetModuleHandleW (L"ntdll.dll");
    auto* address = ntdll != nullptr ? reinterpret_cast<void*> (::GetProcAddress (ntdll, "RtlGetVersion")) : nullptr;
    RTL_OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof (info);

    if (address == nullptr || reinterpret_cast<GetVersion> (address) (&info) != 0)
        return std::nullopt;

    return Version::parse (juce::String (info.dwMajorVersion) + "." + juce::String (info.dwMinorVersion) + "."
                           + juce::String (info.dwBuildNumber));
}
#endif

DownloadFolder noFolder (const juce::String& error)
{
    DownloadFolder result;
    result.error = error;
    return result;
}

DownloadFolder madeFolder (const juce::File& folder)
{
    DownloadFolder result;
    result.made = true;
    result.folder = folder;
    return result;
}

juce::File userCacheFolder()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Caches");
   #elif JUCE_WINDOWS
    // The temporary folder is the user's own there.
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
   #else
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
   #endif
}

/** A new folder inside updatesFolder(), when that folder is this user's own and private. */
std::optional<juce::File> folderInUpdatesFolder (const juce::String& product)
{
    const auto parent = updatesFolder();

    if (parent.createDirectory().failed() || ! makePrivate (parent))
        return std::nullopt;

    const auto folder = parent.getNonexistentChildFile (product + "-" + randomHex(), {}, false);

    if (folder.createDirectory().failed())
        return std::nullopt;

    return folder;
}

/** A new folder that only this user can use, made in one step in the shared temporary folder. */
std::optional<juce::File> privateTemporaryFolder (const juce::String& product)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

   #if JUCE_WINDOWS
    const auto folder = temp.getNonexistentChildFile ("quillmoor-" + product + "-" + randomHex(), {}, false);

    if (folder.createDirectory().failed())
        return std::nullopt;
   #else
    auto pattern = temp.getChildFile ("quillmoor-" + product + "-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return std::nullopt;

    const juce::File folder { juce::String (pattern) };
   #endif

    if (! makePrivate (folder))
        return std::nullopt;

    return folder;
}
} // namespace

struct Sha256::State
{
    crypto_hash_sha256_state hash;
};

Sha256::Sha256() : state (std::make_unique<State>())
{
    // Picks libsodium's fastest code; hashing works without it.
    juce::ignoreUnused (sodium_init());
    crypto_hash_sha256_init (&state->hash);
}

Sha256::~Sha256() = default;

void Sha256::add (const void* data, size_t size)
{
    crypto_hash_sha256_update (&state->hash, static_cast<const unsigned char*> (data), static_cast<unsigned long long> (size));
}

juce::String Sha256::toHex() const
{
    auto copy = state->hash;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final (&copy, digest);
    return juce::String::toHexString (digest, sizeof (digest), 0);
}

juce::String sha256Of (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    Sha256 hash;
    juce::HeapBlock<unsigned char> chunk (hashChunkBytes);

    for (int count; (count = in.read (chunk, hashChunkBytes)) > 0;)
        hash.add (chunk, static_cast<size_t> (count));

    if (in.getStatus().failed())
        return {};

    return hash.toHex();
}

std::optional<Version> thisOsVersion()
{
   #if JUCE_LINUX
    // The kernel's name says nothing about the distribution an installer was built for.
    return core_detail::osReleaseVersion (juce::File ("/etc/os-release").loadFileAsString());
   #elif JUCE_WINDOWS
    return windowsVersion();
   #else
    return core_detail::osVersionFromName (juce::SystemStats::getOperatingSystemName());
   #endif
}

juce::String installerFileName (const juce::String& product, const Version& version, const juce::String& platform)
{
    const auto stem = product + "-" + version.toString();

    if (platform.startsWith ("mac"))
        return stem + ".pkg";

    if (platform.startsWith ("linux"))
        return stem + "-" + platform + ".tar.gz";

    return stem + "-Setup.exe";
}

juce::File updatesFolder()
{
    return userCacheFolder().getChildFile ("Quillmoor Updates");
}

DownloadFolder makeDownloadFolder (const juce::String& product)
{
    // Someone else may own the updates folder (or a link in its place); the
    // temporary folder is then the way round, never a reason to stop.
    if (const auto folder = folderInUpdatesFolder (product))
        return madeFolder (*folder);

    if (const auto folder = privateTemporaryFolder (product))
        return madeFolder (*folder);

    return noFolder ("could not create a private folder for the download in "
                     + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
}

namespace core_detail
{
std::optional<Version> osVersionFromName (const juce::String& osName)
{
    const auto pieces = juce::StringArray::fromTokens (osName, " ", "");

    for (int i = pieces.size(); --i >= 0;)
        if (juce::CharacterFunctions::isDigit (pieces[i][0]))
            return Version::parse (pieces[i]);

    return std::nullopt;
}

std::optional<Version> osReleaseVersion (const juce::String& osRelease)
{
    for (const auto& line : juce::StringArray::fromLines (osRelease))
        if (line.trim().startsWith ("VERSION_ID="))
            return Version::parse (line.trim().fromFirstOccurrenceOf ("=", false, false).unquoted().trim());

    return std::nullopt;
}
} // namespace core_detail

} // namespace quillmoor::update
