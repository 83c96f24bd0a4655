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

// An IPv6 literal keeps its colons inside the brackets; the port follows them.
HostAndPort splitAuthority (const juce::String& authority)
{
    HostAndPort split;
    split.host = toLowerCaseAscii (authority);
    const auto closing = split.host.indexOfChar (']');
    const auto portColon = ! split.host.startsWithChar ('[') ? split.host.lastIndexOfChar (':')
                         : closing >= 0                      ? split.host.indexOf (closing, ":")
                                                             : -1;
    split.hasPort = portColon >= 0;

    if (split.hasPort)
    {
        split.port = split.host.substring (portColon + 1);
        split.host = split.host.substring (0, portColon);
    }

    return split;
}

bool portIsNumber (const HostAndPort& split)
{
    return ! split.hasPort || (split.port.isNotEmpty() && split.port.containsOnly ("0123456789"));
}

// Anything else in a host name (letters outside ASCII above all) reaches the
// network library as an international name, which it resolves through its
// punycode form: a different host from the one the list names.
bool isHostName (const juce::String& host)
{
    if (host.startsWithChar ('['))
        return host.length() > 2 && host.endsWithChar (']')
            && host.substring (1, host.length() - 1).containsOnly ("0123456789abcdefABCDEF:.");

    return host.isNotEmpty() && host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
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

    if (! portIsNumber (split) || ! isHostName (split.host))
        return false;

    if (loopbackHttp)
        return split.host == "127.0.0.1" || split.host == "localhost";

    return (! split.hasPort || split.port == "443") && hosts.contains (split.host);
}

bool isLowerCaseHostName (const juce::String& host)
{
    return isHostName (host) && host == toLowerCaseAscii (host);
}

juce::String toLowerCaseAscii (const juce::String& text)
{
    juce::String lower;
    lower.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        lower += (*p >= 'A' && *p <= 'Z') ? static_cast<juce::juce_wchar> (*p + ('a' - 'A')) : *p;

    return lower;
}

} // namespace quillmoor::update
