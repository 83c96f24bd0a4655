#pragma once

// The framework's audio processor: turns a UnitSpec into a plug-in with host
// parameters, a latency-matched bypass, the unit's Port on the audio thread,
// metering taps, programs and host state.

#include "HwCompareSlots.h"
#include "HwMidiLearn.h"
#include "HwPort.h"
#include "HwProgramList.h"
#include "HwTaps.h"
#include "HwUndoHistory.h"
#include "HwUnitSpec.h"
#include "HwViewProperties.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quillmoor::hw
{

/** Identifier of the host bypass parameter that follows the unit's own. */
extern const char* const bypassId;

/** One host parameter per ParamSpec, in order, then "Bypass". */
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const std::vector<ParamSpec>& specs);

/** The plug-in of one hardware unit. */
class Processor : public juce::AudioProcessor
{
public:
    explicit Processor (UnitSpec unitSpec);
    ~Processor() override;

    //==============================================================================
    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return spec.makeEditor != nullptr; }
    juce::AudioProcessorEditor* createEditor() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return hostBypass; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** A host without the bypass parameter (an LV2 host, whose bypass is a port) bypasses a
        block through this: the unit keeps running and crossfades as with the parameter. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override { return programList.current(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The A/B compare slots. */
    using Slot = CompareSlots::Slot;

    /** Sets every unit parameter to the preset's value, or its default where it lists none. */
    void applyPreset (const Preset& preset);

    /** The order in which programs are stepped: ungrouped presets first, then each group. */
    const std::vector<int>& programOrder() const noexcept { return programList.order(); }

    /** Moves through the program order by delta, wrapping; from a user preset to its first or last. */
    void stepPreset (int delta);

    /** The name the menu bar shows for the current settings. */
    juce::String presetDisplayName() const;

    /** Program 0 and every parameter at its default, as one undo step. */
    void resetToDefaults();

    /** "user:" + user preset name, or "program:" + current program. */
    juce::String presetTag() const;

    /** Restores the preset name or program a tag names; parameters are not touched. */
    void applyPresetTag (const juce::String& tag);

    /** The name of the loaded user preset, empty for a factory program. */
    juce::String userPresetName() const;

    /** Names the settings after a user preset (when one is saved or loaded): the settings as
        they are now are that preset's, until a parameter moves. */
    void setUserPresetName (const juce::String& name);

    /** True when a parameter of the unit differs from the program or user preset the settings
        are named after, so the window can mark the name. Message thread. */
    bool isPresetModified() const;

    /** The settings as a user preset file stores them. */
    std::unique_ptr<juce::XmlElement> userPresetXml();

    /** Loads a user preset's settings; false and nothing changed when it is another product's. */
    bool loadUserPresetState (const juce::XmlElement& xml, const juce::String& name);

    /** Switches the slot being edited, keeping each slot's settings and undo history. */
    void selectCompareSlot (Slot slot);

    /** Makes B hold A's settings. */
    void copyAToB();

    /** The slot being edited. */
    Slot compareSlot() const;

    /** A copy of the stored settings of the slot not being edited. */
    Snapshot getOtherSlot() const;

    /** The factory programs, the current one and the user preset's name. */
    const ProgramList& programs() const noexcept { return programList; }

    /** The plug-in's own undo history. */
    UndoHistory& undoHistory() noexcept { return undo; }

    /** MIDI learn's mappings and learn steps. */
    MidiLearn& midiLearn() noexcept { return learn; }

    /** The description of a parameter, or nullptr. */
    const ParamSpec* paramSpec (const juce::String& id) const;

    /** Position of the bypass in the processor's parameter list, or -1. */
    int bypassIndex() const;

    /** Sets the host latency and remembers it as the latency the dry path follows. */
    void reportLatency (int samples);

    /** Zeroes the dry ring and its write position. */
    void clearDry() noexcept;

    /** A view property of the editor, or the default when it is not set. */
    juce::var getViewProperty (const juce::Identifier& name, const juce::var& defaultValue) const;

    /** Sets a view property and marks the project as modified when it changed. */
    void setViewProperty (const juce::Identifier& name, const juce::var& value);

    /** Tells the processor whether the host connected the side-chain input, for a format whose
        wrapper cannot say (an LV2 host may leave the ports unconnected, and JUCE's wrapper then
        reads silence): unconnected, the key is not read and the notice says so. Any thread. */
    void setSideChainConnected (bool connected) noexcept { keyConnected.store (connected, std::memory_order_relaxed); }

    /** The processor constructed last on the calling thread, or nullptr: how a format's entry
        point that lets JUCE's wrapper make the processor finds the one made for its instance. */
    static Processor* lastMadeOnThisThread() noexcept;

    /** True when the unit's side-chain switch is on but no key reaches the unit: no side-chain
        input reached the last block, or the one connected has been digitally silent for about a
        second while the main input was not. */
    bool isSideChainUnheard() const;

    /** What the editor shows about the side chain, or an empty string: that the output is the
        key while the unit's listen switch is on, else the explanation while isSideChainUnheard(). */
    juce::String sideChainNotice() const;

    /** The factor the unit's oversampled stages run at now (1 for a unit without
        any), for the window to show beside getSampleRate(). It follows the
        unit's own choice and the rate, and changes once a change has faded in.
        Safe from any thread. */
    int oversamplingFactor() const { return unitPort->oversamplingFactor(); }

    /** Sets what the window says about the audio device, for an application that owns one
        (the Standalone's: that none is open and what to do); empty clears it. Message thread. */
    void setDeviceNotice (const juce::String& sentence) { deviceSentence = sentence; }

    /** The one-line notice about the audio device the window shows, or an empty string. Message thread. */
    juce::String deviceNotice() const { return deviceSentence; }

    /** Switches the unit between calibrated and nominal behaviour (safe from any thread). */
    void setReference (bool shouldBeReference) { unitPort->setReference (shouldBeReference); }

    /** The host bypass crossfades over this long, so switching it never clicks. */
    static constexpr double bypassFadeSeconds = 0.01;

    const UnitSpec& unitSpec() const noexcept { return spec; }
    juce::AudioProcessorValueTreeState& parameterTree() noexcept { return tree; }
    Taps& taps() noexcept { return meterTaps; }
    int dryRingLength() const noexcept { return dryLength; }
    int reportedLatency() const noexcept { return reported.load(); }
    int prepareCount() const noexcept { return prepares; }

private:
    // The processor's own chores on the message thread, ten times a second:
    // report a latency the unit changed, and wake MIDI learn when controller
    // values have arrived while no window ticks.
    class Housekeeping : public juce::Timer
    {
    public:
        explicit Housekeeping (Processor& p) : owner (p) {}
        void timerCallback() override;

    private:
        Processor& owner;
    };

    // What a state restore leaves to the message thread, whose timers and
    // editor walk MIDI learn and the undo histories.
    class MessageThreadRestore : public juce::AsyncUpdater
    {
    public:
        explicit MessageThreadRestore (Processor& p) : owner (p) {}
        void handleAsyncUpdate() override;

    private:
        Processor& owner;
    };

    // The side-chain input's channels in the block's buffer: a mono key feeds
    // both sides; both null when nothing is connected.
    struct Key
    {
        const float* left = nullptr;
        const float* right = nullptr;
        int first = 0;              // the buffer channel the key starts at
        bool beyondBuses = false;   // in channels the processor's buses do not count (Standalone)

        Key from (int offset) const noexcept;
    };

    static BusesProperties busesOf (const UnitSpec& unit);
    Key sideChainKey (const juce::AudioBuffer<float>& buffer) const noexcept;
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void followPortBypass (bool bypassed) noexcept;
    void applyParameters() noexcept;
    void readParameterValues() noexcept;
    void settleIfPending() noexcept;
    void makeInputSane (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    bool isKeySane (Key key, int numSamples) const noexcept;
    bool isKeyConnected() const noexcept;
    void watchKey (Key key, const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    Key saneCopy (Key key, int numSamples) noexcept;
    void keepOutputFinite (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    void runPort (float* left, float* right, Key key, int numSamples) noexcept;
    void processMono (float* left, Key key, int numSamples) noexcept;
    void keepDry (const float* left, const float* right, int numSamples) noexcept;
    void blendDry (float* left, float* right, int numSamples) noexcept;
    void sizeDryRing (int latency);
    void setParameterInGesture (juce::AudioProcessorParameter& parameter, float normalised);
    void setUnitParameters (const std::function<float (size_t index, float defaultValue)>& target);
    juce::ValueTree copyTreeState();
    void writeValues (juce::ValueTree& parameterState, const Snapshot& snapshot) const;
    void restoreParametersFromTree();

    UnitSpec spec;
    juce::AudioProcessorValueTreeState tree;
    std::unique_ptr<Port> unitPort;
    std::vector<juce::RangedAudioParameter*> params;
    juce::RangedAudioParameter* bypass = nullptr;
    juce::RangedAudioParameter* hostBypass = nullptr;   // the bypass as the host sees it: none for an LV2 host
    juce::RangedAudioParameter* sideChainSwitch = nullptr;
    juce::RangedAudioParameter* listenSwitch = nullptr;
    std::atomic<bool> keyReached { false };   // the last block had a side-chain input
    std::atomic<bool> keySilent { false };    // the key connected has been silent while the main input was not
    int keySilentFrames = 0;                  // how long, in frames (audio thread)
    int keySilentLimit = 48000;               // about a second of frames at the prepared rate
    std::atomic<bool> keyConnected { true };  // the host connected the side-chain input, as far as anyone says
    juce::String deviceSentence;
    std::vector<float> values;
    std::vector<std::atomic<float>*> rawValues;   // each parameter's plain value, as the tree keeps it
    std::vector<float> valuesReadFrom;            // the plain values `values` were normalised from
    std::vector<float> scratch;
    std::vector<float> dryRing;
    std::vector<float> saneKey;   // a repaired copy of a side-chain key that held bad samples
    int dryLength = 0;
    int dryWrite = 0;
    int fadeLength = 1;      // the bypass crossfade in samples
    int fadePosition = 0;    // the dry path's share of the output in fadeLength-ths: 0 processing, fadeLength bypassed
    bool fadeSnapPending = false; // the first block after preparation starts where the bypass stands, unfaded
    Taps meterTaps;
    double preparedRate = 0.0;
    int prepares = 0;
    bool settlePending = false;
    UndoHistory undo;
    // Guards what a host may read or replace from any thread while the message
    // thread edits it: the parameter tree's state (MIDI mappings included), the
    // A/B compare slots and the view properties. It is never taken on the
    // audio thread, nor from inside a parameter's listener.
    juce::CriticalSection stateLock;
    ProgramList programList { spec.presets };
    std::vector<float> userPresetValues;          // the unit's values when the user preset was named (message thread)
    juce::String userPresetValuesName;            // the user preset they belong to

    float presetValue (const Preset& preset, size_t paramIndex) const;
    void rememberUserPresetValues();
    CompareSlots compare { stateLock };
    ViewProperties view { stateLock };
    MidiLearn learn { tree, stateLock };
    MessageThreadRestore messageThreadRestore { *this };
    std::atomic<int> wanted { 0 };
    std::atomic<int> reported { 0 };
    Housekeeping housekeeping { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace quillmoor::hw
