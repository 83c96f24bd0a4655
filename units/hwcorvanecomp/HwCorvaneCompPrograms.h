#pragma once

// The factory programs: "Init", then starting points for the jobs this unit
// is reached for, grouped by " / " in their names. Each names only what it
// sets; every other parameter loads at its default.

#include "HwUnitSpec.h"

#include <vector>

namespace hwcorvanecomp
{

/** "Init" first, then the grouped programs in menu order. */
std::vector<quillmoor::hw::Preset> factoryPrograms();

} // namespace hwcorvanecomp
