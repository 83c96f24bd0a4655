#pragma once

// The unit's sixteen parameters: their ranges, defaults, readings and help
// texts, in the order the port receives their values.

#include "HwParamSpec.h"

#include <vector>

namespace hwcorvanecomp
{

/** The sixteen parameters, in the order the port receives their values. */
std::vector<quillmoor::hw::ParamSpec> table();

} // namespace hwcorvanecomp
