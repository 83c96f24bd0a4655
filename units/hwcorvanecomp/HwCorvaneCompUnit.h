#pragma once

// The product's description of its unit to the framework: identity, the
// parameters (HwCorvaneCompParams.h), the factory programs
// (HwCorvaneCompPrograms.h), the port factory, the side-chain switch, the
// faceplate bindings and the calibration table measured on the hardware.

#include "HwCorvaneCompCalibration.h"
#include "HwCorvaneCompParams.h"
#include "HwUnitSpec.h"

namespace hwcorvanecomp
{

/** The whole unit description, built once per plug-in instance. */
quillmoor::hw::UnitSpec makeUnit();

} // namespace hwcorvanecomp
