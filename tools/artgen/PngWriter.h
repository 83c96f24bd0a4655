#pragma once

// A PNG writer that picks the smallest lossless colour type for each image
// (grey or colour, with or without alpha), tries every row filter and
// compresses at zlib's highest level. The art is committed, so its size
// matters more than the time spent writing it.

#include <juce_graphics/juce_graphics.h>

namespace artgen
{

/** Writes an image as PNG; returns false when the file could not be written. */
bool writePng (const juce::Image& image, const juce::File& file);

} // namespace artgen
