#pragma once

// The product's identity and the unit's parameters: their ranges, defaults,
// readings and help texts, in the order the port receives their values. Both
// need no GUI, so qmhost reads preset files and readings with them.

#include "HwParamSpec.h"
#include "HwProductInfo.h"

#include <vector>

namespace hwcorvanecomp
{

/** Each parameter's place in table() and in the values the port receives. New
    parameters go at the end, so stored states, presets and mappings keep their meaning. */
enum ParamIndex : int
{
    thresholdParam, attackParam, releaseParam, ratioParam, eqGainParam, eqFreqParam, grLimitParam, gainParam,
    autoFastParam, antiLogParam, eqOnParam, eqX10Param, grLimitOnParam, linkParam, activeParam, noiseFloorParam,
    mixParam, sideChainParam, oversamplingParam, keyFilterParam, keyListenParam,
    numParams
};

/** The product's identity strings: its code, names, preset extension, manual page and version. */
quillmoor::hw::ProductInfo productInfo();

/** The sixteen parameters of the hardware, the Mix, the external side-chain
    switch, the oversampling choice and the side-chain tools (the key filter and
    listening to the key), in the order the port receives their values. */
std::vector<quillmoor::hw::ParamSpec> table();

} // namespace hwcorvanecomp
