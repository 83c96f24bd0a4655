// The address rule: an address the update checker may contact must lead
// libcurl, which makes the requests, to a host the rule was given and nowhere else.
// Hosts run in a UTF-8 locale, where the C library's case functions know
// letters beyond ASCII while libcurl turns such names into punycode.

#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "UpdateChecker.h"
#include "UpdateUrl.h"

#include <curl/curl.h>

#include <clocale>

using namespace quillmoor;

namespace
{
/** Where libcurl would connect for an address; nothing is contacted when it does not parse. */
struct Contact
{
    bool parsed = false;
    juce::String scheme, host, port;
};

juce::String partOf (CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get (url, part, &text, flags) != CURLUE_OK)
        return {};
    const auto result = juce::String::fromUTF8 (text);
    curl_free (text);
    return result;
}

// The address goes through juce::URL on its way to libcurl, as the connection sends it.
// The host is the one libcurl resolves: an international name in its punycode form.
Contact contactFor (const juce::String& address)
{
    Contact contact;
    auto* url = curl_url();
    const auto sent = juce::URL (address).toString (true);
    if (curl_url_set (url, CURLUPART_URL, sent.toRawUTF8(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        contact.scheme = partOf (url, CURLUPART_SCHEME);
        contact.host = partOf (url, CURLUPART_HOST, CURLU_PUNYCODE).toLowerCase();
        contact.port = partOf (url, CURLUPART_PORT);
        contact.parsed = contact.host.isNotEmpty();
    }
    curl_url_cleanup (url);
    return contact;
}

// libcurl writes some hosts its own way (127.1 as 127.0.0.1), so listed hosts are read through it too.
bool isListed (const juce::String& host, const juce::StringArray& hosts)
{
    for (const auto& listed : hosts)
        if (const auto contact = contactFor ("https://" + listed + "/"); contact.parsed && contact.host == host)
            return true;
    return false;
}

void requireContactsOnly (const juce::String& address, const juce::StringArray& hosts, bool loopback)
{
    const auto contact = contactFor (address);
    if (! contact.parsed)
        return;

    if (loopback && contact.scheme == "http")
        fuzz::require (contact.host == "127.0.0.1" || contact.host == "localhost", "loopback http stays on this machine");
    else
        fuzz::require (contact.scheme == "https" && (contact.port.isEmpty() || contact.port == "443")
                           && isListed (contact.host, hosts),
                       "an allowed address leads to an allowed host over https on port 443");
}

// The input holds the address, then the allowed hosts, separated by zero bytes;
// without hosts the maker's own is the one allowed.
juce::StringArray piecesOf (const uint8_t* data, size_t size)
{
    juce::StringArray pieces;
    const auto* end = data + size;
    for (const auto* start = data;;)
    {
        const auto* stop = std::find (start, end, uint8_t { 0 });
        pieces.add (fuzz::textOf (start, static_cast<size_t> (stop - start)));
        if (stop == end)
            return pieces;
        start = stop + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool utf8Locale = std::setlocale (LC_ALL, "C.UTF-8") != nullptr;
    fuzz::require (utf8Locale, "the C library has a UTF-8 locale to run in");

    auto hosts = piecesOf (data, size);
    const auto address = hosts[0];
    hosts.remove (0);
    if (hosts.isEmpty())
        hosts.add (juce::URL (update::UpdateChecker::manifestAddress()).getDomain());

    for (const bool loopback : { false, true })
    {
        if (update::urlAllowed (address, hosts, loopback))
            requireContactsOnly (address, hosts, loopback);

        if (update::UpdateChecker::urlAllowedForManifest (address, loopback))
            requireContactsOnly (address, { juce::URL (address).getDomain() }, loopback);
    }
    return 0;
}
