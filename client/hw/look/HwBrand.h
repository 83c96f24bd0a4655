#pragma once

// The maker's brand resources carried inside every product: the DM Sans
// typefaces and the wordmark and mark images that badges and menus draw.

#include <juce_graphics/juce_graphics.h>

namespace quillmoor::hw
{

/** The embedded DM Sans Regular or Bold, the same face for every window; nullptr when the build
    carries no typefaces. */
juce::Typeface::Ptr brandTypeface (bool bold);

/** The maker's wordmark in light ink, for dark panels; invalid when the build carries none. */
juce::Image brandWordmark();

/** The same wordmark in dark ink, for light panels and meter faces. */
juce::Image brandWordmarkInk();

/** The maker's square mark, for emblems. */
juce::Image brandMark();

} // namespace quillmoor::hw
