// The publishing step of the signing tool: it signs only payloads that the
// plug-in reads exactly as a person reviewing them does, and writes the very
// bytes it checked.

#include "ManifestSigner.h"
#include "UpdateChecker.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

using namespace quillmoor;

namespace
{
/** A payload with one product and one installer; the markers are replaced by the test's values. */
juce::String payloadText (const juce::String& version = "\"1.1.0\"", const juce::String& size = "5000",
                          const juce::String& minOs = "\"13.0\"", const juce::String& notes = "Steadier meters.")
{
    // The replace calls run in order over the whole text and match case exactly, so the lowercase
    // keys "version", "size" and "min_os" are left alone. VERSION, SIZE and MIN_OS take raw JSON,
    // so callers pass the quotes themselves ("\"1.1.0\"") or a bare token such as 1.10 or true to
    // make a value that is not text. NOTES already sits inside quotes.
    return juce::String (R"({
  "schema": 1,
  "issued": "2024-05-01",
  "allowed_hosts": ["dl.example.test"],
  "products": {
    "hwcorvanecomp": {
      "name": "QM-K7 Corvane Comp",
      "notes": "NOTES",
      "version": VERSION,
      "platforms": {
        "mac-universal": {
          "url": "https://dl.example.test/k7.pkg",
          "size": SIZE,
          "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
          "min_os": MIN_OS
        }
      }
    }
  }
}
)")
        .replace ("VERSION", version)
        .replace ("SIZE", size)
        .replace ("MIN_OS", minOs)
        .replace ("NOTES", notes);
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // getNumBytesAsUTF8 leaves out the terminating zero, so the block ends at the text's last
    // character and appended bytes are exactly what follows the value.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock joined (juce::MemoryBlock first, const char* second, size_t size)
{
    // first is taken by value, so the caller's block is unchanged. The explicit size lets a zero
    // byte ("\0", 1) be appended, and "{\"schema\": 1}" is exactly 13 bytes.
    first.append (second, size);
    return first;
}

// Each test gets its own scratch folder, named with a random hex suffix under the temporary
// folder, and a new key pair. TearDown removes the folder with everything written into it.
class UpdateSigner : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE (scratch.createDirectory().wasOk()); }
    void TearDown() override { scratch.deleteRecursively(); }

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("quillmoor-signer-test-" + juce::String::toHexString (juce::Random().nextInt()));
    // target is built from scratch, so it must stay declared after it; members are initialised in
    // declaration order.
    const juce::File target = scratch.getChildFile ("manifest.json");
    const signing::KeyPair keys = signing::makeKeyPair();
};
} // namespace

TEST_F (UpdateSigner, WritesTheSignedManifestByteForByte)
{
    const auto payload = bytesOf (payloadText());
    const auto published = signing::publishManifest (payload, keys, target);

    ASSERT_TRUE (published.written) << published.error;
    EXPECT_EQ (published.manifest.products.at ("hwcorvanecomp").platforms.at ("mac-universal").size, 5000);

    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    // The comparison relies on signManifest giving the same text for the same payload and keys,
    // and shows the file holds that text and nothing more.
    EXPECT_EQ (written, bytesOf (signing::signManifest (payload, keys)))
        << "the file differs from the manifest whose size and content were checked";
    EXPECT_TRUE (update::openManifest (written.toString(), keys.publicKey, false).accepted());
}

