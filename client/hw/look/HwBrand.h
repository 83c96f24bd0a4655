#pragma once

// The maker's brand resources carried inside every product: the DM Sans
// typefaces (and, with the faceplate art, the wordmark images).

#include <juce_graphics/juce_graphics.h>

namespace quillmoor::hw
{

/** The embedded DM Sans Regular or Bold, or nullptr when the build carries no typefaces. */
juce::Typeface::Ptr brandTypeface (bool bold);

} // namespace quillmoor::hw
