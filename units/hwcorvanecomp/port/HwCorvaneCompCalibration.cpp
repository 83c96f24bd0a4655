/*
 * Supplies the unit's calibration table: eight rows, each with a control name, a mode and twelve
 * coefficients in linked, left and right groups of (nominal, three specimens). The port's
 * calibrated dials read coefficients 1 to 3 of a row. They add the coefficient when the row's mode
 * is nonzero and multiply by it otherwise.
 */
#include "HwCorvaneCompCalibration.h"

namespace hwcorvanecomp
{

namespace
{
// Groups: linked | left | right, each as (nominal, specimen 1, specimen 2, specimen 3).
const quillmoor::unit::TableRow rows[] = {
    { "threshold", "comp.threshold", "reveng/Brevitor", "threshold", 1,
      { 0, -0.025, 0, 0, 0, -0.025, 0, 0, 0, -0.025, 0, 0 } },
    { "attack_time", "comp.time", "reveng/Brevitor", "attack", 0,
      { 1, 0.97558, 1, 1, 1, 0.97558, 1, 1, 1, 0.97558, 1, 1 } },
    { "release_time", "comp.time", "reveng/Brevitor", "release", 0,
      { 1, 1.01309, 1, 1, 1, 1.01309, 1, 1, 1, 1.01309, 1, 1 } },
    { "ratio", "comp.ratio", "reveng/Brevitor", "ratio", 0,
      { 1, 0.98099, 1, 1, 1, 0.98099, 1, 1, 1, 0.98099, 1, 1 } },
    { "tilt_freq", "eq.freq", "reveng/Brevitor", "tilt freq", 0,
      { 1, 0.98788, 1, 1, 1, 0.98788, 1, 1, 1, 0.98788, 1, 1 } },
    { "tilt_gain", "eq.gain", "reveng/Brevitor", "tilt gain", 0,
      { 1, 0.9967, 1, 1, 1, 0.9967, 1, 1, 1, 0.9967, 1, 1 } },
    { "output_gain", "static.gain", "reveng/Brevitor", "output (always on)", 1,
      { 0, 0.003, 0, 0, 0, -0.011, 0, 0, 0, 0, 0, 0 } },
    { "output_coupling", "static.lf", "reveng/Brevitor", "output coupling (always on)", 5,
      { 0, 1.444, 0, 0, 0, 1.4496, 0, 0, 0, 1.3733, 0, 0 } },
};

// The count 8 must match the length of rows. The port returns a dial's value uncalibrated when its
// row index is not below this count.
const quillmoor::unit::Table calibrationTable { "HwCorvaneComp", rows, 8 };
} // namespace

const quillmoor::unit::Table& calibration()
{
    return calibrationTable;
}

} // namespace hwcorvanecomp
