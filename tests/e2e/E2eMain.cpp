// The end-to-end tests' main: starts a private virtual X server for the
// run, and says in one line, with the exit status that CTest counts as
// skipped, when none can be started.
//
// Usage: quillmoor_e2e_tests --standalone PATH --qmhost PATH --vst3 BUNDLE --lv2 BUNDLE [gtest options]

#include "EditorWindow.h"

#include <iostream>

namespace e2e
{
namespace
{
std::unique_ptr<XSession> theSession;
juce::File theStandalone, theQmhost, theVst3, theLv2;
} // namespace

XSession& session() { return *theSession; }
juce::File standalonePath() { return theStandalone; }
juce::File qmhostPath() { return theQmhost; }
juce::File vst3Path() { return theVst3; }
juce::File lv2Path() { return theLv2; }
} // namespace e2e

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        for (auto [option, path] : { std::pair { "--standalone", &e2e::theStandalone },
                                     std::pair { "--qmhost", &e2e::theQmhost }, std::pair { "--vst3", &e2e::theVst3 },
                                     std::pair { "--lv2", &e2e::theLv2 } })
            if (juce::String (argv[i]) == option)
                *path = juce::File (juce::String (argv[i + 1]));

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
    for (auto [what, path] : { std::pair { "the Standalone application", e2e::theStandalone },
                               std::pair { "qmhost", e2e::theQmhost }, std::pair { "the VST3", e2e::theVst3 },
                               std::pair { "the LV2", e2e::theLv2 } })
        if (! path.exists())
        {
            std::cout << "e2e: " << what << " is not at " << path.getFullPathName() << "\n";
            return 1;
        }
    const auto result = RUN_ALL_TESTS();
    e2e::theSession.reset();
    return result;
}
