// The Standalone application: JUCE's own player window around the plug-in,
// with what a user needs beside it. When no audio device is open the
// processor is given a sentence saying what to do, which the window shows. On
// Linux its JACK ports are named for what they carry, the main pair and the
// side-chain pair, and looking for a JACK server that is not running prints
// nothing (Windows has no JACK devices in this build). It replaces JUCE's
// default application (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP), whose settings
// file it keeps.

#include "HwProcessor.h"

#if JUCE_LINUX
 #include "HwJack.h"
#endif

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace quillmoor::hw
{

namespace
{
#if JUCE_LINUX
const char* const noDeviceSentence =
    "No audio device is open, so nothing plays: choose one under Options, Audio/MIDI Settings "
    "(for JACK, start its server first).";

// The device's inputs as the application asks for them: the main pair, then the side chain.
juce::StringArray inputPortNames (const Processor& processor)
{
    juce::StringArray names { "Input L", "Input R" };
    if (processor.unitSpec().sideChainParam.isNotEmpty())
        names.addArray ({ "Side chain L", "Side chain R" });
    return names;
}
#else
const char* const noDeviceSentence =
    "No audio device is open, so nothing plays: choose one under Options, Audio/MIDI Settings.";
#endif

class StandaloneApp : public juce::JUCEApplication, private juce::ChangeListener
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        // Where JUCE's default application keeps it: ~/.config on Linux, the
        // user's application data folder on Windows.
       #if JUCE_LINUX
        options.folderName = "~/.config";
       #endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.getUserSettings(), false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)));
        devices().addChangeListener (this);
        deviceChanged();
        window->setVisible (true);
    }

    void shutdown() override
    {
        if (window != nullptr)
            devices().removeChangeListener (this);
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { if (auto* app = getInstance()) app->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::AudioDeviceManager& devices() { return window->pluginHolder->deviceManager; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { deviceChanged(); }

    // Every change of device registers JACK's ports afresh, under JUCE's names.
    void deviceChanged()
    {
        auto* processor = dynamic_cast<Processor*> (window->pluginHolder->processor.get());
        if (processor == nullptr)
            return;
        auto* device = devices().getCurrentAudioDevice();
        processor->setDeviceNotice (device == nullptr ? noDeviceSentence : "");
       #if JUCE_LINUX
        if (device != nullptr && device->getTypeName() == "JACK")
            nameJackPorts (JUCE_JACK_CLIENT_NAME, inputPortNames (*processor), { "Output L", "Output R" });
       #endif
    }

   #if JUCE_LINUX
    QuietJack quietJack;   // before the window, whose player looks for a JACK server
   #endif
    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

} // namespace quillmoor::hw

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new quillmoor::hw::StandaloneApp();
}
