/*
 * Runs the soak. SoakRun owns several SoakInstance processors, and run starts an audio thread that
 * keeps calling playBlock on each instance. Meanwhile the calling thread, which must be the
 * message thread, picks a random instance and action, then pumps the message loop for a few
 * milliseconds. Each instance has its own audioLock and random generator. The lock keeps a block
 * and a rate change from overlapping, and the generator keeps audio draws apart from action draws.
 * Anything wrong goes through find, which both threads call. Footprints taken after editor closes
 * are checked against the one taken after the first close.
 */
#include "SoakWork.h"

#include "HwCorvaneCompUnit.h"
#include "HwEditor.h"
#include "HwSampleGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace quillmoor::soak
{

namespace
{
constexpr int maxBlock = 4096;
constexpr float outputBound = 16.0f;          // +24 dBFS: beyond what the loudest setting makes of +6 dBFS
constexpr double residentToleranceMb = 24.0;  // what the allocator may keep in reserve after an editor's close
constexpr double heapToleranceMb = 4.0;       // what the windows' caches may hold (0.6 MB seen over 430 closes)
// changeRate picks an index from 0 to 4, so it relies on there being exactly five rates.
const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

float uniform (std::mt19937& random, float low, float high)
{
    // The result lies in [low, high).
    return std::uniform_real_distribution<float> (low, high) (random);
}

int between (std::mt19937& random, int low, int high)
{
    // Both ends are included.
    return std::uniform_int_distribution<int> (low, high) (random);
}

// A parameter's value in its own units, as the state keeps it: a host may
// leave a switch at 0.37, which reads and is saved as off.
float plainValue (const juce::AudioProcessorParameter& parameter)
{
    // The cast throws std::bad_cast if the parameter is not a RangedAudioParameter.
    const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (parameter);
    return ranged.convertFrom0to1 (ranged.getValue());
}

// Mostly the block sizes hosts use, now and then any size at all.
int blockSize (std::mt19937& random)
{
    static const int usual[] = { 32, 64, 128, 256, 512, 1024 };
    // One time in four the size is any value from 1 to maxBlock; otherwise it is one of the six
    // usual sizes. No block ever exceeds the buffer's maxBlock frames.
    return between (random, 0, 3) == 0 ? between (random, 1, maxBlock) : usual[between (random, 0, 5)];
}

// Noise at a random level, a sine, silence, or now and then a glitch from upstream.
void fillInput (juce::AudioBuffer<float>& buffer, int frames, std::mt19937& random)
{
    // kind 0 to 9 gives silence (10%), 10 to 39 a sine (30%) and 40 to 99 noise (60%). The level
    // runs from -60 dB to +6 dB, about 2.0 at the top. The sine advances 0.05 rad per sample
    // whatever the rate, and it restarts every block.
    const int kind = between (random, 0, 99);
    const float level = juce::Decibels::decibelsToGain (uniform (random, -60.0f, 6.0f));
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, kind < 10 ? 0.0f
                                     : kind < 40 ? level * std::sin (0.05f * static_cast<float> (i))
                                                 : level * uniform (random, -1.0f, 1.0f));
    // In about 1% of blocks, one sample of channel 0 also becomes NaN. The processor's output must
    // still pass the finiteness check in playBlock.
    if (kind == 99)
        buffer.setSample (0, between (random, 0, frames - 1), std::numeric_limits<float>::quiet_NaN());
}
} // namespace

Footprint Footprint::now()
{
    return { quillmoor::residentMegabytes(), quillmoor::heapMegabytes(), threadCount() };
}

Footprint Footprint::atLeast (const Footprint& other) const
{
    // Each field takes its own maximum, so the result can combine worst values from different
    // moments.
    return { std::max (residentMegabytes, other.residentMegabytes), std::max (heapMegabytes, other.heapMegabytes),
             std::max (threads, other.threads) };
}

//==============================================================================
SoakInstance::SoakInstance (unsigned seed)
    : processor (std::make_unique<hw::Processor> (hw::withEditor (hwcorvanecomp::makeUnit()))),
      audioRandom (seed)
{
    // The processor is prepared for the largest block playBlock can send.
    processor->prepareToPlay (rate, maxBlock);
}

//==============================================================================
SoakRun::SoakRun (const SoakOptions& soakOptions) : options (soakOptions), random (soakOptions.seed)
{
    // Each instance's audio seed is derived from the run seed and its index. The instances play
    // different streams, and the same run seed gives the same per-instance seeds.
    for (int i = 0; i < options.instances; ++i)
        instances.push_back (std::make_unique<SoakInstance> (options.seed * 7919u + static_cast<unsigned> (i)));
}

