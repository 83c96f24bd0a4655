#pragma once

// The unit's sixteen parameters: their ranges, defaults, readings and help
// texts, in the order the port receives their values.

#include "HwParamSpec.h"

#include <vector>

namespace hwcorvanecomp
{

/** Each parameter's place in table() and in the values the port receives. */
enum ParamIndex : int
{
    thresholdParam, attackParam, releaseParam, ratioParam, eqGainParam, eqFreqParam, grLimitParam, gainParam,
    autoFastParam, antiLogParam, eqOnParam, eqX10Param, grLimitOnParam, linkParam, activeParam, noiseFloorParam,
    numParams
};

/** The sixteen parameters, in the order the port receives their values. */
std::vector<quillmoor::hw::ParamSpec> table();

} // namespace hwcorvanecomp
