#pragma once

// The rule that decides which addresses the update checker may contact: https
// on a host the signed manifest names, on the standard port, with nothing in
// the address that different URL parsers could read differently.

#include <juce_core/juce_core.h>

namespace quillmoor::update
{

/** True when the address is https on one of the hosts (lower case, exact match) and port 443 or none.
    The host must be ASCII letters, digits, dots and hyphens, or an IPv6 literal in brackets.
    With allowLoopbackHttp, plain http to 127.0.0.1 or localhost on any port is allowed too. */
bool urlAllowed (const juce::String& address, const juce::StringArray& hosts, bool allowLoopbackHttp);

/** True when the text is a host name as urlAllowed accepts one, already in lower case. */
bool isLowerCaseHostName (const juce::String& host);

/** The text with the ASCII letters A to Z in lower case and every other character unchanged,
    whatever the C library's locale says about case. */
juce::String toLowerCaseAscii (const juce::String& text);

} // namespace quillmoor::update