TEST_F (UpdateSigner, AcceptsWhatThePluginReadsAsWritten)
{
    // The first case has a 1 and fourteen zeros, 15 digits in all, which is the most accepted.
    // Digit runs inside quoted text are not counted, trailing white space is allowed, and an empty
    // min_os is still text.
    const struct { const char* what; juce::MemoryBlock payload; } cases[] = {
        { "a number of 15 digits", bytesOf (payloadText().replace ("\"schema\": 1", "\"schema\": 1.00000000000000")) },
        { "long digit runs inside text", bytesOf (payloadText ("\"1.1.0\"", "5000", "\"13.0\"", "Build 123456789012345678901234567890")) },
        { "white space after the value", bytesOf (payloadText() + " \t\r\n\r\n") },
        { "no minimum system", bytesOf (payloadText ("\"1.1.0\"", "5000", "\"\"")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto published = signing::publishManifest (c.payload, keys, target);
        EXPECT_TRUE (published.written) << published.error;
        // The file is removed after each case, so every case must write it anew, and EXPECT_TRUE
        // also confirms that the file was there.
        EXPECT_TRUE (target.deleteFile());
    }
}

// Each of these would be signed as a person reads it but opened otherwise:
// JUCE wraps long whole numbers and rounds long fractions, writes a number
// given for text in its own shortest form, and stops reading after the value.
TEST_F (UpdateSigner, RefusesPayloadsThePluginWouldReadOtherwise)
{
    const auto good = bytesOf (payloadText());
    // 800000 'x' characters of notes. The limit is checked on the signed manifest, so the expected
    // byte count is taken from signManifest's own output for this payload.
    const auto tooLarge = bytesOf (payloadText ("\"1.1.0\"", "5000", "\"13.0\"", juce::String::repeatedString ("x", 800000)));

    // Digits on both sides of the point count, and the minus sign does not. -1000000000000000 is a
    // 1 and fifteen zeros, 16 digits; 5000.000000000001 is 4 + 12 = 16 digits;
    // 18446744073709556616 has 20. The last case is quoted text, but the plug-in's own check still
    // refuses it.
    const struct { const char* what; juce::MemoryBlock payload; juce::String error; } cases[] = {
        { "a size that wraps round to a small one", bytesOf (payloadText ("\"1.1.0\"", "18446744073709556616")),
          "the number 18446744073709556616 has more than 15 digits, which the plug-in would not read as written" },
        { "a negative number of 16 digits", bytesOf (payloadText ("\"1.1.0\"", "-1000000000000000")),
          "the number -1000000000000000 has more than 15 digits, which the plug-in would not read as written" },
        { "a fraction of 16 digits", bytesOf (payloadText ("\"1.1.0\"", "5000.000000000001")),
          "the number 5000.000000000001 has more than 15 digits, which the plug-in would not read as written" },
        { "a version written as a number", bytesOf (payloadText ("1.10")),
          "hwcorvanecomp: version must be written as text, in quotes" },
        { "a version written as true", bytesOf (payloadText ("true")),
          "hwcorvanecomp: version must be written as text, in quotes" },
        { "a minimum system written as a number", bytesOf (payloadText ("\"1.1.0\"", "5000", "13.10")),
          "hwcorvanecomp mac-universal: min_os must be written as text, in quotes" },
        { "a second value after the first", joined (good, "{\"schema\": 1}", 13),
          "the payload has bytes after its JSON value" },
        { "a zero byte after the value", joined (good, "\0", 1),
          "the payload has bytes after its JSON value" },
        { "a manifest larger than the plug-in reads", tooLarge,
          "the manifest has " + juce::String (signing::signManifest (tooLarge, keys).getNumBytesAsUTF8())
              + " bytes, more than the plug-in reads (1048576)" },
        { "a payload the plug-in refuses", bytesOf (payloadText ("\"1.1-beta\"")),
          "the plug-in would refuse it: hwcorvanecomp: no name or version" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto published = signing::publishManifest (c.payload, keys, target);
        EXPECT_FALSE (published.written);
        EXPECT_EQ (published.error, c.error);
        // On any refusal the returned manifest has no products and nothing is written to the
        // target.
        EXPECT_TRUE (published.manifest.products.empty());
        EXPECT_FALSE (target.exists());
    }
}

namespace
{
/** A release of the product for Linux, downloaded from the maker's host. */
signing::ReleaseOffer linuxOffer()
{
    signing::ReleaseOffer offer;
    offer.product = "hwcorvanecomp";
    offer.name = "QM-K7 Corvane Comp";
    offer.version = "1.0.2";
    // The notes hold quotes, a line feed, a backslash, braces and non-ASCII letters, the
    // characters that would break JSON written by hand.
    offer.notes = juce::CharPointer_UTF8 ("Steadier \"GR\" meters.\nFaster C:\\ paths, Lautst\u00e4rke \u2013 {braces} and 'quotes'.");
    offer.page = "https://dl.example.test/qm-k7-corvane-comp";
    offer.platform = "linux-x86_64";
    // The host is in mixed case. The test expects the URL kept as given, while allowedHosts holds
    // it in lower case.
    offer.url = "https://DL.Example.test/hwcorvanecomp-1.0.2-linux-x86_64.tar.gz";
    offer.issued = "2026-12-13";
    return offer;
}
} // namespace

// Release notes are free text: written into the payload by hand they would
// break its JSON at the first quote or line feed.
TEST_F (UpdateSigner, OffersAnArchiveWithItsOwnSizeAndHashAndTheNotesAsWritten)
{
    const auto archive = scratch.getChildFile ("hwcorvanecomp-1.0.2-linux-x86_64.tar.gz");
    // 13 letters plus a zero byte and 0xff make 15 bytes, so the archive is read as bytes and not
    // as text.
    const juce::MemoryBlock bytes ("archive bytes\0\xff", 15);
    ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto offer = linuxOffer();

    const auto payload = signing::releasePayload (offer, archive);
    ASSERT_TRUE (payload.made) << payload.error;
    const auto published = signing::publishManifest (payload.bytes, keys, target);
    ASSERT_TRUE (published.written) << published.error;

    EXPECT_EQ (published.manifest.allowedHosts, juce::StringArray { "dl.example.test" });
    const auto& release = published.manifest.products.at ("hwcorvanecomp");
    EXPECT_EQ (release.name, offer.name);
    EXPECT_EQ (release.notes, offer.notes);
    EXPECT_EQ (release.page, offer.page);
    EXPECT_EQ (release.version.toString(), "1.0.2");
    const auto& installer = release.platforms.at ("linux-x86_64");
    EXPECT_EQ (installer.url, offer.url);
    EXPECT_EQ (installer.size, 15);
    EXPECT_EQ (installer.sha256, juce::SHA256 (bytes).toHexString());
}

// A release for Linux and Windows: each platform gets its own file, at the
// address beside the archive's, with that file's own size and hash.
TEST_F (UpdateSigner, OffersEachPlatformItsOwnDownloadBesideTheArchive)
{
    const auto archive = scratch.getChildFile ("hwcorvanecomp-1.0.2-linux-x86_64.tar.gz");
    const auto installer = scratch.getChildFile ("hwcorvanecomp-1.0.2-Setup.exe");
    ASSERT_TRUE (archive.replaceWithText ("linux archive"));
    // "linux archive" is 13 bytes and "windows installer, longer" is 25, the sizes expected below.
    ASSERT_TRUE (installer.replaceWithText ("windows installer, longer"));
    auto offer = linuxOffer();
    offer.others.push_back ({ "win-x64", installer });

    const auto payload = signing::releasePayload (offer, archive);
    ASSERT_TRUE (payload.made) << payload.error;
    const auto published = signing::publishManifest (payload.bytes, keys, target);
    ASSERT_TRUE (published.written) << published.error;

    const auto& platforms = published.manifest.products.at ("hwcorvanecomp").platforms;
    ASSERT_EQ (platforms.size(), 2u);
    EXPECT_EQ (platforms.at ("linux-x86_64").size, 13);
    const auto& windows = platforms.at ("win-x64");
    // The Windows URL is the archive's URL with only its last path part replaced by the
    // installer's file name.
    EXPECT_EQ (windows.url, "https://DL.Example.test/hwcorvanecomp-1.0.2-Setup.exe");
    EXPECT_EQ (windows.size, 25);
    EXPECT_EQ (windows.sha256, juce::SHA256 (installer).toHexString());

    // One unreadable file among the others makes the whole payload fail, naming that file's full
    // path.
    offer.others.push_back ({ "mac-universal", scratch.getChildFile ("missing.pkg") });
    EXPECT_EQ (signing::releasePayload (offer, archive).error,
               "could not read " + scratch.getChildFile ("missing.pkg").getFullPathName());
}

TEST_F (UpdateSigner, MakesNoPayloadForAnArchiveItCannotReadOrAVersionThatIsNone)
{
    const auto archive = scratch.getChildFile ("release.tar.gz");
    const auto empty = scratch.getChildFile ("empty.tar.gz");
    ASSERT_TRUE (archive.replaceWithText ("bytes"));
    ASSERT_TRUE (empty.create().wasOk());

    // A missing file and a folder are both "could not read", a zero-byte file is refused as empty,
    // and a version with a letter in it is refused before any payload is made.
    const struct { const char* what; juce::String version; juce::File file; juce::String error; } cases[] = {
        { "no archive", "1.0.2", scratch.getChildFile ("missing.tar.gz"),
          "could not read " + scratch.getChildFile ("missing.tar.gz").getFullPathName() },
        { "a folder", "1.0.2", scratch, "could not read " + scratch.getFullPathName() },
        { "an empty archive", "1.0.2", empty, empty.getFullPathName() + " is empty" },
        { "a version with a letter", "1.0.2b", archive, "\"1.0.2b\" is not a version number" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto offer = linuxOffer();
        offer.version = c.version;
        const auto payload = signing::releasePayload (offer, c.file);
        EXPECT_FALSE (payload.made);
        EXPECT_EQ (payload.error, c.error);
    }
}
