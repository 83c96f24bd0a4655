#include "HwCorvaneCompPrograms.h"

namespace hwcorvanecomp
{

// Values as the panel reads them: knobs by dial number (0 to 11), switches 0
// or 1, Mix in percent, choices by their place. The dials' readings, for
// reference: threshold 4 is 0 dB (a -21 dBFS peak), each step about 4 dB
// lower, 8 is -13 dB; attack 1 is 1 ms, 3 9 ms, 5 17 ms, 7 40 ms; release 2
// is 12 ms, 4 50 ms, 6 150 ms, 8 380 ms; ratio 3 is 2:1, 4 2.8:1, 5 5:1, 6
// 10:1, 6.25 the limit, 8 -1:1, 9 -2:1; gain 3 is 2 dB, 6 6 dB, 9 13 dB;
// GR limit 8 allows 5 dB, 9 3 dB; EQ gain 5.5 is flat, below it the lows
// lift; EQ freq 5 is 200 Hz, 8 450 Hz.
std::vector<quillmoor::hw::Preset> factoryPrograms()
{
    return {
        { "Init", {} },

        // Vocals: a steady level for a lead, a voice pushed to the front with
        // a lift in the highs, and only the peaks caught.
        { "Vocals / Gentle Leveller",
          { { "threshold", 5.0f }, { "ratio", 3.0f }, { "attack", 5.0f }, { "release", 7.0f }, { "gain", 5.0f } } },
        { "Vocals / Upfront",
          { { "threshold", 6.0f }, { "ratio", 5.0f }, { "attack", 3.0f }, { "release", 5.0f }, { "autoFast", 1.0f },
            { "gain", 7.0f }, { "eqOn", 1.0f }, { "eqGain", 7.0f }, { "eqFreq", 5.0f }, { "eqX10", 1.0f } } },
        { "Vocals / De-Peak",
          { { "threshold", 3.0f }, { "ratio", 6.0f }, { "attack", 1.0f }, { "release", 3.0f }, { "autoFast", 1.0f },
            { "grLimitOn", 1.0f }, { "grLimit", 8.0f } } },

        // Drums: bus glue that lets the hits through, a room smashed and
        // blended under the dry kit, and a snare whose crack comes first.
        { "Drums / Bus Glue",
          { { "threshold", 4.5f }, { "ratio", 3.0f }, { "attack", 6.5f }, { "release", 5.5f }, { "gain", 3.0f } } },
        { "Drums / Room Smash",
          { { "threshold", 10.0f }, { "ratio", 6.2f }, { "attack", 1.0f }, { "release", 2.0f }, { "antiLog", 1.0f },
            { "gain", 8.0f }, { "mix", 35.0f } } },
        { "Drums / Snare Snap",
          { { "threshold", 6.0f }, { "ratio", 5.0f }, { "attack", 7.0f }, { "release", 3.0f }, { "gain", 4.0f } } },

        // Bass: every note at one level, the tilt warming the lows.
        { "Bass / Steady",
          { { "threshold", 5.5f }, { "ratio", 4.5f }, { "attack", 4.0f }, { "release", 6.0f }, { "gain", 6.0f },
            { "eqOn", 1.0f }, { "eqGain", 4.0f }, { "eqFreq", 6.0f } } },
        { "Bass / Round and Driven",
          { { "threshold", 6.0f }, { "ratio", 4.0f }, { "attack", 5.0f }, { "release", 6.0f }, { "gain", 8.0f } } },

        // Mix bus: a dB or two of glue, and peaks held without pumping.
        { "Mix Bus / Glue",
          { { "threshold", 4.0f }, { "ratio", 2.0f }, { "attack", 7.0f }, { "release", 6.0f }, { "gain", 2.5f } } },
        { "Mix Bus / Peak Control",
          { { "threshold", 2.0f }, { "ratio", 6.2f }, { "attack", 1.0f }, { "autoFast", 1.0f }, { "release", 3.0f },
            { "grLimitOn", 1.0f }, { "grLimit", 9.0f } } },

        // Acoustic instruments: plucked strings evened out, their attack kept.
        { "Acoustic / Guitar",
          { { "threshold", 6.0f }, { "ratio", 3.0f }, { "attack", 5.5f }, { "release", 6.0f }, { "gain", 4.0f },
            { "eqOn", 1.0f }, { "eqGain", 6.5f }, { "eqFreq", 8.0f }, { "eqX10", 1.0f } } },
        { "Acoustic / Piano",
          { { "threshold", 5.0f }, { "ratio", 2.5f }, { "attack", 7.0f }, { "release", 7.0f }, { "gain", 1.0f } } },

        // Side chain: keyed from the side-chain input, Ext SC on.
        { "Side Chain / Kick Under Bass",
          { { "sideChain", 1.0f }, { "threshold", 6.5f }, { "ratio", 5.0f }, { "attack", 1.0f }, { "release", 4.5f } } },
        { "Side Chain / Voice Over Music",
          { { "sideChain", 1.0f }, { "scFilter", 3.0f }, { "threshold", 7.0f }, { "ratio", 5.0f }, { "attack", 4.0f },
            { "release", 8.0f } } },

        // Character: what only this unit does.
        { "Character / Anti Log Pump",
          { { "threshold", 9.0f }, { "ratio", 5.0f }, { "attack", 2.0f }, { "release", 5.0f }, { "antiLog", 1.0f },
            { "gain", 8.0f } } },
        { "Character / Negative Ratio",
          { { "threshold", 3.5f }, { "ratio", 7.5f }, { "attack", 3.0f }, { "release", 5.0f }, { "gain", 6.0f } } },
        { "Character / Saturated",
          { { "threshold", 7.0f }, { "ratio", 4.5f }, { "attack", 6.0f }, { "release", 6.0f }, { "gain", 9.0f } } },
    };
}

} // namespace hwcorvanecomp
