#include "UpdateConnection.h"

#include "UpdateFiles.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <sys/stat.h>
#else
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace quillmoor::update
{

namespace
{
constexpr int connectTimeoutMs = 20000;
constexpr int replyChunkBytes = 16384;
constexpr int downloadChunkBytes = 65536;

constexpr const char* cancelledText = "cancelled";
constexpr const char* noAnswerText = "no answer from the update server";
constexpr const char* writeFailedText = "could not write the download (is the disk full?)";
constexpr const char* slowReplyText = "the update server was too slow";
constexpr const char* hashMismatchText = "the download does not match the signed update information";

/** Why a connected stream is no use, or empty when it answered 200. */
juce::String connectedError (juce::WebInputStream& source, int status, bool cancelled)
{
    if (cancelled)
        return cancelledText;

    // A short reply can arrive, and fail, entirely while connecting. Once the
    // server has answered with a status, a broken transfer is a reading error
    // for get() and download() to report, as it is for a long reply.
    if (source.isError() && status == 0)
        return noAnswerText;

    return status == 200 ? juce::String() : "the update server answered " + juce::String (status);
}

juce::String stoppedPartWay (juce::int64 total, juce::int64 expectedSize)
{
    return "the download stopped part way (" + juce::String (total) + " of " + juce::String (expectedSize) + " bytes)";
}

juce::String tooSlow (juce::int64 total, juce::int64 expectedSize)
{
    return "the download was too slow: only " + juce::String (total) + " of " + juce::String (expectedSize)
         + " bytes arrived in time";
}

/** A new file that nothing else had the name of (not even a link), written unbuffered and hashed
    as it is written. The chunks handed to it are large, so a buffer would only add a copy. */
class DownloadFile final : public juce::OutputStream
{
public:
    explicit DownloadFile (const juce::File& file)
    {
       #if JUCE_WINDOWS
        handle = ::_wopen (file.getFullPathName().toWideCharPointer(),
                           _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
       #else
        handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
       #endif
    }

    ~DownloadFile() override { close(); }

    bool openedOk() const noexcept { return handle >= 0; }

    /** Closes the file; false when it was not open or the system reported a failed write. */
    bool close()
    {
        if (handle < 0)
            return false;

       #if JUCE_WINDOWS
        const bool closed = ::_close (handle) == 0;
       #else
        const bool closed = ::close (handle) == 0;
       #endif
        handle = -1;
        return closed;
    }

    /** The SHA-256 of everything written. */
    juce::String hashHex() const { return hash.toHex(); }

    bool write (const void* data, size_t size) override
    {
        for (auto* bytes = static_cast<const char*> (data); size > 0;)
        {
           #if JUCE_WINDOWS
            const auto written = ::_write (handle, bytes, static_cast<unsigned int> (juce::jmin (size, (size_t) 1 << 30)));
           #else
            const auto written = ::write (handle, bytes, size);
           #endif

            if (written <= 0)
                return false;

            hash.add (bytes, static_cast<size_t> (written));
            position += written;
            bytes += written;
            size -= static_cast<size_t> (written);
        }

        return true;
    }

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

private:
    int handle = -1;
    juce::int64 position = 0;
    Sha256 hash;
};
} // namespace

/** Runs a function on its own thread once a wall-clock limit has passed, unless it is destroyed first. */
class Connection::Deadline
{
public:
    Deadline (juce::int64 limitMs, std::function<void()> expire)
        : thread ([this, limitMs, expire = std::move (expire)]
          {
              std::unique_lock<std::mutex> hold (mutex);

              if (ended.wait_for (hold, std::chrono::milliseconds (limitMs), [this] { return finished; }))
                  return;

              hold.unlock();
              expire();
          })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            finished = true;
        }

        ended.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread thread;     // last, so that it starts once the members it waits on exist

    JUCE_DECLARE_NON_COPYABLE (Deadline)
};

Connection::Connection() : Connection (TimeLimits {}) {}

Connection::Connection (TimeLimits timeLimits) : limits (timeLimits) {}

Connection::~Connection() = default;

bool Connection::open (const juce::String& address, const juce::String& extraHeaders, Got& got)
{
    if (cancelled)
    {
        got.error = cancelledText;
        return false;
    }

    auto& source = startStream (address, extraHeaders);

    if (source.connect (nullptr))
    {
        got.status = source.getStatusCode();
        got.error = connectedError (source, got.status, cancelled);
    }
    else
    {
        got.status = 0;
        got.error = cancelled ? cancelledText : noAnswerText;
    }

    if (got.error.isEmpty())
        return true;

    dropStream();
    return false;
}

Connection::Got Connection::get (const juce::String& address, size_t limit)
{
    Got got;
    timedOut = false;
    const Deadline deadline (limits.replyMs, [this] { timedOut = true; stopStream(); });

    if (open (address, "Cache-Control: no-cache\r\n", got))
    {
        auto& source = *stream;
        juce::HeapBlock<char> chunk (replyChunkBytes);

        while (! stopped())
        {
            const auto count = source.read (chunk, replyChunkBytes);

            if (count <= 0)
                break;

            got.body.append (chunk, static_cast<size_t> (count));

            if (got.body.getSize() > limit)
            {
                got.error = "the reply was too large";
                break;
            }
        }

        // A reply cut off by the network would otherwise pass for a complete one.
        if (got.error.isEmpty() && ! stopped() && source.isError())
            got.error = "the connection broke off";

        dropStream();
    }

    if (cancelled)
        got.error = cancelledText;
    else if (timedOut)
        got.error = slowReplyText;

    return got;
}

Connection::Got Connection::download (const juce::String& address, const juce::File& target,
                                      juce::int64 expectedSize, const juce::String& expectedSha256, Progress progress)
{
    Got got;
    timedOut = false;
    const Deadline deadline (downloadLimitMs (expectedSize), [this] { timedOut = true; stopStream(); });

    if (! open (address, {}, got))
    {
        if (timedOut && ! cancelled)
            got.error = tooSlow (0, expectedSize);

        return got;
    }

    // An old file is removed first; whatever takes its name after that
    // (a link above all) makes the exclusive open fail rather than be written through.
    std::unique_ptr<DownloadFile> out;

    if (target.deleteFile())
        out = std::make_unique<DownloadFile> (target);

    if (out == nullptr || ! out->openedOk())
    {
        dropStream();
        got.error = "could not write to " + target.getParentDirectory().getFullPathName();
        return got;
    }

    const auto total = receive (*stream, *out, expectedSize, progress, got);
    dropStream();

    // The size on disk is what proves the write.
    const bool onDisk = out->close() && target.getSize() == total;

    if (! onDisk && got.error.isEmpty())
        got.error = writeFailedText;

    if (cancelled)
        got.error = cancelledText;
    else if (timedOut)
        got.error = tooSlow (total, expectedSize);
    else if (total != expectedSize && got.error.isEmpty())
        got.error = stoppedPartWay (total, expectedSize);

    // The hash is of the bytes as they arrived, taken without reading the file
    // back; what may happen to the file later is for the check before opening.
    got.hashMismatch = got.error.isEmpty() && out->hashHex() != expectedSha256;

    if (got.hashMismatch)
        got.error = hashMismatchText;

    if (! got.succeeded())
        target.deleteFile();

    return got;
}

void Connection::cancel()
{
    cancelled = true;
    stopStream();
}

juce::int64 Connection::downloadLimitMs (juce::int64 expectedSize) const noexcept
{
    return limits.downloadBaseMs + expectedSize * 1000 / juce::jmax ((juce::int64) 1, limits.downloadBytesPerSecond);
}

juce::WebInputStream& Connection::startStream (const juce::String& address, const juce::String& extraHeaders)
{
    const juce::ScopedLock sl (lock);

    stream = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
    stream->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);

    if (extraHeaders.isNotEmpty())
        stream->withExtraHeaders (extraHeaders);

    // A cancel() or deadline that came before the stream existed had nothing to stop.
    if (stopped())
        stream->cancel();

    return *stream;
}

void Connection::dropStream()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

void Connection::stopStream()
{
    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

juce::int64 Connection::receive (juce::WebInputStream& source, juce::OutputStream& out,
                                 juce::int64 expectedSize, const Progress& progress, Got& got)
{
    juce::HeapBlock<char> chunk (downloadChunkBytes);
    juce::int64 total = 0;

    while (! stopped())
    {
        const auto count = source.read (chunk, downloadChunkBytes);

        if (count <= 0)
            break;

        total += count;

        if (total > expectedSize)
        {
            got.error = "the download is larger than the update list says";
            break;
        }

        if (! out.write (chunk, static_cast<size_t> (count)))
        {
            got.error = writeFailedText;
            break;
        }

        if (progress != nullptr && ! progress (total))
            cancelled = true;
    }

    return total;
}

} // namespace quillmoor::update
