#pragma once

// The maker's brand images: the QUILLMOOR wordmark (in light and in dark
// ink) and the square quill mark, all on transparent ground.

#include <juce_graphics/juce_graphics.h>

namespace artgen
{

/** Size of the wordmark images. */
constexpr int wordmarkWidth = 987;
constexpr int wordmarkHeight = 101;

/** Side of the square mark. */
constexpr int markSize = 512;

/** Light ink for dark grounds, dark ink for light ones. */
const juce::Colour lightBrandInk { 0xffededea };
const juce::Colour darkBrandInk { 0xff1e1e20 };

/** The wordmark in an ink. */
juce::Image renderWordmark (juce::Colour ink);

/** The square mark in light ink. */
juce::Image renderMark();

} // namespace artgen
