#pragma once

// Drives parameters from MIDI continuous controllers: the user arms a control,
// moves a hardware controller, and that controller and channel become the
// parameter's mapping. Mappings live in the parameter tree's state, so they
// travel with the host project.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace quillmoor::hw
{

/** MIDI learn: mappings, the audio thread's dispatch, and the learn steps. */
class MidiLearn : private juce::Timer
{
public:
    /** One controller on one channel bound to one parameter. */
    struct Mapping
    {
        int controller = -1;
        int channel = -1;
        juce::String paramId;
    };

    /** A controller value on its way from the audio thread. */
    struct PendingValue
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f;
    };

    /** A continuous parameter approaching its controller's value. */
    struct Glide
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float target = 0.0f;
    };

    /** Where the learn steps stand. */
    enum State : int
    {
        idle = 0,
        listening = 1,
        heard = 2,
        learned = 3
    };

    static constexpr int queueSize = 512;

    /** The share of the remaining distance a glide covers per 60 Hz tick: a 25 ms one-pole. */
    static constexpr float glideStep = 0.48658288f;

    /** Works on the tree's state under stateLock, which the host's state reads also take. */
    MidiLearn (juce::AudioProcessorValueTreeState& tree, juce::CriticalSection& stateLock);
    ~MidiLearn() override;

    /** Called after every state or mapping change (the editor repaints). */
    std::function<void()> onChange;

    /** Audio thread: captures or dispatches the block's controller messages. */
    void processMidi (const juce::MidiBuffer& buffer) noexcept;

    /** Message thread: applies queued values, steps glides, completes a learn; at 60 Hz while
        there is any of that to do, and not at all otherwise. */
    void timerCallback() override;

    /** True while controller values wait, a glide runs or a learn waits for a controller. */
    bool hasWork() const;

    /** Message thread: starts the 60 Hz timer when there is work for it. */
    void wake();

    /** True while the 60 Hz timer runs. */
    bool isTicking() const { return isTimerRunning(); }

    /** Listens for a controller to map to this parameter. */
    void armFor (const juce::String& paramId);

    /** Listens for a controller without a target yet. */
    void startLearn();

    /** Maps the heard controller to a parameter. */
    void completeLearn (const juce::String& paramId);

    /** Stops listening. */
    void cancel();

    /** The editor's learn mode (clicking a control arms it). */
    void setLearnMode (bool on);
    bool isLearnMode() const noexcept { return learnMode; }

    /** Sets the learn state as both threads see it. */
    void setState (State newState);
    State getState() const noexcept { return state; }

    /** Calls the change callback. */
    void notify();

    /** The first mapping of a parameter, or false. */
    bool getMappingFor (const juce::String& paramId, int& controller, int& channel) const;

    /** Removes every mapping of a parameter. */
    void removeMapping (const juce::String& paramId);

    /** Removes every mapping. */
    void clearAllMappings();

    /** Writes the mappings into the tree's "MIDI_MAPPINGS" child. */
    void saveToState();

    /** Reads the mappings back after the host restored the tree. */
    void restoreFromState();

    const std::vector<Mapping>& getMappings() const noexcept { return mappings; }
    const juce::String& getArmedParameter() const noexcept { return armed; }
    const juce::String& getLastLearnedParameter() const noexcept { return lastLearned; }
    int getHeardController() const noexcept { return heardController; }
    int getHeardChannel() const noexcept { return heardChannel; }
    int activeGlides() const noexcept { return static_cast<int> (glides.size()); }

private:
    void rebuildAtomicTable();
    void applyPending();
    void applyValue (juce::RangedAudioParameter& parameter, float value);
    void stepGlides();
    bool stepGlide (const Glide& glide);
    juce::RangedAudioParameter* parameterFor (const juce::String& paramId) const;
    void resetCapture();

    juce::AudioProcessorValueTreeState& tree;
    juce::CriticalSection& stateLock;
    std::vector<Mapping> mappings;
    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, 128>, 16> dispatch {};
    juce::AbstractFifo pendingFifo { queueSize + 1 };   // one slot stays free to tell full from empty
    std::array<PendingValue, queueSize + 1> pending {};
    std::atomic<bool> captured { false };
    std::atomic<int> capturedController { -1 };
    std::atomic<int> capturedChannel { -1 };
    std::atomic<State> audioState { idle };
    State state = idle;
    juce::String armed;
    juce::String lastLearned;
    int heardController = -1;
    int heardChannel = -1;
    bool learnMode = false;
    std::vector<Glide> glides;
};

} // namespace quillmoor::hw
