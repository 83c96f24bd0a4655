#pragma once

// The update checker's HTTP client: one transfer at a time, with a size cap on
// replies held in memory, a wall-clock limit on every transfer, downloads
// streamed to a new file, hashed as they arrive and kept only when they match
// the size and SHA-256 that the signed manifest announced, and cancellation
// from another thread.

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
        bool hashMismatch = false;  ///< download() only: every byte arrived, but not the signed ones

        /** True when the transfer finished without an error. */
        bool succeeded() const noexcept { return error.isEmpty(); }
    };

    /** How long transfers may take, from the start of the request to the last byte. A server that
        trickles bytes slowly enough to keep the connection open is stopped at this limit. */
    struct TimeLimits
    {
        int replyMs = 60000;                            ///< a whole get(): the manifest fetch
        int downloadBaseMs = 60000;                     ///< a download's allowance besides its bytes
        juce::int64 downloadBytesPerSecond = 32768;     ///< the slowest average rate a download may have
    };

    /** Told the bytes received so far during a download; answers false to stop it. */
    using Progress = std::function<bool (juce::int64 bytesSoFar)>;

    /** A connection with the plug-in's time limits. */
    Connection();

    /** A connection with other time limits. */
    explicit Connection (TimeLimits limits);
    ~Connection();

    /** Connects with a GET request (no redirects followed); true when the server answered 200.
        Otherwise got tells why, and no stream is kept. */
    bool open (const juce::String& address, const juce::String& extraHeaders, Got& got);

    /** Fetches a reply of at most limit bytes into memory, bypassing caches. */
    Got get (const juce::String& address, size_t limit);

    /** Streams a download into a new target file, opened without following links, and checks that
        exactly expectedSize bytes arrived with the SHA-256 expectedSha256 (lower-case hex). The file
        is kept only then: on any failure it is deleted before this returns. */
    Got download (const juce::String& address, const juce::File& target, juce::int64 expectedSize,
                  const juce::String& expectedSha256, Progress progress);

    /** Stops the running and every later transfer with "cancelled". Safe from any thread. */
    void cancel();

    /** True once cancel() was called or a download's progress callback answered false. */
    bool isCancelled() const noexcept { return cancelled.load(); }

    /** The wall-clock limit of a download of this many bytes, in milliseconds. */
    juce::int64 downloadLimitMs (juce::int64 expectedSize) const noexcept;

private:
    class Deadline;

    juce::WebInputStream& startStream (const juce::String& address, const juce::String& extraHeaders);
    void dropStream();
    void stopStream();
    bool stopped() const noexcept { return cancelled.load() || timedOut.load(); }
    juce::int64 receive (juce::WebInputStream& source, juce::OutputStream& out,
                         juce::int64 expectedSize, const Progress& progress, Got& got);

    const TimeLimits limits;

    // Guards the stream pointer: this thread creates, replaces and deletes the
    // stream only under it, and cancel() and the deadline call into the stream
    // only under it. Connecting and reading happen outside it so that
    // neither is ever blocked.
    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };
    std::atomic<bool> timedOut { false };   // the running transfer passed its limit

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

} // namespace quillmoor::update