SoakRun::~SoakRun()
{
    // Stops and joins the audio thread if run is left before it can do so itself.
    running = false;
    if (audio.joinable())
        audio.join();
}

SoakReport SoakRun::run()
{
    report.start = Footprint::now();
    running = true;
    // The start footprint is taken before the audio thread exists.
    audio = std::thread ([this] { audioLoop(); });

    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [start] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
    while (seconds() < options.seconds)
    {
        act (*instances[static_cast<size_t> (between (random, 0, options.instances - 1))]);
        // The pause lets timers and queued messages run between actions.
        pump (between (random, 2, 20));
    }

    // The audio thread is stopped and joined before the counters are read, so the counts are
    // final.
    running = false;
    audio.join();
    report.blocks = blocks.load();
    report.frames = frames.load();
    report.end = Footprint::now();
    return report;
}

void SoakRun::pump (int milliseconds)
{
    // This runs the message loop on the calling thread, so it must be called from the message
    // thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void SoakRun::find (const juce::String& what)
{
    const std::lock_guard<std::mutex> lock (findingsLock);
    // The lock is needed because the audio and message threads both report. The list is capped at
    // 100, so a fault that recurs every block cannot grow it without limit.
    if (report.findings.size() < 100)
        report.findings.add (what);
}

//==============================================================================
void SoakRun::audioLoop()
{
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    // Each pass plays one block per instance and then sleeps 0.5 ms. The pace is not tied to real
    // time.
    while (running)
    {
        for (auto& instance : instances)
            playBlock (*instance, buffer, midi);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
}

void SoakRun::playBlock (SoakInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The lock is held through processing, so changeRate cannot re-prepare the processor
    // mid-block.
    const std::lock_guard<std::mutex> lock (instance.audioLock);
    auto& rng = instance.audioRandom;
    const int n = blockSize (rng);
    fillInput (buffer, n, rng);
    midi.clear();
    // A value of -1 means no controller is sent. While learnController sets one, each block
    // carries that controller on channel 1, with a random value at a random sample.
    if (const int controller = instance.controllerToSend.load(); controller >= 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, between (rng, 0, 127)), between (rng, 0, n - 1));

    // A view of the first n frames over the shared buffer's memory.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
    instance.processor->processBlock (view, midi);
    // Each channel is checked on its own, so a block that fails on both channels is reported
    // twice.
    for (int ch = 0; ch < 2; ++ch)
        if (! hw::areSamplesFinite (view.getReadPointer (ch), n) || view.getMagnitude (ch, 0, n) > outputBound)
            find ("output not finite or beyond +24 dBFS in a block of " + juce::String (n) + " at "
                  + juce::String (instance.rate) + " Hz");
    ++blocks;
    frames += n;
}

//==============================================================================
void SoakRun::act (SoakInstance& instance)
{
    // The odds are: automation 40%, program 6%, A/B 10%, undo 12%, state 10%, learn 8% and rate
    // 6%. The remaining 8% cycles the editor, or does nothing when editors are off.
    const int dice = between (random, 0, 99);
    if (dice < 40)
        automate (instance);
    else if (dice < 46)
        changeProgram (instance);
    else if (dice < 56)
        compare (instance);
    else if (dice < 68)
        undoOrRedo (instance);
    else if (dice < 78)
        stateAcrossThreads (instance);
    else if (dice < 86)
        learnController (instance);
    else if (dice < 92)
        changeRate (instance);
    else if (options.editors)
        cycleEditor (instance);
}

// A host's automation: one gesture moving a parameter a few steps.
void SoakRun::automate (SoakInstance& instance)
{
    const auto& parameters = instance.processor->getParameters();
    auto* parameter = parameters[between (random, 0, parameters.size() - 1)];
    parameter->beginChangeGesture();
    for (int step = between (random, 1, 8); step > 0; --step)
        parameter->setValueNotifyingHost (uniform (random, 0.0f, 1.0f));
    parameter->endChangeGesture();
    ++report.actions["automation"];
}

void SoakRun::changeProgram (SoakInstance& instance)
{
    auto& processor = *instance.processor;
    processor.setCurrentProgram (between (random, 0, processor.getNumPrograms() - 1));
    ++report.actions["program change"];
}

void SoakRun::compare (SoakInstance& instance)
{
    auto& processor = *instance.processor;
    // One time in four, A is copied to B; otherwise slot A or B is selected with equal odds.
    if (between (random, 0, 3) == 0)
        processor.copyAToB();
    else
        processor.selectCompareSlot (between (random, 0, 1) == 0 ? hw::Processor::Slot::a : hw::Processor::Slot::b);
    ++report.actions["A/B"];
}

void SoakRun::undoOrRedo (SoakInstance& instance)
{
    auto& undo = instance.processor->undoHistory();
    for (int step = between (random, 1, 4); step > 0; --step)
        between (random, 0, 2) == 0 ? undo.redo() : undo.undo();
    ++report.actions["undo and redo"];
}

// The host saves the state on a thread of its own while the message thread
// restores an earlier one; what was restored must read back as it was saved.
void SoakRun::stateAcrossThreads (SoakInstance& instance)
{
    auto& processor = *instance.processor;
    juce::MemoryBlock saved;
    // The state and plain values are taken before the threads start, as the reference for the
    // check afterwards.
    processor.getStateInformation (saved);
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (plainValue (*parameter));

    // The saver captures the processor by reference. It is joined before the function returns, so
    // the reference stays valid.
    std::thread saver ([&processor]
    {
        for (int i = 0; i < 20; ++i)
        {
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
        }
    });
    for (int i = 0; i < 5; ++i)
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    saver.join();

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (std::abs (plainValue (*parameters[i]) - values[static_cast<size_t> (i)]) > 1.0e-4f)
            find ("a state restored on the message thread lost " + parameters[i]->getName (32));
    ++report.actions["state saved and restored"];
}

// Arms a parameter, then a controller arrives on the audio thread for a
// while: first it is learned, then it moves the parameter.
void SoakRun::learnController (SoakInstance& instance)
{
    auto& learn = instance.processor->midiLearn();
    const auto& params = instance.processor->unitSpec().params;
    // One time in four, every mapping is cleared first so learning starts from none.
    if (between (random, 0, 3) == 0)
        learn.clearAllMappings();
    learn.armFor (params[static_cast<size_t> (between (random, 0, static_cast<int> (params.size()) - 1))].id);
    instance.controllerToSend = between (random, 0, 119);
    // The 60 ms pause lets the audio thread deliver several blocks while the parameter is armed.
    pump (60);
    instance.controllerToSend = -1;
    ++report.actions["MIDI learn and controllers"];
}

void SoakRun::changeRate (SoakInstance& instance)
{
    // Holding the audio lock keeps any block from running while the processor is re-prepared.
    const std::lock_guard<std::mutex> lock (instance.audioLock);
    instance.rate = rates[between (random, 0, 4)];
    instance.processor->prepareToPlay (instance.rate, maxBlock);
    ++report.actions["rate change"];
}

// The window open for a moment, then closed: afterwards the threads it
// started are gone and the memory it took is given back.
void SoakRun::cycleEditor (SoakInstance& instance)
{
    {
        // The editor is destroyed at the end of this scope, which closes the window before the
        // pump that follows.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.processor->createEditorIfNeeded());
        if (editor == nullptr)
        {
            find ("no editor was made");
            return;
        }
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (between (random, 100, 400));
    }
    // This pause gives deferred cleanup time to run before the footprint is taken.
    pump (100);
    ++report.actions["editor opened and closed"];
    // The first cycle only records the baseline and the starting worst case. Every later cycle is
    // checked against it.
    if (++editorCycles == 1)
    {
        report.firstClose = report.worstClose = Footprint::now();
        return;
    }
    checkBaseline();
}

// The first close sets the baseline: the first window loads the typefaces
// and images that every later one shares.
void SoakRun::checkBaseline()
{
    const auto now = Footprint::now();
    const auto& first = report.firstClose;
    // The worst case is updated before any check, so it includes this close even when nothing is
    // found.
    report.worstClose = report.worstClose.atLeast (now);
    const auto after = "after editor close " + juce::String (editorCycles) + " the process ";
    // The thread count gets no tolerance: any thread beyond the first close's count is a finding.
    if (now.threads > first.threads)
        find (after + "has " + juce::String (now.threads) + " threads, " + juce::String (first.threads) + " after the first");
    if (! options.checkMemory)
        return;
    // For example, after a first close at 180 MB, a later close above 204 MB is reported.
    if (now.residentMegabytes > first.residentMegabytes + residentToleranceMb)
        find (after + "holds " + juce::String (now.residentMegabytes, 1) + " MB, "
              + juce::String (first.residentMegabytes, 1) + " MB after the first");
    // For example, after 12 MB of heap at the first close, more than 16 MB later is reported.
    if (now.heapMegabytes > first.heapMegabytes + heapToleranceMb)
        find (after + "has " + juce::String (now.heapMegabytes, 1) + " MB of heap in use, "
              + juce::String (first.heapMegabytes, 1) + " MB after the first");
}

} // namespace quillmoor::soak
