#include "UpdateConnection.h"

namespace quillmoor::update
{

namespace
{
constexpr int connectTimeoutMs = 20000;
constexpr int replyChunkBytes = 16384;
constexpr int downloadChunkBytes = 65536;
constexpr int fileBufferBytes = 16384;

constexpr const char* cancelledText = "cancelled";
constexpr const char* noAnswerText = "no answer from the update server (are you online?)";
constexpr const char* writeFailedText = "could not write the download (is the disk full?)";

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
} // namespace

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

    if (! open (address, "Cache-Control: no-cache\r\n", got))
        return got;

    auto& source = *stream;
    juce::HeapBlock<char> chunk (replyChunkBytes);

    while (! cancelled)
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
    if (got.error.isEmpty() && ! cancelled && source.isError())
        got.error = "the connection broke off";

    dropStream();

    if (cancelled)
        got.error = cancelledText;

    return got;
}

Connection::Got Connection::download (const juce::String& address, const juce::File& target,
                                      juce::int64 expectedSize, Progress progress)
{
    Got got;

    if (! open (address, {}, got))
        return got;

    // An old file that cannot be removed would be appended to, not replaced.
    std::unique_ptr<juce::FileOutputStream> out;

    if (target.deleteFile())
        out = std::make_unique<juce::FileOutputStream> (target, fileBufferBytes);

    if (out == nullptr || ! out->openedOk())
    {
        dropStream();
        got.error = "could not write to " + target.getParentDirectory().getFullPathName();
        return got;
    }

    const auto total = receive (*stream, *out, expectedSize, progress, got);

    // The file stream does not report bytes it fails to write on its final
    // flush, so the size on disk is what proves the write.
    out->flush();

    if (got.error.isEmpty() && ! cancelled && (out->getStatus().failed() || target.getSize() != total))
        got.error = writeFailedText;

    dropStream();

    if (cancelled)
        got.error = cancelledText;
    else if (total != expectedSize && got.error.isEmpty())
        got.error = stoppedPartWay (total, expectedSize);

    return got;
}

void Connection::cancel()
{
    cancelled = true;

    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

juce::WebInputStream& Connection::startStream (const juce::String& address, const juce::String& extraHeaders)
{
    const juce::ScopedLock sl (lock);

    stream = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
    stream->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);

    if (extraHeaders.isNotEmpty())
        stream->withExtraHeaders (extraHeaders);

    // A cancel() that came before the stream existed had nothing to stop.
    if (cancelled)
        stream->cancel();

    return *stream;
}

void Connection::dropStream()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

juce::int64 Connection::receive (juce::WebInputStream& source, juce::OutputStream& out,
                                 juce::int64 expectedSize, const Progress& progress, Got& got)
{
    juce::HeapBlock<char> chunk (downloadChunkBytes);
    juce::int64 total = 0;

    while (! cancelled)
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
