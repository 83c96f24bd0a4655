#pragma once

// Gain-reduction lamps: a domed coloured lens in a chrome bezel. Dark, the
// lens shows deep tinted glass and the studio's reflections; lit, it glows
// from inside and spills a little light over its bezel and the panel.

#include "Raster.h"

namespace artgen
{

/** One lamp frame (lampStrip::frameSize square), lit or dark, in the lamp's colour. */
Raster renderLampFrame (juce::Colour colour, bool lit);

/** The two-frame strip: dark above, lit below. */
Raster renderLampStrip (juce::Colour colour);

} // namespace artgen
