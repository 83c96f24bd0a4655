#pragma once

// The update checker's HTTP client: one transfer at a time, with a size cap on
// replies held in memory, downloads streamed to disk and checked against the
// size the signed manifest announced, and cancellation from another thread.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quillmoor::update
{

/** One HTTP transfer at a time, run on the update job's thread and cancellable from any other. */
class Connection
{
public:
    /** What a transfer returns. */
    struct Got
    {
        int status = 0;             ///< the HTTP status; 0 when no connection was made
        juce::String error;         ///< empty on success, else one sentence
        juce::MemoryBlock body;     ///< the reply; filled by get() only

        /** True when the transfer finished without an error. */
        bool succeeded() const noexcept { return error.isEmpty(); }
    };

    /** Told the bytes received so far during a download; answers false to stop it. */
    using Progress = std::function<bool (juce::int64 bytesSoFar)>;

    Connection() = default;
    ~Connection();

    /** Connects with a GET request (no redirects followed); true when the server answered 200.
        Otherwise got tells why, and no stream is kept. */
    bool open (const juce::String& address, const juce::String& extraHeaders, Got& got);

    /** Fetches a reply of at most limit bytes into memory, bypassing caches. */
    Got get (const juce::String& address, size_t limit);

    /** Streams a download to the target file and checks that exactly expectedSize bytes arrived.
        The file is left as it stands on failure; removing it is the caller's task. */
    Got download (const juce::String& address, const juce::File& target, juce::int64 expectedSize, Progress progress);

    /** Stops the running and every later transfer with "cancelled". Safe from any thread. */
    void cancel();

    /** True once cancel() was called or a download's progress callback answered false. */
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    juce::WebInputStream& startStream (const juce::String& address, const juce::String& extraHeaders);
    void dropStream();
    juce::int64 receive (juce::WebInputStream& source, juce::OutputStream& out,
                         juce::int64 expectedSize, const Progress& progress, Got& got);

    // Guards the stream pointer: this thread creates, replaces and deletes the
    // stream only under it, and cancel() calls into the stream only under it.
    // Connecting and reading happen outside it so that cancel() is never blocked.
    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

} // namespace quillmoor::update
