#pragma once

// The names of the editor's view properties. The host saves them with the
// project in the state's "HW_VIEW" tree, so a name is part of the saved
// format: every reader and writer takes it from here, and a typo cannot
// silently lose a user's setting.

#include <juce_core/juce_core.h>

namespace quillmoor::hw::view
{

/** Whether the display area is open (bool, open by default). */
inline const juce::Identifier displayOpen { "displayOpen" };

/** The needle meter's source: 0 input, 1 gain reduction, 2 output. */
inline const juce::Identifier paneMeter { "paneMeter" };

/** Trace switches of the display area's header and displays (bool, on when absent). */
inline const juce::Identifier traceIn { "traceIn" };
inline const juce::Identifier traceOut { "traceOut" };
inline const juce::Identifier traceGr { "traceGr" };
inline const juce::Identifier traceHarm { "traceHarm" };
inline const juce::Identifier traceStereo { "traceStereo" };
inline const juce::Identifier tracePre { "tracePre" };
inline const juce::Identifier tracePost { "tracePost" };
inline const juce::Identifier traceCurve { "traceCurve" };
inline const juce::Identifier traceSpectrum { "traceSpectrum" };
inline const juce::Identifier traceCurves { "traceCurves" };

} // namespace quillmoor::hw::view
