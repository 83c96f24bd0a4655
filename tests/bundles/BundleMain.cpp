// Runs the bundle tests with the bundles' paths from the command line and
// JUCE's message manager in place, as a host has it.

#include "BundlePaths.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace quillmoor::host
{
namespace
{
juce::StringPairArray bundles;
} // namespace

juce::String bundlePath (const juce::String& format)
{
    return bundles[format];
}
} // namespace quillmoor::host

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        for (const char* format : { "vst3", "lv2" })
            if (juce::String (argv[i]) == juce::String ("--") + format)
                quillmoor::host::bundles.set (format, argv[i + 1]);

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
