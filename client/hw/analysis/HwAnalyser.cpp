/*
 * Runs measurements for any number of probes on one background thread. request stores a probe's
 * newest request under the shared lock and wakes the thread; the thread takes waiting probes in
 * turn, measures without the lock, and publishes a result only if no newer request came meanwhile,
 * for take to collect.
 */
#include "HwAnalyser.h"

namespace quillmoor::hw
{

Analyser::Analyser (const UnitSpec& unitSpec) : juce::Thread ("hw analysis"), unit (unitSpec) {}

Analyser::~Analyser()
{
    // Waits with no timeout; a running measurement sees threadShouldExit before its next chunk and
    // returns early.
    stopThread (-1);
}

Analyser::Probe& Analyser::addProbe()
{
    // Locked because nextWaiting walks the deque on the analysis thread.
    const juce::ScopedLock sl (lock);
    return probes.emplace_back (Probe (*this));
}

void Analyser::Probe::request (MeasureRequest newRequest)
{
    if (newRequest.sampleRate <= 0.0)
        newRequest.sampleRate = 48000.0;
    {
        const juce::ScopedLock sl (owner.lock);
        waiting = std::move (newRequest);
        hasWaiting = true;
    }
    if (! owner.isThreadRunning())
        owner.startThread (juce::Thread::Priority::low);
    // Wakes the thread before its 500 ms wait runs out.
    owner.notify();
}

bool Analyser::Probe::take (MeasureResult& out)
{
    const juce::ScopedLock sl (owner.lock);
    if (! ready)
        return false;
    out = std::move (result);
    result = {};
    ready = false;
    return true;
}

bool Analyser::Probe::isIdle() const
{
    const juce::ScopedLock sl (owner.lock);
    return ! hasWaiting && ! measuring;
}

// The probe after the one served last that has a request waiting, or null.
Analyser::Probe* Analyser::nextWaiting()
{
    // Runs with the lock held; an empty deque skips the loop, so the modulo never divides by zero.
    for (size_t i = 0; i < probes.size(); ++i)
    {
        // Three probes, nextToServe 1, probes 0 and 2 waiting: probe 2 is served and the next
        // search starts at 0.
        auto& probe = probes[(nextToServe + i) % probes.size()];
        if (probe.hasWaiting)
        {
            nextToServe = (nextToServe + i + 1) % probes.size();
            return &probe;
        }
    }
    return nullptr;
}

void Analyser::run()
{
    while (! threadShouldExit())
    {
        Probe* probe = nullptr;
        MeasureRequest request;
        {
            const juce::ScopedLock sl (lock);
            probe = nextWaiting();
            if (probe != nullptr)
            {
                request = std::move (probe->waiting);
                probe->hasWaiting = false;
                probe->measuring = true;
            }
        }
        if (probe == nullptr)
            wait (500);
        else
            measureFor (*probe, request);
    }
}

// Measures without the lock; a newer request of the same probe, or the
// thread's end, abandons the measurement and it is not published.
void Analyser::measureFor (Probe& probe, const MeasureRequest& request)
{
    // Polled between chunks, so each check holds the lock only briefly.
    const auto superseded = [this, &probe]
    {
        const juce::ScopedLock sl (lock);
        return threadShouldExit() || probe.hasWaiting;
    };
    auto measured = measure (unit, request, superseded);

    const juce::ScopedLock sl (lock);
    if (! probe.hasWaiting && ! threadShouldExit())
    {
        probe.result = std::move (measured);
        probe.ready = true;
    }
    // Cleared even when the result is dropped; the newer request stays waiting for the next loop.
    probe.measuring = false;
}

} // namespace quillmoor::hw
