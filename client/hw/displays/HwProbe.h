#pragma once

// Background probes that measure what a unit does to test signals: a static
// transfer curve, a frequency response and a processed sine. Each measurement
// builds a private port from the unit's description, so the live audio is
// never touched and the curves show the unit's real DSP.

#include "HwUnitSpec.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

/** Two periods of a test sine before and after the unit, and its harmonics. */
struct SineCapture
{
    double sampleRate = 0.0;
    double frequency = 0.0;          ///< test frequency, Hz
    float amplitude = 0.0f;          ///< the test sine's peak
    std::vector<float> input;        ///< two periods of the test sine
    std::vector<float> output;       ///< the same two periods after the unit
    float harmonicsDb[10] {};        ///< harmonics 1..10 relative to the fundamental; -140 when absent
    float fundamentalDb = -140.0f;   ///< the fundamental's amplitude, dBFS
    float thdPercent = 0.0f;         ///< distortion of harmonics 2..10, percent
};

/** A measured curve: (x, y) points, rising in x. */
using ProbeCurve = std::vector<std::pair<float, float>>;

/** A worker thread that measures one request at a time; a new request replaces and aborts the old. */
template <typename Result>
class BasicProbeWorker : public juce::Thread
{
public:
    /** The thread only starts at the first request. The unit description must outlive the probe. */
    BasicProbeWorker (const juce::String& probeName, const UnitSpec& unitSpec)
        : juce::Thread (probeName), spec (&unitSpec) {}

    /** The thread must be stopped by then: each concrete probe stops it in its own destructor,
        because a request picked up after that destructor ran would call a compute that is gone. */
    ~BasicProbeWorker() override { jassert (! isThreadRunning()); }

    /** Message thread: asks for a measurement of these normalised values; a rate of 0 or less means 48 kHz. */
    void request (std::vector<float> values, double sampleRate, bool reference)
    {
        {
            const juce::ScopedLock sl (lock);
            requestValues = std::move (values);
            requestRate = sampleRate > 0.0 ? sampleRate : 48000.0;
            requestReference = reference;
            pending = true;
        }
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);
        notify();
    }

    /** Message thread: moves a finished result into out; false when none is waiting. */
    bool take (Result& out)
    {
        const juce::ScopedLock sl (lock);
        if (! ready)
            return false;
        out = std::move (result);
        result = Result();
        ready = false;
        return true;
    }

    /** A request waits to be picked up. */
    bool isPending() const
    {
        const juce::ScopedLock sl (lock);
        return pending;
    }

    /** A measurement is running. */
    bool isBusy() const
    {
        const juce::ScopedLock sl (lock);
        return busy;
    }

    /** The worker loop: picks up the newest request, measures without the lock, publishes unless superseded. */
    void run() override
    {
        while (! threadShouldExit())
        {
            std::vector<float> values;
            double rate = 48000.0;
            bool reference = false;
            bool picked = false;
            {
                const juce::ScopedLock sl (lock);
                if (pending)
                {
                    values = requestValues;
                    rate = requestRate;
                    reference = requestReference;
                    pending = false;
                    busy = true;
                    picked = true;
                }
            }
            if (! picked)
            {
                wait (500);
                continue;
            }

            auto measured = compute (values, rate, reference, [this] { return stopRequested(); });

            const juce::ScopedLock sl (lock);
            if (! pending && ! threadShouldExit())
            {
                result = std::move (measured);
                ready = true;
            }
            busy = false;
        }
    }

protected:
    /** Measures one request; returns an empty result as soon as shouldStop says so. */
    virtual Result compute (const std::vector<float>& values, double sampleRate, bool reference,
                            const std::function<bool()>& shouldStop) = 0;

    /** The unit description the ports are made from (not owned). */
    const UnitSpec* spec;

private:
    bool stopRequested() const
    {
        const juce::ScopedLock sl (lock);
        return threadShouldExit() || pending;
    }

    juce::CriticalSection lock;
    std::vector<float> requestValues;
    double requestRate = 48000.0;
    bool requestReference = false;
    bool pending = false;
    bool ready = false;
    bool busy = false;
    Result result {};
};

/** Measures the static transfer curve: 21 levels of a 1 kHz sine, -60 to 0 dB RMS. */
class TransferProbe : public BasicProbeWorker<ProbeCurve>
{
public:
    explicit TransferProbe (const UnitSpec& unitSpec);
    ~TransferProbe() override;

protected:
    ProbeCurve compute (const std::vector<float>& values, double sampleRate, bool reference,
                        const std::function<bool()>& shouldStop) override;
};

/** Measures the frequency response from an impulse: 241 points from 20 Hz to 20 kHz. */
class ResponseProbe : public BasicProbeWorker<ProbeCurve>
{
public:
    explicit ResponseProbe (const UnitSpec& unitSpec);
    ~ResponseProbe() override;

    /** Silence fed before the impulse so that parameter ramps settle, in seconds. */
    std::atomic<double> preRollSeconds { 0.3 };

protected:
    ProbeCurve compute (const std::vector<float>& values, double sampleRate, bool reference,
                        const std::function<bool()>& shouldStop) override;
};

/** Captures a sine of about 1 kHz through the unit, with its harmonics. */
class SineProbe : public BasicProbeWorker<SineCapture>
{
public:
    explicit SineProbe (const UnitSpec& unitSpec);
    ~SineProbe() override;

    /** Samples per period of the test sine at a rate: the rate / 1000 rounded, at least 8. */
    static int periodAt (double sampleRate) noexcept;

protected:
    SineCapture compute (const std::vector<float>& values, double sampleRate, bool reference,
                         const std::function<bool()>& shouldStop) override;
};

} // namespace quillmoor::hw
