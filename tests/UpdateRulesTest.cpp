// Version numbers, the address rule and the verdicts of the update check.

#include "UpdateChecker.h"
#include "UpdateUrl.h"
#include "UpdateVerdict.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace quillmoor::update;

namespace
{
Version version (const char* text)
{
    // Only for text known to parse; value() on an empty optional throws std::bad_optional_access.
    return Version::parse (text).value();
}

/** Puts the C library in a UTF-8 locale, as a host application usually runs, for the object's lifetime. */
class Utf8Locale
{
public:
    // The current locale name is copied into a string before switching, because the pointer
    // setlocale returns may be overwritten by the next call. The destructor restores it; whether
    // "C.UTF-8" exists is checked by the test that uses it.
    Utf8Locale() : old (std::setlocale (LC_ALL, nullptr)) { std::setlocale (LC_ALL, "C.UTF-8"); }
    ~Utf8Locale() { std::setlocale (LC_ALL, old.c_str()); }

private:
    const std::string old;
};

juce::String utf8 (const char* text)
{
    // Reads the bytes as UTF-8 rather than in the system's narrow encoding.
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (UpdateVersion, ParsesReleaseNumbersAndRefusesEverythingElse)
{
    // A null parsed value means the text must be refused. Accepted forms show a v or V prefix and
    // surrounding whitespace are dropped, and leading zeros are stripped ("007.010" is "7.10").
    // Parts of up to six digits are accepted (999999) but seven are refused (1234567), there are
    // at most four parts, and any empty or non-digit part is refused.
    const struct { const char* text; const char* parsed; } cases[] = {
        { "1.0.1", "1.0.1" },
        { "v1.2", "1.2" },
        { "V1.2", "1.2" },
        { "  2.0\n", "2.0" },
        { "007.010", "7.10" },
        { "999999.0.0.1", "999999.0.0.1" },
        { "3", "3" },
        { "", nullptr },
        { "v", nullptr },
        { "vv1", nullptr },
        { "1.2.3.4.5", nullptr },
        { "1..2", nullptr },
        { ".1", nullptr },
        { "1.", nullptr },
        { "1.2a", nullptr },
        { "1.2-beta", nullptr },
        { "1234567", nullptr },
        { "1.-2", nullptr },
        { "1 .2", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = Version::parse (c.text);

        if (c.parsed == nullptr)
        {
            // A refused text needs no further checks.
            EXPECT_FALSE (parsed.has_value());
            continue;
        }

        // Stops this case before dereferencing an empty result.
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parsed->toString(), c.parsed);
    }
}

TEST (UpdateVersion, ComparesPartByPartWithMissingPartsAsZero)
{
    // The order is -1, 0 or 1. Parts compare as numbers, so 1.2 is below 1.10, and a missing part
    // counts as zero, so 1 equals 1.0.0.0.
    const struct { const char* a; const char* b; int order; } cases[] = {
        { "1.0", "1.0.0", 0 },
        { "1", "1.0.0.0", 0 },
        { "1.0.1", "1.0", 1 },
        { "1.2", "1.10", -1 },
        { "2", "1.999999.999999", 1 },
        { "1.0.0.1", "1.0.1", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (version (c.a).compare (version (c.b)), c.order);
        // Swapping the operands must negate the result, so the comparison is antisymmetric.
        EXPECT_EQ (version (c.b).compare (version (c.a)), -c.order);
    }
}

TEST (UpdateUrl, AllowsOnlyHttpsOnNamedHostsWithNothingAmbiguous)
{
    const juce::StringArray hosts { "dl.example.test", "mirror.example.test" };

    const struct { const char* address; bool loopback; bool allowed; } cases[] = {
        { "https://dl.example.test/a.pkg", false, true },
        { "https://mirror.example.test/a.pkg", false, true },
        { "https://DL.Example.TEST/a.pkg", false, true },
        { "https://dl.example.test:443/a.pkg", false, true },
        { "https://dl.example.test", false, true },
        { "https://dl.example.test?x=1", false, true },
        { "https://dl.example.test#part", false, true },
        { "https://dl.example.test:8443/a.pkg", false, false },
        { "https://dl.example.test:/a.pkg", false, false },
        { "https://dl.example.test:44a/a.pkg", false, false },
        { "https://user@dl.example.test/a.pkg", false, false },
        { "https://evil.test@dl.example.test/a.pkg", false, false },
        { "https://dl.example.test\\@evil.test/a.pkg", false, false },
        { "https://dl%2eexample.test/a.pkg", false, false },
        { "https://dl.example.test/a b.pkg", false, false },
        { "https://dl.example.test/a.pkg\r\nHost: evil.test", false, false },
        { "https://dl.example.test/a\t.pkg", false, false },
        { "https://dl.example.test.evil.test/a.pkg", false, false },
        { "https://other.test/a.pkg", false, false },
        { "https:///a.pkg", false, false },
        { "https://:443/a.pkg", false, false },
        { "http://dl.example.test/a.pkg", false, false },
        { "http://dl.example.test/a.pkg", true, false },
        { "HTTPS://dl.example.test/a.pkg", false, false },
        { "ftp://dl.example.test/a.pkg", true, false },
        { "dl.example.test/a.pkg", false, false },
        { "http://127.0.0.1:8080/a.pkg", true, true },
        { "http://localhost/a.pkg", true, true },
        { "http://LOCALHOST:1/a.pkg", true, true },
        { "http://127.0.0.1:8080/a.pkg", false, false },
        { "http://127.0.0.2/a.pkg", true, false },
        { "http://localhost.evil.test/a.pkg", true, false },
        { "http://user@127.0.0.1/a.pkg", true, false },
        { "https://127.0.0.1/a.pkg", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.address) + (c.loopback ? " (loopback allowed)" : ""));
        EXPECT_EQ (urlAllowed (c.address, hosts, c.loopback), c.allowed);
    }
}

TEST (UpdateUrl, ComparesHostsExactlyWithTheLowerCaseList)
{
    // Entries in the list are compared as given, so a capitalised entry matches nothing, a parent
    // domain does not cover its subdomains, and an empty list allows no address.
    EXPECT_FALSE (urlAllowed ("https://dl.example.test/a", { "DL.example.test" }, false));
    EXPECT_FALSE (urlAllowed ("https://dl.example.test/a", { "example.test" }, false));
    EXPECT_FALSE (urlAllowed ("https://dl.example.test/a", {}, false));
}

// In a UTF-8 locale the C library lower-cases the dotted capital I to a plain
// i, while the network library sends the name through punycode to another host.
TEST (UpdateUrl, AcceptsOnlyAsciiHostNamesWhateverTheLocale)
{
    // Lives until the end of the test, so every case runs under the UTF-8 locale.
    const Utf8Locale locale;
    // Stops the test if the locale could not be set, since the cases would then prove nothing
    // about locale-dependent lower-casing.
    ASSERT_EQ (utf8 ("\xc4\xb0").toLowerCase(), "i") << "the UTF-8 locale is not in force";

    // The list includes a bracketed IPv6 literal to exercise the bracket parsing.
    const juce::StringArray hosts { "downloads.quillmoor.audio", "[::1]" };

    // Only ASCII host names pass: capitalised ASCII is accepted, while names with any non-ASCII
    // character, or an underscore, are refused. A bracketed literal passes with no port or 443,
    // and fails with another port, characters after the bracket, a non-hex digit, or no closing
    // bracket.
    const struct { juce::String address; bool allowed; } cases[] = {
        { utf8 ("https://downloads.qu\xc4\xb0llmoor.audio/k7.pkg"), false },
        { utf8 ("https://downloads.qu\xc4\xb1llmoor.audio/k7.pkg"), false },
        { utf8 ("https://downloads.quillmoor.audio\xe3\x80\x82/k7.pkg"), false },
        { utf8 ("https://DOWNLOADS.QUILLMOOR.AUDIO/k7.pkg"), true },
        { "https://downloads_quillmoor.audio/k7.pkg", false },
        { "https://[::1]/k7.pkg", true },
        { "https://[::1]:443/k7.pkg", true },
        { "https://[::1]:8443/k7.pkg", false },
        { "https://[::1]x/k7.pkg", false },
        { "https://[::g]/k7.pkg", false },
        { "https://[::1/k7.pkg", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (urlAllowed (c.address, hosts, false), c.allowed);
    }

    // The manifest's own address follows the same ASCII-only host rule.
    EXPECT_FALSE (UpdateChecker::urlAllowedForManifest (utf8 ("https://downloads.qu\xc4\xb0llmoor.audio/updates/manifest.json"), false));
}

TEST (UpdateUrl, ManifestAddressRuleEnforcesSchemePortAndAuthority)
{
    // The built-in manifest address must pass its own rule without loopback.
    EXPECT_TRUE (UpdateChecker::urlAllowedForManifest (UpdateChecker::manifestAddress(), false));
    EXPECT_TRUE (UpdateChecker::manifestAddress().endsWith ("/updates/manifest.json"));

    const struct { const char* address; bool loopback; bool allowed; } cases[] = {
        { "https://any.example.test/updates/manifest.json", false, true },
        { "https://Any.Example.Test:443/updates/manifest.json", false, true },
        { "https://any.example.test:8443/updates/manifest.json", false, false },
        { "https://user@any.example.test/updates/manifest.json", false, false },
        { "http://any.example.test/updates/manifest.json", false, false },
        { "http://127.0.0.1:9/updates/manifest.json", true, true },
        { "http://127.0.0.1:9/updates/manifest.json", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (UpdateChecker::urlAllowedForManifest (c.address, c.loopback), c.allowed);
    }
}

namespace
{
Installer installer (const char* minOs)
{
    // A complete installer with a 64-digit lower-case sha256, so the only thing the verdict cases
    // vary is the minimum OS.
    Installer i;
    i.url = "https://dl.example.test/k7.pkg";
    i.size = 1234;
    i.sha256 = juce::String::repeatedString ("ab", 32);
    i.minOs = minOs;
    return i;
}

Manifest manifestWith (const char* releaseVersion, const char* platform, const char* minOs)
{
    // One product, "k7", with one installer for the given platform.
    Release release;
    release.product = "k7";
    release.name = "QM-K7";
    release.version = version (releaseVersion);
    release.platforms[platform] = installer (minOs);

    Manifest manifest;
    manifest.allowedHosts.add ("dl.example.test");
    manifest.products["k7"] = release;
    return manifest;
}
} // namespace

TEST (UpdateVerdict, ComparesTheReleaseWithThisBuildAndPicksThePlatformsInstaller)
{
    using Kind = Verdict::Kind;
    // An empty optional: the system version could not be determined.
    const auto unknown = std::optional<Version>();

    const struct
    {
        const char* what;
        const char* product;
        const char* releaseVersion;
        const char* platform;
        const char* minOs;
        std::optional<Version> system;
        Kind kind;
    } cases[] = {
        { "product not listed", "other", "2.0", "mac-universal", "", unknown, Kind::unknownProduct },
        { "same version", "k7", "1.0.1", "mac-universal", "", unknown, Kind::upToDate },
        { "same version, fewer parts", "k7", "1.0.1.0", "mac-universal", "", unknown, Kind::upToDate },
        { "older release", "k7", "1.0", "mac-universal", "", unknown, Kind::upToDate },
        { "newer, other platform only", "k7", "1.1", "win-x64", "", unknown, Kind::noInstaller },
        { "newer, system too old", "k7", "1.1", "mac-universal", "13.0", version ("12.7.1"), Kind::needsNewerOs },
        { "newer, system unknown", "k7", "1.1", "mac-universal", "13.0", unknown, Kind::updateAvailable },
        { "newer, system exactly enough", "k7", "1.1", "mac-universal", "13", version ("13.0.0"), Kind::updateAvailable },
        { "newer, no minimum", "k7", "1.1", "mac-universal", "", version ("1.0"), Kind::updateAvailable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto verdict = evaluate (manifestWith (c.releaseVersion, c.platform, c.minOs),
                                       c.product, version ("1.0.1"), "mac-universal", c.system);
        EXPECT_EQ (verdict.kind, c.kind);
        // The verdict carries the running build's version whatever its kind.
        EXPECT_EQ (verdict.current.toString(), "1.0.1");
    }
}

TEST (UpdateVerdict, CarriesTheReleaseAndInstallerItFound)
{
    const auto manifest = manifestWith ("1.1", "mac-universal", "13.0");

    const auto available = evaluate (manifest, "k7", version ("1.0.1"), "mac-universal", std::nullopt);
    EXPECT_EQ (available.release.name, "QM-K7");
    EXPECT_EQ (available.release.version.toString(), "1.1");
    // An available update carries both the release and the installer it chose.
    EXPECT_EQ (available.installer.url, "https://dl.example.test/k7.pkg");
    EXPECT_EQ (available.installer.size, 1234);

    const auto missing = evaluate (manifest, "k7", version ("1.0.1"), "linux-x86_64", std::nullopt);
    // When this platform has no installer, the release is still carried but the installer is left
    // empty.
    EXPECT_EQ (missing.release.name, "QM-K7");
    EXPECT_TRUE (missing.installer.url.isEmpty());

    const auto unknown = evaluate (manifest, "nope", version ("1.0.1"), "mac-universal", std::nullopt);
    // An unknown product leaves the release empty.
    EXPECT_TRUE (unknown.release.name.isEmpty());
}
