#pragma once

// The product's description of its unit to the framework: identity, the
// sixteen parameters with their readings, the preset, the port factory, the
// faceplate bindings and the calibration table measured on the hardware.

#include "HwCorvaneCompCalibration.h"
#include "HwUnitSpec.h"

#include <vector>

namespace hwcorvanecomp
{

/** The whole unit description, built once per plug-in instance. */
quillmoor::hw::UnitSpec makeUnit();

/** The sixteen parameters, in the order the port receives their values. */
std::vector<quillmoor::hw::ParamSpec> table();

} // namespace hwcorvanecomp
