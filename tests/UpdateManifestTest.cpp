// Opening signed update manifests: every refusal in the order the checks run,
// tampering, and what an accepted manifest carries.

#include "ManifestSigner.h"
#include "UpdateManifest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmoor;
using namespace quillmoor::update;

namespace
{
// Sixty-four lower-case hex digits (sixteen repeated four times), the shape the tests accept as a
// sha256; the upper-case and 63-digit variants of it are expected to be refused.
const juce::String sha = juce::String::repeatedString ("0123456789abcdef", 4);

// Builds a JSON object as a var that owns a new DynamicObject; a name given twice keeps the later
// value, since setProperty overwrites.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* made = new juce::DynamicObject();

    for (const auto& [name, value] : members)
        made->setProperty (name, value);

    return juce::var (made);
}

// Every installer entry shares the same sha, so only url, size and min_os differ between
// platforms.
juce::var installerEntry (const char* url, juce::int64 size, const char* minOs)
{
    return object ({ { "url", url }, { "size", size }, { "sha256", sha }, { "min_os", minOs } });
}

/** Two products; hwcorvanecomp lists linux-x86_64 before mac-universal. */
juce::var goodPayload()
{
    // Only "dl.example.test" is expected to survive as an allowed host: the capitalised, empty and
    // numeric entries are dropped without refusing the manifest, which is also why an installer on
    // mirror.example.test is refused later.
    const auto hosts = juce::Array<juce::var> { "dl.example.test", "Mirror.example.test", "", 7 };

    // The notes end in 100 opening brackets inside a string, which must be read as text and not
    // count as nesting; the mac size 4294967296 is 4 GiB, the largest size accepted, since
    // 4294967297 is refused.
    const auto k7 = object ({
        { "name", "QM-K7 Corvane Comp" },
        { "notes", "Steadier meters. " + juce::String::repeatedString ("[", 100) },
        { "page", "https://dl.example.test/k7" },
        { "version", "v1.1.0" },
        { "platforms", object ({
            { "linux-x86_64", installerEntry ("https://dl.example.test/k7.tar.gz", 5000, "") },
            { "mac-universal", installerEntry ("https://dl.example.test:443/k7.pkg", 4294967296LL, "13.0") } }) } });

    // A product with no page and an empty platforms object is accepted, while a missing or
    // non-object platforms member is refused.
    const auto other = object ({ { "name", "Other" }, { "notes", "" }, { "version", "2" }, { "platforms", object ({}) } });

    // The schema is the number 1; text "1" or 1.5 is refused as an unknown schema.
    return object ({ { "schema", 1 },
                     { "issued", "2024-05-01" },
                     { "allowed_hosts", hosts },
                     { "products", object ({ { "hwcorvanecomp", k7 }, { "other", other } }) } });
}

// Walks the path by name through nested objects and returns the last one; the var shares its
// DynamicObject, so edits through the result change the payload even though it is passed as const.
// Every step of the path must exist and be an object.
juce::DynamicObject& member (const juce::var& payload, std::initializer_list<const char*> path)
{
    const juce::var* at = &payload;

    for (auto name : path)
        at = &(*at)[name];

    return *at->getDynamicObject();
}

// The product whose entries most cases change.
juce::DynamicObject& k7 (const juce::var& payload)
{
    return member (payload, { "products", "hwcorvanecomp" });
}

juce::DynamicObject& linuxInstaller (const juce::var& payload)
{
    return member (payload, { "products", "hwcorvanecomp", "platforms", "linux-x86_64" });
}

