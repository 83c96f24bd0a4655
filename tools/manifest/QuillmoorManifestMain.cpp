// The maker's publishing tool for update manifests: makes the signing key,
// signs a payload into a manifest the plug-in will open, and checks a
// manifest the way the plug-in does.

#include "ManifestSigner.h"
#include "UpdateChecker.h"
#include "UpdateKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

namespace
{
using namespace quillmoor;

constexpr const char* usage =
    "usage:\n"
    "  quillmoor_manifest keygen <new key file>\n"
    "      makes a signing key pair, keeps its secret in the file (readable by you only)\n"
    "      and prints the public key for update/UpdateKey.h\n"
    "  quillmoor_manifest public <key file>\n"
    "      prints the public key of a key file\n"
    "  quillmoor_manifest sign <key file> <payload.json> <manifest.json>\n"
    "      signs the payload as it is and writes the manifest, after checking that it opens\n"
    "  quillmoor_manifest release <key file> <archive> <manifest.json> --product <code> --name <name>\n"
    "          --version <version> --notes <notes file> --url <download address>\n"
    "          [--page <address>] [--platform <key>] [--issued <YYYY-MM-DD>] [--also <key>=<file> ...]\n"
    "      signs a manifest that offers the archive, with the archive's own size and SHA-256;\n"
    "      the platform is this build's and the day is today unless given; each --also offers\n"
    "      another platform's installer, uploaded beside the archive\n"
    "  quillmoor_manifest verify <manifest.json>\n"
    "      opens a manifest with the key built into the plug-in and lists its releases\n";

int fail (const juce::String& message)
{
    std::cerr << "quillmoor_manifest: " << message << "\n";
    return 1;
}

/** Writes a new file that only its owner can read; never replaces an existing one. */
bool writePrivateFile (const juce::File& file, const juce::String& text)
{
    // O_EXCL makes the open fail when the path already exists, so an existing key file is never
    // replaced. The owner-only mode is set as the file is created, so the secret never sits in a
    // file with wider permissions.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);

    if (fd < 0)
        return false;

    const auto bytes = text.getNumBytesAsUTF8();
    // A short write counts as failure, the same as an error return.
    const bool written = ::write (fd, text.toRawUTF8(), bytes) == static_cast<ssize_t> (bytes);
    // The descriptor is closed whether or not the write succeeded, and a failed close also fails
    // the call.
    return ::close (fd) == 0 && written;
}

std::optional<signing::KeyPair> readKey (const juce::String& path)
{
    // A relative path resolves against the working directory. The result is empty whenever
    // keyPairFromText finds no key in the file's text, and both sign and release report that as
    // "is not a key file".
    return signing::keyPairFromText (juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsString());
}

juce::String describe (const update::Manifest& manifest)
{
    juce::String text;
    // The output looks like "issued 2024-05-01, installers from example.com", followed by one
    // indented line per product with its version and platform keys.
    text << "issued " << manifest.issued << ", installers from " << manifest.allowedHosts.joinIntoString (", ") << "\n";

    for (const auto& [code, release] : manifest.products)
    {
        juce::StringArray platforms;

        // Only the platform keys are listed, not the installer entries they map to.
        for (const auto& platform : release.platforms)
            platforms.add (platform.first);

        text << "  " << code << " " << release.version.toString() << " (" << platforms.joinIntoString (", ") << ")\n";
    }

    return text;
}

int keygen (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto keys = signing::makeKeyPair();

    if (! writePrivateFile (file, signing::keyFileText (keys)))
        return fail ("could not create " + file.getFullPathName() + " (it must not exist yet)");

    // The public key is printed as initialiser lines, ready to paste into the plug-in's key
    // constant. The seed itself is never printed.
    std::cout << "secret key written to " << file.getFullPathName() << "; keep it out of the source tree\n"
              << "public key for update/UpdateKey.h:\n" << signing::publicKeyAsCode (keys.publicKey) << "\n";
    return 0;
}

int printPublic (const juce::String& keyPath)
{
    const auto keys = readKey (keyPath);

    if (! keys.has_value())
        return fail (keyPath + " is not a key file");

    std::cout << signing::publicKeyAsCode (keys->publicKey) << "\n";
    return 0;
}

/** Signs the payload and writes the manifest when the plug-in would open it; says what it wrote. */
int publish (const juce::MemoryBlock& payload, const signing::KeyPair& keys, const juce::String& outPath)
{
    const auto published = signing::publishManifest (payload, keys, juce::File::getCurrentWorkingDirectory().getChildFile (outPath));

    if (! published.written)
        return fail ("not written: " + published.error);

    std::cout << "signed " << outPath << ": " << describe (published.manifest);

    // The manifest is already written by this point. A key that differs from the built-in one only
    // adds a warning and does not change the exit code.
    if (keys.publicKey != update::kUpdatePublicKey)
        std::cout << "note: this key is not the one built into the plug-in, which will refuse the manifest\n";

    return 0;
}

int sign (const juce::String& keyPath, const juce::String& payloadPath, const juce::String& outPath)
{
    const auto keys = readKey (keyPath);

    if (! keys.has_value())
        return fail (keyPath + " is not a key file");

    juce::MemoryBlock payload;

    // The payload is read as raw bytes and signed exactly as stored, so its whitespace and line
    // endings are part of what the signature covers.
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (payloadPath).loadFileAsData (payload))
        return fail ("could not read " + payloadPath);

    return publish (payload, *keys, outPath);
}

/** The value of each "--option value" pair from args[first] on; nothing when an option is unknown,
    repeated or has no value. */
