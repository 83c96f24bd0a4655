#pragma once

// A long session in one process: instances of the product with audio running
// on a thread of its own, and on the message thread the work a host and a
// user do to them, drawn from a seeded generator so that a run can be
// repeated. Everything it sees go wrong is a finding.

#include "HwProcessor.h"
#include "QuillProcessStats.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace quillmoor::soak
{

/** What a run does and for how long. */
struct SoakOptions
{
    double seconds = 60.0;
    int instances = 2;
    unsigned seed = 1;
    bool editors = true;        ///< open and close editors (needs a display)
    bool checkMemory = true;    ///< resident memory and heap back near their baseline after each editor close
};

/** What the process holds at one moment. */
struct Footprint
{
    double residentMegabytes = 0.0;   ///< what the kernel gave it, the allocator's reserve included
    double heapMegabytes = 0.0;       ///< what the allocator has handed out and not had back
    int threads = 0;

    /** The process now. */
    static Footprint now();

    /** The larger of each figure. */
    Footprint atLeast (const Footprint& other) const;
};

/** What a run did and found. */
struct SoakReport
{
    std::map<juce::String, int> actions;   ///< message-thread work done, by kind
    juce::int64 blocks = 0;                ///< audio blocks processed
    juce::int64 frames = 0;                ///< frames processed, all instances
    Footprint start, end;
    Footprint firstClose, worstClose;      ///< after the first editor close, and the most after any later one
    juce::StringArray findings;            ///< every fault seen, in order
};

/** One instance of the product and what its audio thread needs. */
struct SoakInstance
{
    explicit SoakInstance (unsigned seed);

    std::unique_ptr<hw::Processor> processor;
    std::mutex audioLock;                 // a host prepares only while no block runs: taken by both threads
    std::atomic<int> controllerToSend { -1 };
    double rate = 48000.0;
    std::mt19937 audioRandom;
};

/** Runs the soak and says what it found. */
class SoakRun
{
public:
    explicit SoakRun (const SoakOptions& options);
    ~SoakRun();

    /** Runs for the options' time on the calling (message) thread; the audio runs on its own. */
    SoakReport run();

private:
    void audioLoop();
    void playBlock (SoakInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void act (SoakInstance& instance);
    void automate (SoakInstance& instance);
    void changeProgram (SoakInstance& instance);
    void compare (SoakInstance& instance);
    void undoOrRedo (SoakInstance& instance);
    void stateAcrossThreads (SoakInstance& instance);
    void learnController (SoakInstance& instance);
    void changeRate (SoakInstance& instance);
    void cycleEditor (SoakInstance& instance);
    void checkBaseline();
    void find (const juce::String& what);
    void pump (int milliseconds);

    SoakOptions options;
    SoakReport report;
    std::vector<std::unique_ptr<SoakInstance>> instances;
    std::mt19937 random;
    std::thread audio;
    std::atomic<bool> running { false };
    std::atomic<juce::int64> blocks { 0 }, frames { 0 };
    std::mutex findingsLock;
    int editorCycles = 0;
};

} // namespace quillmoor::soak
