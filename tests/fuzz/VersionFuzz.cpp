// Release numbers from manifests and system names: a number that reads at all
// reads back as itself from its own text, and orders consistently.

#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "UpdateVersion.h"

using namespace quillmoor;
using quillmoor::update::Version;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto version = Version::parse (fuzz::textOf (data, size));
    if (! version.has_value())
        return 0;

    const auto text = version->toString();
    const auto again = Version::parse (text);
    fuzz::require (again.has_value() && again->compare (*version) == 0 && again->toString() == text,
                   "a version reads back as itself");

    for (const Version& other : { Version { { 0 } }, Version { { 1, 0, 1 } }, Version { { 999999, 999999, 999999, 999999 } } })
        fuzz::require (version->compare (other) == -other.compare (*version), "versions order both ways alike");
    return 0;
}
