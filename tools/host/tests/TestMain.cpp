// The tests run with JUCE set up as in qmhost: this thread is the message
// thread, and editors can open on a bare virtual display.

#include "DesktopAtoms.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    quillmoor::host::provideWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
