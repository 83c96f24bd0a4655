// What many instances and many windows cost: the resident memory and threads
// that 1, 16 and 64 prepared instances of the product add, and what 200
// editor open/close cycles leave behind compared with the first ten.

#include "DesktopAtoms.h"
#include "HwCorvaneCompUnit.h"
#include "HwEditor.h"
#include "QuillProcessStats.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace quillmoor;

std::unique_ptr<hw::Processor> preparedInstance()
{
    auto processor = std::make_unique<hw::Processor> (hw::withEditor (hwcorvanecomp::makeUnit()));
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    return processor;
}

// Instances made, prepared and run for one block, as a session of tracks holds them.
void BM_Instances (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    preparedInstance();   // once first, so that what all instances share is not counted
    const auto count = static_cast<size_t> (state.range (0));
    double megabytes = 0.0;
    int threads = 0;
    for (auto _ : state)
    {
        const double memoryBefore = residentMegabytes();
        const int threadsBefore = threadCount();
        std::vector<std::unique_ptr<hw::Processor>> instances;
        for (size_t i = 0; i < count; ++i)
            instances.push_back (preparedInstance());
        megabytes = residentMegabytes() - memoryBefore;
        threads = threadCount() - threadsBefore;
    }
    state.counters["added_MB"] = megabytes;
    state.counters["per_instance_MB"] = megabytes / static_cast<double> (count);
    state.counters["threads_added"] = threads;
}
BENCHMARK (BM_Instances)->Arg (1)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond)->Iterations (1);

// One instance's window opened, shown for a few ticks and closed, 200 times:
// what is held after cycle 10 and after cycle 200.
void BM_EditorCycles (benchmark::State& state)
{
    host::provideWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI gui;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        state.SkipWithError ("no display");
        return;
    }
    auto processor = preparedInstance();
    double afterTen = 0.0, afterAll = 0.0, heapAfterTen = 0.0, heapAfterAll = 0.0;
    int threadsAfterTen = 0, threadsAfterAll = 0;
    for (auto _ : state)
        for (int cycle = 1; cycle <= 200; ++cycle)
        {
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
                editor->addToDesktop (0);
                editor->setVisible (true);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (cycle == 10)
            {
                afterTen = residentMegabytes();
                heapAfterTen = heapMegabytes();
                threadsAfterTen = threadCount();
            }
        }
    afterAll = residentMegabytes();
    heapAfterAll = heapMegabytes();
    threadsAfterAll = threadCount();
    state.counters["MB_after_10"] = afterTen;
    state.counters["MB_after_200"] = afterAll;
    state.counters["heap_MB_after_10"] = heapAfterTen;
    state.counters["heap_MB_after_200"] = heapAfterAll;
    state.counters["threads_after_10"] = threadsAfterTen;
    state.counters["threads_after_200"] = threadsAfterAll;
}
BENCHMARK (BM_EditorCycles)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
