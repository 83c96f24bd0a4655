// What the plug-in window costs: the time from createEditor to the first
// frame painted in a real window, the message thread's CPU per second with
// the window showing at zoom 1 and 2 (display area open) while a loop plays
// on an audio thread of its own and while nothing plays, and the memory the
// window adds. Needs a display (xvfb-run -a).

#include "DesktopAtoms.h"
#include "HwCorvaneCompUnit.h"
#include "HwEditor.h"
#include "QuillProcessStats.h"
#include "support/Noise.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace
{
using namespace quillmoor;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int measureMs = 3000;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

/** Two bars of kick, snare noise and a bass line at 174 BPM, repeated. */
std::vector<float> loop()
{
    const auto beat = static_cast<int> (rate * 60.0 / 174.0);
    std::vector<float> x (static_cast<size_t> (8 * beat), 0.0f);
    const auto hiss = testing::noise (beat / 4, 7);
    for (int b = 0; b < 8; ++b)
        for (int n = 0; n < beat; ++n)
        {
            const auto t = static_cast<float> (n) / static_cast<float> (rate);
            auto& s = x[static_cast<size_t> (b * beat + n)];
            if (b % 4 == 0 || b % 4 == 3)
                s += 0.8f * std::exp (-t * 18.0f) * std::sin (2.0f * juce::MathConstants<float>::pi * 55.0f * t);
            if (b % 2 == 1 && n < beat / 4)
                s += 0.5f * std::exp (-t * 30.0f) * hiss[static_cast<size_t> (n)];
            s += 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * (b < 4 ? 41.2f : 49.0f) * t);
        }
    return x;
}

/** Plays the loop through the processor in real time on a thread of its own. */
class Player
{
public:
    explicit Player (hw::Processor& p) : processor (p), thread ([this] { run(); }) {}
    ~Player()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        const auto samples = loop();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        size_t at = 0;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds (static_cast<int> (1.0e6 * blockSize / rate));
        while (running)
        {
            for (int n = 0; n < blockSize; ++n, at = (at + 1) % samples.size())
                buffer.setSample (0, n, samples[at]), buffer.setSample (1, n, samples[at]);
            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    hw::Processor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** JUCE, the product's processor prepared for playing, and its editor once opened. */
struct Window
{
    Window()
    {
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    bool haveDisplay() const { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr; }

    /** Opens the editor at a zoom and paints its first frame now. */
    void open (float zoom)
    {
        editor.reset (dynamic_cast<hw::Editor*> (processor.createEditorIfNeeded()));
        editor->setSize (juce::roundToInt (static_cast<float> (editor->getWidth()) * zoom),
                         juce::roundToInt (static_cast<float> (editor->getHeight()) * zoom));
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->getPeer()->performAnyPendingRepaintsNow();
    }

    void close()
    {
        editor.reset();
        pump (50);
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    const int atoms = (host::provideWindowManagerAtoms(), 0);
    const juce::ScopedJuceInitialiser_GUI gui;
    hw::Processor processor { hw::withEditor (hwcorvanecomp::makeUnit()) };
    std::unique_ptr<hw::Editor> editor;
};

void BM_EditorFirstFrame (benchmark::State& state)
{
    Window w;
    if (! w.haveDisplay())
    {
        state.SkipWithError ("no display");
        return;
    }
    for (auto _ : state)
    {
        w.open (1.0f);
        state.PauseTiming();
        w.close();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorFirstFrame)->Unit (benchmark::kMillisecond)->Iterations (20);

// Percent of one core the message thread uses while the loop is pumped for measureMs.
double messageThreadPercent()
{
    const auto cpu = threadCpuSeconds();
    Window::pump (measureMs);
    return 100.0 * (threadCpuSeconds() - cpu) / (measureMs / 1000.0);
}

// Message-thread CPU over three seconds of a showing window; range(0) is the zoom in percent,
// range(1) whether the loop plays.
void BM_EditorMessageThreadCpu (benchmark::State& state)
{
    Window w;
    if (! w.haveDisplay())
    {
        state.SkipWithError ("no display");
        return;
    }
    // The pumping itself costs something: JUCE's dispatch loop polls every millisecond while it
    // waits with a time limit, which a host's own loop does not. Measured with no window open,
    // it is taken off so that editor_percent is what the window adds.
    const auto harness = messageThreadPercent();
    w.open (static_cast<float> (state.range (0)) / 100.0f);
    std::unique_ptr<Player> player;
    if (state.range (1) != 0)
        player = std::make_unique<Player> (w.processor);
    // Past the display area's first measurements; without audio, also past the displays settling
    // (the window's idle state).
    Window::pump (state.range (1) != 0 ? 1000 : 9000);
    double percent = 0.0;
    for (auto _ : state)
        percent = messageThreadPercent();
    state.counters["cpu_percent"] = percent;
    state.counters["harness_percent"] = harness;
    state.counters["editor_percent"] = percent - harness;
    player.reset();
    w.close();
}
BENCHMARK (BM_EditorMessageThreadCpu)
    ->Args ({ 100, 1 })->Args ({ 200, 1 })->Args ({ 100, 0 })->Args ({ 200, 0 })
    ->Unit (benchmark::kMillisecond)->Iterations (1);

// Resident memory and threads the open window adds after a second of
// showing, at zoom 1; the threads while it shows and after it closed.
void BM_EditorMemory (benchmark::State& state)
{
    Window w;
    if (! w.haveDisplay())
    {
        state.SkipWithError ("no display");
        return;
    }
    w.open (1.0f);   // once first, so that fonts and JUCE's own caches are not counted
    Window::pump (1000);
    w.close();
    double added = 0.0;
    int threadsShowing = 0, threadsAfter = 0;
    const int threadsBefore = threadCount();
    for (auto _ : state)
    {
        const auto before = residentMegabytes();
        w.open (1.0f);
        Window::pump (1000);
        added = residentMegabytes() - before;
        threadsShowing = threadCount() - threadsBefore;
        w.close();
        Window::pump (200);
        threadsAfter = threadCount() - threadsBefore;
    }
    state.counters["added_MB"] = added;
    state.counters["threads_added"] = threadsShowing;
    state.counters["threads_left"] = threadsAfter;
}
BENCHMARK (BM_EditorMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
