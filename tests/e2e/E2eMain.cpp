// The end-to-end tests' main: starts a private virtual X server for the
// run, and says in one line, with the exit status that CTest counts as
// skipped, when none can be started.
//
// Usage: quillmoor_e2e_tests --standalone PATH [gtest options]

#include "StandaloneApp.h"

#include <iostream>

namespace e2e
{
namespace
{
std::unique_ptr<XSession> theSession;
juce::File theStandalone;
} // namespace

XSession& session() { return *theSession; }
juce::File standalonePath() { return theStandalone; }
} // namespace e2e

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--standalone")
            e2e::theStandalone = juce::File (juce::String (argv[i + 1]));

    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    constexpr int skipped = 77;
    juce::String whyNot;
    e2e::theSession = e2e::XSession::start (whyNot);
    if (e2e::theSession == nullptr)
    {
        std::cout << "e2e: skipped, no X server could be started: " << whyNot << "\n";
        return skipped;
    }
    if (! e2e::theStandalone.existsAsFile())
    {
        std::cout << "e2e: the Standalone application is not at " << e2e::theStandalone.getFullPathName() << "\n";
        return 1;
    }
    const auto result = RUN_ALL_TESTS();
    e2e::theSession.reset();
    return result;
}
