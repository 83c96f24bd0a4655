// The Standalone on a JACK server of its own (the dummy driver, four capture
// ports): its ports say which pair is the side chain, and the device and
// inputs the user chose come back after a start without the server.

#include "StandaloneApp.h"

#include <csignal>
#include <cstdlib>

namespace e2e
{

namespace
{
// The connections jack_lsp lists for the application's ports, as "port <- source" lines.
juce::StringArray applicationConnections()
{
    juce::ChildProcess lsp;
    if (! lsp.start (juce::StringArray { "jack_lsp", "-c" }))
        return {};
    juce::StringArray lines, found;
    lines.addLines (lsp.readAllProcessOutput());
    juce::String port;
    for (const auto& line : lines)
    {
        if (! line.startsWith (" "))
            port = line.startsWith ("QM-K7 Corvane Comp:") ? line : juce::String();
        else if (port.isNotEmpty())
            found.add (port + " <- " + line.trim());
    }
    return found;
}
} // namespace

class StandaloneJack : public StandaloneApp
{
protected:
    void SetUp() override
    {
        if (run ({ "sh", "-c", "command -v jackd && command -v jack_lsp" }) != 0)
            GTEST_SKIP() << "jackd or jack_lsp is not installed";
        // A server of this test's own, which the application and jack_lsp find by its name.
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        startServer();
        StandaloneApp::SetUp();
    }

    void TearDown() override
    {
        StandaloneApp::TearDown();
        stopServer();
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    // The user's choice: JACK, its system ports, the main pair of inputs alone, input not muted.
    void prepareHome() override
    {
        const auto settings = home.getChildFile (".config").getChildFile ("QM-K7 Corvane Comp.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceInChans="11" audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
)");
    }

    void startServer()
    {
        server = std::make_unique<Program> (
            juce::StringArray { "jackd", "--no-realtime", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "256", "-C", "4", "-P", "2" },
            juce::StringPairArray(), home.getSiblingFile (serverName + ".log"));
        ASSERT_TRUE (waitUntil ([] { return run ({ "jack_lsp" }) == 0; }, 10000)) << "the JACK server did not start";
    }

    void stopServer()
    {
        if (server == nullptr)
            return;
        server->signal (SIGTERM);
        server->waitForExit (10000);
        server = nullptr;
    }

    // The main pair from the first two capture ports, the side-chain pair there but left unconnected.
    const juce::StringArray chosen { "QM-K7 Corvane Comp:Input L <- system:capture_1",
                                     "QM-K7 Corvane Comp:Input R <- system:capture_2",
                                     "QM-K7 Corvane Comp:Output L <- system:playback_1",
                                     "QM-K7 Corvane Comp:Output R <- system:playback_2" };

    bool showsChosenPorts() const
    {
        return waitUntil ([this] { return applicationConnections() == chosen; }, 10000);
    }

    const juce::String serverName = "qm-e2e-" + juce::String (getpid());
    std::unique_ptr<Program> server;
};

TEST_F (StandaloneJack, PortsNameTheSideChainAndTheChoiceSurvivesAStartWithoutTheServer)
{
    ASSERT_TRUE (showsChosenPorts()) << applicationConnections().joinIntoString ("\n");
    juce::ChildProcess lsp;
    ASSERT_TRUE (lsp.start ("jack_lsp"));
    const auto ports = lsp.readAllProcessOutput();
    for (const auto* port : { "Side chain L", "Side chain R" })
        EXPECT_TRUE (ports.contains (juce::String ("QM-K7 Corvane Comp:") + port)) << ports;
    closeWindow();

    stopServer();
    launch();
    closeWindow();

    startServer();
    launch();
    EXPECT_TRUE (showsChosenPorts()) << applicationConnections().joinIntoString ("\n");
    closeWindow();
}

} // namespace e2e
