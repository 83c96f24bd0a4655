#pragma once

// The panel as the plug-in shows it: the art with every control drawn from
// its strip at the unit's default settings and the brand painted into its
// zones, composed from the files on disk exactly as the layout file places
// them.

#include <juce_graphics/juce_graphics.h>

namespace artgen
{

/** Composes the preview from a resources folder and a brand folder; returns an invalid image and a reason on failure. */
juce::Image composePreview (const juce::File& resources, const juce::File& brand, juce::String& error);

} // namespace artgen
