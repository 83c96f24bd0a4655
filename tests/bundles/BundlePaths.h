#pragma once

// The built bundles the bundle tests load, as the command line gives them:
// quillmoor_bundle_tests --vst3 PATH --lv2 PATH.

#include <juce_core/juce_core.h>

namespace quillmoor::host
{

/** The bundle given for a format ("vst3" or "lv2"), or empty. */
juce::String bundlePath (const juce::String& format);

} // namespace quillmoor::host
