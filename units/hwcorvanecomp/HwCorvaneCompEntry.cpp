// The plug-in client's entry point: one processor per instance, built from the
// unit's description with the framework's editor as its window.

#include "HwCorvaneCompUnit.h"
#include "HwEditor.h"
#include "HwProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quillmoor::hw::Processor (quillmoor::hw::withEditor (hwcorvanecomp::makeUnit()));
}
