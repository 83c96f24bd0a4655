#include "UpdateUrl.h"

namespace quillmoor::update
{

namespace
{
/** Host and port of an address's authority, host in lower case. */
struct HostAndPort
{
    juce::String host;
    juce::String port;
    bool hasPort = false;
};

juce::String authorityOf (const juce::String& address)
{
    auto authority = address.fromFirstOccurrenceOf ("://", false, false);

    for (auto end : { "/", "?", "#" })
        authority = authority.upToFirstOccurrenceOf (end, false, false);

    return authority;
}

// User information, escapes and white space are where parsers disagree about
// which host an address names, so addresses carrying them are never contacted.
bool hasAmbiguousCharacters (const juce::String& address, const juce::String& authority)
{
    return authority.containsAnyOf ("@\\ %") || address.containsAnyOf ("\r\n\t ");
}

HostAndPort splitAuthority (const juce::String& authority)
{
    HostAndPort split;
    split.host = authority.toLowerCase();
    split.hasPort = split.host.containsChar (':');

    if (split.hasPort)
    {
        split.port = split.host.fromLastOccurrenceOf (":", false, false);
        split.host = split.host.upToLastOccurrenceOf (":", false, false);
    }

    return split;
}

bool portIsNumber (const HostAndPort& split)
{
    return ! split.hasPort || (split.port.isNotEmpty() && split.port.containsOnly ("0123456789"));
}
} // namespace

bool urlAllowed (const juce::String& address, const juce::StringArray& hosts, bool allowLoopbackHttp)
{
    const bool https = address.startsWith ("https://");
    const bool loopbackHttp = allowLoopbackHttp && address.startsWith ("http://");

    if (! https && ! loopbackHttp)
        return false;

    const auto authority = authorityOf (address);

    if (authority.isEmpty() || hasAmbiguousCharacters (address, authority))
        return false;

    const auto split = splitAuthority (authority);

    if (! portIsNumber (split))
        return false;

    if (loopbackHttp)
        return split.host == "127.0.0.1" || split.host == "localhost";

    return (! split.hasPort || split.port == "443")
        && split.host.isNotEmpty()
        && hosts.contains (split.host);
}

} // namespace quillmoor::update
