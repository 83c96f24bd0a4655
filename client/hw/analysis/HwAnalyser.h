#pragma once

// The one background thread that measures for a window: every probe hands it
// its newest request, it measures them one at a time on private ports of the
// unit, and the probe's owner collects the result on the message thread.

#include "HwMeasurement.h"

#include <juce_core/juce_core.h>

#include <deque>

namespace quillmoor::hw
{

/** Measures the unit for any number of probes on one thread of its own, started at the first request. */
class Analyser : private juce::Thread
{
public:
    /** A line of requests and results: a new request replaces the waiting one and abandons the running one. */
    class Probe
    {
    public:
        /** Message thread: asks for a measurement; a rate of 0 or less means 48 kHz. */
        void request (MeasureRequest newRequest);

        /** Message thread: moves a finished result into out; false when none is waiting. */
        bool take (MeasureResult& out);

        /** No request waits and none is being measured. */
        bool isIdle() const;

    private:
        friend class Analyser;
        explicit Probe (Analyser& analyser) : owner (analyser) {}

        Analyser& owner;
        MeasureRequest waiting;
        bool hasWaiting = false;
        bool measuring = false;
        bool ready = false;
        MeasureResult result;
    };

    /** The unit description the ports are made from must outlive the analyser. */
    explicit Analyser (const UnitSpec& unit);

    /** Stops the thread; a measurement under way ends within one chunk of its signal. */
    ~Analyser() override;

    /** A new probe, served until the analyser goes. */
    Probe& addProbe();

    /** True once the thread runs (after the first request). */
    bool isRunning() const { return isThreadRunning(); }

private:
    void run() override;
    Probe* nextWaiting();
    void measureFor (Probe& probe, const MeasureRequest& request);

    const UnitSpec& unit;
    juce::CriticalSection lock;   // guards every probe's fields; never held while measuring
    std::deque<Probe> probes;     // a deque, so that probes keep their addresses as more are added
    size_t nextToServe = 0;       // probes are served in turn, so none waits behind a busy one for ever

    JUCE_DECLARE_NON_COPYABLE (Analyser)
};

} // namespace quillmoor::hw
