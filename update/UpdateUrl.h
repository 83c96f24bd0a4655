#pragma once

// The rule that decides which addresses the update checker may contact: https
// on a host the signed manifest names, on the standard port, with nothing in
// the address that different URL parsers could read differently.

#include <juce_core/juce_core.h>

namespace quillmoor::update
{

/** True when the address is https on one of the hosts (lower case, exact match) and port 443 or none.
    With allowLoopbackHttp, plain http to 127.0.0.1 or localhost on any port is allowed too. */
bool urlAllowed (const juce::String& address, const juce::StringArray& hosts, bool allowLoopbackHttp);

} // namespace quillmoor::update