juce::DynamicObject& macInstaller (const juce::var& payload)
{
    return member (payload, { "products", "hwcorvanecomp", "platforms", "mac-universal" });
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // Takes the UTF-8 bytes without the terminating zero, so the signed bytes are exactly the
    // text.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock bytesOf (const juce::var& payload)
{
    // The JSON text of the payload is what gets signed and base64-encoded.
    return bytesOf (juce::JSON::toString (payload));
}

juce::String base64 (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

// Works on its own copy and flips bit 0x04 of one byte, leaving the length unchanged; for example,
// byte 40 of the payload or byte 5 of the signature.
juce::MemoryBlock withBitFlipped (juce::MemoryBlock bytes, size_t index)
{
    bytes[index] = static_cast<char> (bytes[index] ^ 0x04);
    return bytes;
}

/** An envelope with the given members; a void value leaves the member out. */
juce::String envelope (const juce::var& format, const juce::var& payload, const juce::var& signature)
{
    // A value that is not void is written even when it has the wrong type, such as the number 12
    // for the payload, so tests can supply wrong types as well as leave members out.
    auto* made = new juce::DynamicObject();

    for (const auto& [name, value] : { std::pair<const char*, juce::var> { "format", format },
                                       { "payload", payload },
                                       { "signature", signature } })
        if (! value.isVoid())
            made->setProperty (name, value);

    return juce::JSON::toString (juce::var (made));
}

// Google Test builds a fresh fixture for every test, so each test signs and verifies with a new
// key pair.
class UpdateManifest : public ::testing::Test
{
protected:
    // Opens the text against this fixture's public key; loopback http installers are refused
    // unless asked for.
    Opened open (const juce::String& text, bool allowLoopbackHttp = false) const
    {
        return openManifest (text, keys.publicKey, allowLoopbackHttp);
    }

    Opened openSigned (const juce::MemoryBlock& payload, bool allowLoopbackHttp = false) const
    {
        // The text that signManifest produces is opened as a complete envelope, the same path real
        // manifests take.
        return open (signing::signManifest (payload, keys), allowLoopbackHttp);
    }

    /** The good payload with one change, signed with the right key. */
    Opened openChanged (const std::function<void (const juce::var&)>& change, bool allowLoopbackHttp = false) const
    {
        const auto payload = goodPayload();
        change (payload);
        return openSigned (bytesOf (payload), allowLoopbackHttp);
    }

    // Only the public half reaches openManifest; the pair itself signs.
    const signing::KeyPair keys = signing::makeKeyPair();
};

struct Expected
{
    Refusal refusal;
    // Compared as text with the refusal's message, so the wording is part of what is tested.
    const char* message;
};

// Every refusal must also leave the manifest without products or allowed hosts, so no partly read
// list reaches the caller.
void expectRefused (const Opened& opened, Expected expected)
{
    EXPECT_EQ (opened.refusal, expected.refusal);
    EXPECT_EQ (opened.message, expected.message);
    EXPECT_TRUE (opened.manifest.products.empty());
    EXPECT_TRUE (opened.manifest.allowedHosts.isEmpty());
}
} // namespace

TEST_F (UpdateManifest, AcceptsAGoodEnvelopeAndReadsEveryField)
{
    const auto opened = openSigned (bytesOf (goodPayload()));

    // Stops the test on refusal and prints the reason, since the reads below would otherwise fail
    // on missing entries.
    ASSERT_TRUE (opened.accepted()) << opened.message;
    EXPECT_TRUE (opened.message.isEmpty());

    const auto& manifest = opened.manifest;
    EXPECT_EQ (manifest.issued, "2024-05-01");
    // Of the four listed hosts, only the plain lower-case name is kept.
    EXPECT_EQ (manifest.allowedHosts, juce::StringArray { "dl.example.test" });
    ASSERT_EQ (manifest.products.size(), 2u);

    const auto& release = manifest.products.at ("hwcorvanecomp");
    // The release records the product key it was listed under.
    EXPECT_EQ (release.product, "hwcorvanecomp");
    EXPECT_EQ (release.name, "QM-K7 Corvane Comp");
    EXPECT_TRUE (release.notes.startsWith ("Steadier meters. [[["));
    EXPECT_EQ (release.page, "https://dl.example.test/k7");
    // The leading "v" of "v1.1.0" is dropped when the version is parsed.
    EXPECT_EQ (release.version.toString(), "1.1.0");
    ASSERT_EQ (release.platforms.size(), 2u);

    const auto& mac = release.platforms.at ("mac-universal");
    // The address is kept as written, explicit :443 included.
    EXPECT_EQ (mac.url, "https://dl.example.test:443/k7.pkg");
    // A 4 GiB size survives exactly, so sizes are held in more than 32 bits.
    EXPECT_EQ (mac.size, 4294967296LL);
    EXPECT_EQ (mac.sha256, sha);
    EXPECT_EQ (mac.minOs, "13.0");
    EXPECT_EQ (release.platforms.at ("linux-x86_64").size, 5000);

    const auto& other = manifest.products.at ("other");
    EXPECT_EQ (other.version.toString(), "2");
    // A product with no page member reads as an empty page, not a refusal.
    EXPECT_TRUE (other.page.isEmpty());
    EXPECT_TRUE (other.platforms.empty());
}

TEST_F (UpdateManifest, AcceptsAnEmptyProductList)
{
    // An empty products object is accepted; a missing products member or a list is refused with
    // "no products".
    const auto noProducts = [] (const juce::var& p) { p.getDynamicObject()->setProperty ("products", object ({})); };
    const auto opened = openChanged (noProducts);

    ASSERT_TRUE (opened.accepted()) << opened.message;
    EXPECT_TRUE (opened.manifest.products.empty());
}

TEST_F (UpdateManifest, SignsTheFormatLineFollowedByThePayload)
{
    // The signature covers the format line, a newline and then the payload, so a signature made
    // for one format version does not verify under another.
    const auto message = signedMessage (bytesOf (juce::String ("{}")));
    EXPECT_EQ (message.toString(), "quill-update-manifest/1\n{}");
}

TEST_F (UpdateManifest, RefusesBadEnvelopesInCheckOrder)
{
    const auto payload = bytesOf (goodPayload());
    // The raw signature bytes; the 63- and 65-byte variants below show a signature must be exactly
    // 64 bytes.
    const auto signature = signing::signPayload (payload, keys);
    const auto good = base64 (payload);
    const auto signed64 = base64 (signature);
    // A void var: passed to envelope it leaves that member out.
    const juce::var none;

    const auto flippedPayload = base64 (withBitFlipped (payload, 40));
    const auto flippedSignature = base64 (withBitFlipped (signature, 5));
    const auto otherKeysSignature = base64 (signing::signPayload (payload, signing::makeKeyPair()));

    auto truncated = signature;
    truncated.setSize (63);
    auto extended = signature;
    extended.append ("x", 1);

    const Expected notManifest { Refusal::notManifest, "not a Quillmoor update manifest" };
    const Expected notSigned { Refusal::notSigned, "the update list is not signed" };
    const Expected notBase64 { Refusal::notManifest, "the update list's payload is not base64" };
    const Expected malformed { Refusal::badSignature, "the update list's signature is malformed" };
    const Expected doesNotVerify { Refusal::badSignature, "the update list's signature does not verify" };

    // The cases follow the order of the checks, and cases with two faults show which check comes
    // first: payload presence before signature presence ("payload missing, unsigned too" is
    // notManifest), signature presence before payload decoding ("unsigned, payload not base64" is
    // notSigned), and payload decoding before signature decoding ("both bad" is notBase64). A
    // payload without its padding is refused, and 1048576 nested brackets must be refused as not a
    // manifest instead of being parsed.
    const struct { const char* what; juce::String text; Expected expected; } cases[] = {
        { "not JSON", "{\"format\": ", notManifest },
        { "an array", "[\"quill-update-manifest/1\"]", notManifest },
        { "empty text", "", notManifest },
        { "text that is not UTF-8", juce::String (juce::CharPointer_UTF8 ("{\"format\": \"\xc3\"}")), notManifest },
        { "brackets nested too deep to parse", juce::String::repeatedString ("[", 1048576), notManifest },
        { "another format version", envelope ("quill-update-manifest/2", good, signed64), notManifest },
        { "format in another case", envelope ("Quill-update-manifest/1", good, signed64), notManifest },
        { "format missing", envelope (none, good, signed64), notManifest },
        { "payload is a number", envelope (kManifestFormat, 12, signed64), notManifest },
        { "payload missing, unsigned too", envelope (kManifestFormat, none, none), notManifest },
        { "no signature", envelope (kManifestFormat, good, none), notSigned },
        { "empty signature", envelope (kManifestFormat, good, ""), notSigned },
        { "unsigned, payload not base64", envelope (kManifestFormat, "%%%%", none), notSigned },
        { "empty payload", envelope (kManifestFormat, "", signed64), notBase64 },
        { "payload not base64", envelope (kManifestFormat, "e30*", signed64), notBase64 },
        { "payload missing its padding", envelope (kManifestFormat, "e30", signed64), notBase64 },
        { "payload and signature both bad", envelope (kManifestFormat, "%%%%", "%%%%"), notBase64 },
        { "signature not base64", envelope (kManifestFormat, good, "not base64!"), malformed },
        { "signature of 63 bytes", envelope (kManifestFormat, good, base64 (truncated)), malformed },
        { "signature of 65 bytes", envelope (kManifestFormat, good, base64 (extended)), malformed },
        { "payload changed by one bit", envelope (kManifestFormat, flippedPayload, signed64), doesNotVerify },
        { "signature changed by one bit", envelope (kManifestFormat, good, flippedSignature), doesNotVerify },
        { "signed by another key", envelope (kManifestFormat, good, otherKeysSignature), doesNotVerify },
    };

    for (const auto& c : cases)
    {
        // Labels any failure with the case's description.
        SCOPED_TRACE (c.what);
        expectRefused (open (c.text), c.expected);
    }

    // The same envelope built from the untouched members is accepted, so each refusal above comes
    // from the one changed member.
    ASSERT_TRUE (open (envelope (kManifestFormat, good, signed64)).accepted());
}

TEST_F (UpdateManifest, RefusesSignedPayloadsOfAnUnknownSchema)
{
    const Expected unknownSchema { Refusal::badContent, "unknown update list schema" };

    // Each payload is signed with the right key, so the refusal can only come from the payload
    // itself; text that is not JSON, or a schema given as text or as 1.5, gets the same refusal as
    // schema 2.
    const struct { const char* what; juce::String payload; } cases[] = {
        { "an array", "[1]" },
        { "not JSON", "schema 1" },
        { "schema 2", "{\"schema\": 2}" },
        { "schema as text", "{\"schema\": \"1\"}" },
        { "schema 1.5", "{\"schema\": 1.5}" },
        { "schema missing", "{\"issued\": \"today\"}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectRefused (openSigned (bytesOf (c.payload)), unknownSchema);
    }

    const char notUtf8[] = "{\"schema\": 1, \"issued\": \"\xc3\"}";
    // The sizeof minus one leaves out the string's terminating zero, so the signed bytes end at
    // the closing brace.
    expectRefused (openSigned (juce::MemoryBlock (notUtf8, sizeof notUtf8 - 1)), unknownSchema);

    // JUCE's text ends at a zero byte, so whatever follows one would be signed but never read.
    auto withZero = bytesOf (goodPayload());
    // Seventeen bytes: the zero byte plus the sixteen characters of the JSON after it, all of
    // which are signed.
    withZero.append ("\0{\"products\": {}}", 17);
    expectRefused (openSigned (withZero), unknownSchema);
}

TEST_F (UpdateManifest, RefusesTheWholeManifestForAnyBadEntry)
{
    using Change = std::function<void (const juce::var&)>;

    // Each helper returns a Change that captures its arguments by value, so the name and value
    // stay valid when the change runs later, inside openChanged.
    const auto setTop = [] (const char* name, juce::var value) -> Change {
        return [=] (const juce::var& p) { p.getDynamicObject()->setProperty (name, value); };
    };
    const auto removeTop = [] (const char* name) -> Change {
        return [=] (const juce::var& p) { p.getDynamicObject()->removeProperty (name); };
    };
    const auto setK7 = [] (const char* name, juce::var value) -> Change {
        return [=] (const juce::var& p) { k7 (p).setProperty (name, value); };
    };
    const auto setLinux = [] (const char* name, juce::var value) -> Change {
        return [=] (const juce::var& p) { linuxInstaller (p).setProperty (name, value); };
    };
    const auto setOther = [] (const char* name, juce::var value) -> Change {
        return [=] (const juce::var& p) { member (p, { "products", "other" }).setProperty (name, value); };
    };
    // Applies both changes in order, to show which of two faults is reported.
    const auto both = [] (Change first, Change second) -> Change {
        return [=] (const juce::var& p) { first (p); second (p); };
    };

    // Messages name the product key, then the platform key, then the fault.
    const juce::String notAllowed = "hwcorvanecomp linux-x86_64: the installer is not https on an allowed host";
    const juce::String noSize = "hwcorvanecomp linux-x86_64: no size";
    const juce::String noSha = "hwcorvanecomp linux-x86_64: no sha256";
    const juce::String noHosts = "the update list names no download hosts";
    const juce::String noProducts = "the update list has no products";
    const juce::String noNameOrVersion = "hwcorvanecomp: no name or version";
    const juce::String noPlatforms = "hwcorvanecomp: no platforms";

    // Combined cases pin down the order of checks: name and version before the page, the address
    // before the size, linux-x86_64 before mac-universal (their order in the payload), and
    // hwcorvanecomp before other. Hosts that are all capitalised or not ASCII leave none, giving
    // "no download hosts"; the mirror host was only listed capitalised, so it is not allowed. The
    // "fraction" size is 1500 held as a double and is still refused.
    const struct { const char* what; Change change; juce::String message; } cases[] = {
        { "hosts all with upper case", setTop ("allowed_hosts", juce::Array<juce::var> { "DL.example.test", "A.b" }), noHosts },
        { "hosts all outside ASCII", setTop ("allowed_hosts", juce::Array<juce::var> { juce::String (juce::CharPointer_UTF8 ("stra\xc3\x9f" "e.test")) }), noHosts },
        { "hosts missing", removeTop ("allowed_hosts"), noHosts },
        { "hosts not a list", setTop ("allowed_hosts", "dl.example.test"), noHosts },
        { "products missing", removeTop ("products"), noProducts },
        { "products a list", setTop ("products", juce::Array<juce::var> { "hwcorvanecomp" }), noProducts },
        { "no name", setK7 ("name", ""), noNameOrVersion },
        { "version with letters", setK7 ("version", "1.1-beta"), noNameOrVersion },
        { "no version", [] (const juce::var& p) { k7 (p).removeProperty ("version"); }, noNameOrVersion },
        { "no name and an http page", both (setK7 ("name", ""), setK7 ("page", "http://dl.example.test")), noNameOrVersion },
        { "http page", setK7 ("page", "http://dl.example.test/k7"), "hwcorvanecomp: the page is not https" },
        { "no platforms", [] (const juce::var& p) { k7 (p).removeProperty ("platforms"); }, noPlatforms },
        { "platforms a list", setK7 ("platforms", juce::Array<juce::var> { 1 }), noPlatforms },
        { "installer on another port", setLinux ("url", "https://dl.example.test:8443/k7.tar.gz"), notAllowed },
        { "installer with user information", setLinux ("url", "https://me@dl.example.test/k7.tar.gz"), notAllowed },
        { "installer with an escaped host", setLinux ("url", "https://dl%2Eexample.test/k7.tar.gz"), notAllowed },
        { "installer with a space", setLinux ("url", "https://dl.example.test/k7 1.tar.gz"), notAllowed },
        { "installer over http", setLinux ("url", "http://dl.example.test/k7.tar.gz"), notAllowed },
        { "installer on a host not listed", setLinux ("url", "https://cdn.example.test/k7.tar.gz"), notAllowed },
        { "installer on a skipped host", setLinux ("url", "https://mirror.example.test/k7.tar.gz"), notAllowed },
        { "installer on loopback http", setLinux ("url", "http://127.0.0.1:8080/k7.tar.gz"), notAllowed },
        { "size 0", setLinux ("size", 0), noSize },
        { "negative size", setLinux ("size", -1), noSize },
        { "size above 4 GiB", setLinux ("size", 4294967297LL), noSize },
        { "size with a fraction", setLinux ("size", 1.5e3), noSize },
        { "size as text", setLinux ("size", "5000"), noSize },
        { "bad address and no size", both (setLinux ("url", "ftp://x"), setLinux ("size", 0)), notAllowed },
        { "sha256 in upper case", setLinux ("sha256", sha.toUpperCase()), noSha },
        { "sha256 of 63 digits", setLinux ("sha256", sha.dropLastCharacters (1)), noSha },
        { "sha256 missing", [] (const juce::var& p) { linuxInstaller (p).removeProperty ("sha256"); }, noSha },
        { "min_os not a version", setLinux ("min_os", "13.x"), "hwcorvanecomp linux-x86_64: min_os is not a version" },
        { "bad entry of another product", setOther ("version", "two"), "other: no name or version" },
        { "two bad platforms, the first decides",
          both (setLinux ("size", 0), [] (const juce::var& p) { macInstaller (p).setProperty ("sha256", "x"); }),
          noSize },
        { "two bad products, the first decides",
          both (setLinux ("sha256", ""), setOther ("name", "")),
          noSha },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The pointer stays valid for this iteration because c.message outlives the call.
        expectRefused (openChanged (c.change), { Refusal::badContent, c.message.toRawUTF8() });
    }
}

TEST_F (UpdateManifest, AllowsLoopbackHttpInstallersOnlyWhenAsked)
{
    const juce::String loopbackUrl = "http://127.0.0.1:8080/k7.tar.gz";
    // The same loopback address that the bad-entry cases refuse when loopback is not asked for.
    const auto toLoopback = [=] (const juce::var& p) { linuxInstaller (p).setProperty ("url", loopbackUrl); };

    // Without the flag, the whole manifest is refused.
    EXPECT_FALSE (openChanged (toLoopback, false).accepted());

    const auto opened = openChanged (toLoopback, true);
    ASSERT_TRUE (opened.accepted()) << opened.message;
    // With the flag, the loopback address is kept exactly as written.
    EXPECT_EQ (opened.manifest.products.at ("hwcorvanecomp").platforms.at ("linux-x86_64").url, loopbackUrl);
}
