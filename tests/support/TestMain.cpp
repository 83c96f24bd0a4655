// Runs the tests with JUCE's message manager in place, as a host would have it.

#include "DesktopAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Before JUCE first talks to the X server, so that windows can open on a bare one.
    quillmoor::host::provideWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
