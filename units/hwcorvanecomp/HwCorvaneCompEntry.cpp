// The plug-in client's entry point: one processor per instance, built from the
// unit's description.

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quillmoor::hw::Processor (hwcorvanecomp::makeUnit());
}