std::optional<std::map<juce::String, juce::String>> readOptions (const juce::StringArray& args, int first,
                                                                 const juce::StringArray& known)
{
    std::map<juce::String, juce::String> options;

    // Options are read in pairs, name then value. Example: for "release k a m --product x --name",
    // i reaches 6 for "--name", and i + 1 = 7 is not below the size of 7, so the whole set is
    // rejected.
    for (int i = first; i < args.size(); i += 2)
    {
        const auto name = args[i].fromFirstOccurrenceOf ("--", false, false);

        // Only the first word of each pair must start with "--". A value that itself begins with
        // "--" is accepted as a value.
        if (! args[i].startsWith ("--") || ! known.contains (name) || i + 1 >= args.size() || options.count (name) != 0)
            return std::nullopt;

        options[name] = args[i + 1];
    }

    return options;
}

/** Takes every "--also <key>=<file>" pair out of the options from args[first] on; nothing when one
    names no platform or no file. */
std::optional<std::vector<signing::OtherDownload>> takeOthers (juce::StringArray& args, int first)
{
    std::vector<signing::OtherDownload> others;

    // Pairs that are not "--also" are skipped two at a time. After a removal i stays put, because
    // the next pair shifts into place. A lone trailing "--also" is left in args, and readOptions
    // then rejects it as unknown.
    for (int i = first; i + 1 < args.size();)
    {
        if (args[i] != "--also")
        {
            i += 2;
            continue;
        }

        // The split is at the first "=" only, so the file path may contain "=". Example:
        // "win-x64=out/a=b.exe" gives platform "win-x64" and path "out/a=b.exe".
        const auto platform = args[i + 1].upToFirstOccurrenceOf ("=", false, false);
        const auto path = args[i + 1].fromFirstOccurrenceOf ("=", false, false);

        if (platform.isEmpty() || path.isEmpty())
            return std::nullopt;

        others.push_back ({ platform, juce::File::getCurrentWorkingDirectory().getChildFile (path) });
        args.removeRange (i, 2);
    }

    return others;
}

int release (juce::StringArray args)
{
    // This must run before readOptions, because "also" is absent from the known list and may
    // repeat. Index 4 skips the command, key, archive and manifest arguments, and args is a copy,
    // so the removals stay local.
    const auto others = takeOthers (args, 4);

    if (! others)
        return fail ("--also takes <platform key>=<file>\n" + juce::String (usage));

    const auto options = readOptions (args, 4, { "product", "name", "version", "notes", "url", "page", "platform", "issued" });

    if (! options)
        return fail ("an option is unknown, repeated or without a value\n" + juce::String (usage));

    // Only these five options are required. Page, platform and issued have fallbacks below.
    for (const auto* required : { "product", "name", "version", "notes", "url" })
        if (options->count (required) == 0)
            return fail ("--" + juce::String (required) + " is missing");

    // The key file is read only after every option has been checked, so usage mistakes are
    // reported first.
    const auto keys = readKey (args[1]);

    if (! keys.has_value())
        return fail (args[1] + " is not a key file");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto notesFile = cwd.getChildFile (options->at ("notes"));

    if (! notesFile.existsAsFile())
        return fail ("could not read " + notesFile.getFullPathName());

    const auto value = [&options] (const char* name, const juce::String& otherwise)
    {
        const auto found = options->find (name);
        return found != options->end() ? found->second : otherwise;
    };

    signing::ReleaseOffer offer;
    offer.product = options->at ("product");
    offer.name = options->at ("name");
    offer.version = options->at ("version");
    // The notes file's text is trimmed, so leading and trailing blank lines never reach the
    // payload.
    offer.notes = notesFile.loadFileAsString().trim();
    offer.url = options->at ("url");
    offer.page = value ("page", {});
    offer.platform = value ("platform", update::UpdateChecker::platformKey());
    // The default date is today's local date in the YYYY-MM-DD form the offer documents.
    offer.issued = value ("issued", juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
    offer.others = *others;

    // A relative archive path resolves against the working directory, the same as every other path
    // here.
    const auto payload = signing::releasePayload (offer, cwd.getChildFile (args[2]));

    if (! payload.made)
        return fail ("not written: " + payload.error);

    return publish (payload.bytes, *keys, args[3]);
}

int verify (const juce::String& manifestPath)
{
    juce::MemoryBlock bytes;

    if (! juce::File::getCurrentWorkingDirectory().getChildFile (manifestPath).loadFileAsData (bytes))
        return fail ("could not read " + manifestPath);

    // The size is checked before anything is parsed, so a file too large for the plug-in to fetch
    // is refused with that reason rather than with a parse error.
    if (const auto problem = signing::manifestSizeProblem (bytes.getSize()); problem.isNotEmpty())
        return fail ("refused: " + problem);

    // The file is opened with the key built into the plug-in, not with any key file, so this
    // accepts exactly the manifests the shipped plug-in would accept.
    const auto opened = update::openManifest (bytes.toString(), update::kUpdatePublicKey, false);

    if (! opened.accepted())
        return fail ("refused: " + opened.message);

    std::cout << "accepted: " << describe (opened.manifest);
    return 0;
}

int run (const juce::StringArray& args)
{
    // Each command needs an exact argument count, except release, whose options follow the four
    // fixed arguments. Any other shape prints the usage and returns 2, which keeps it apart from
    // the 1 that fail returns for a command that ran and failed.
    if (args.size() == 2 && args[0] == "keygen")
        return keygen (args[1]);

    if (args.size() == 2 && args[0] == "public")
        return printPublic (args[1]);

    if (args.size() == 4 && args[0] == "sign")
        return sign (args[1], args[2], args[3]);

    if (args.size() >= 4 && args[0] == "release")
        return release (args);

    if (args.size() == 2 && args[0] == "verify")
        return verify (args[1]);

    std::cerr << usage;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    // The program name at argv[0] is left out, so args[0] is the command. Each argument is decoded
    // as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return run (args);
}
