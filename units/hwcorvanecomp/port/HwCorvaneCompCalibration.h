#pragma once

// The coefficients measured on the compressor's hardware specimens, which the
// port applies to its calibrated dials and the unit layer to its output.

#include "HwPort.h"

namespace hwcorvanecomp
{

/** The calibration coefficients measured on the hardware specimens. */
const quillmoor::unit::Table& calibration();

} // namespace hwcorvanecomp
