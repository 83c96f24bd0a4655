#pragma once

// The update checker's worker: one thread that runs one check, download or
// verification and ends. Its connection and exit request are how the message
// thread stops it.

#include "UpdateChecker.h"

namespace quillmoor::update
{

/** A thread named "Quillmoor updater" that calls its body once with itself. */
class UpdateChecker::Job : public juce::Thread
{
public:
    /** A job for the checker's generation; owner is the checker's weak reference, made on the message thread. */
    Job (Body bodyToRun, unsigned int jobGeneration, juce::WeakReference<UpdateChecker> checker)
        : juce::Thread ("Quillmoor updater"), body (std::move (bodyToRun)), generation (jobGeneration),
          owner (std::move (checker))
    {
    }

    /** Always waited for before it is deleted. */
    ~Job() override { waitForThreadToExit (-1); }

    /** True once the message thread asked the job to stop, or its transfer was cancelled. */
    bool stopped() const { return threadShouldExit() || connection.isCancelled(); }

    const Body body;
    const unsigned int generation;
    const juce::WeakReference<UpdateChecker> owner;
    Connection connection;
    std::atomic<juce::int64> receivedSoFar { 0 };   ///< the newest byte count of a download
    std::atomic<bool> progressQueued { false };     ///< a progress report waits on the message thread

private:
    void run() override { body (*this); }
};

} // namespace quillmoor::update
