#pragma once

// An HTTP server of the tests' own on 127.0.0.1, answering every request with
// one prepared reply (stalled, trickled or cut short when asked), and the
// replies the update tests send with it.

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sys/socket.h>

#include <limits>
#include <map>

namespace quillmoor::test
{
/** How long the server waits for anything, in milliseconds: every test ends within it. */
inline constexpr int serverWaitMs = 10000;

/** An HTTP server on 127.0.0.1 that answers each request with the reply for its path, from its own thread. */
class LoopbackServer : private juce::Thread
{
public:
    /** What the server sends back. */
    struct Reply
    {
        juce::String head;          ///< status line and headers
        juce::MemoryBlock body;
        size_t stallAfter = std::numeric_limits<size_t>::max();    ///< body bytes sent before waiting for release()
        bool stallBeforeReply = false;                              ///< waits for release() without answering
        int trickleBytesPerSecond = 0;                              ///< when above 0, the body's pace
    };

    explicit LoopbackServer (Reply replyToSend) : LoopbackServer (std::map<juce::String, Reply> { { {}, std::move (replyToSend) } }) {}

    /** A server with a reply for each path; the reply for the empty path answers every other request. */
    explicit LoopbackServer (std::map<juce::String, Reply> repliesByPath)
        : juce::Thread ("loopback server"), replies (std::move (repliesByPath))
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        release();
        stopThread (serverWaitMs);
        listener.close();
    }

    /** An address on this server. */
    juce::String url (const char* path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

    /** Waits until a request has been read; false after the time-out. */
    bool waitForRequest() { return requestRead.wait (serverWaitMs); }

    /** Ends a stall: the server closes the connection. */
    void release() { released.signal(); }

    /** The requests read so far, head only. */
    juce::StringArray requests() const
    {
        const juce::ScopedLock sl (lock);
        return seen;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
            if (listener.waitUntilReady (true, 50) == 1)
                if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
                    serve (*client);
    }

    void serve (juce::StreamingSocket& client)
    {
        const auto head = readHead (client);
        {
            const juce::ScopedLock sl (lock);
            seen.add (head);
        }
        requestRead.signal();

        const auto path = head.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        const auto found = replies.find (path);
        const auto& reply = found != replies.end() ? found->second : replies.at ({});

        if (! reply.stallBeforeReply)
            sendReply (client, reply);

        if (reply.stallBeforeReply || reply.stallAfter < reply.body.getSize())
            released.wait (serverWaitMs);
    }

    static juce::String readHead (juce::StreamingSocket& client)
    {
        juce::MemoryBlock head;
        char c = 0;

        while (! head.toString().endsWith ("\r\n\r\n") && client.waitUntilReady (true, serverWaitMs) == 1)
        {
            if (client.read (&c, 1, true) != 1)
                break;

            head.append (&c, 1);
        }

        return head.toString();
    }

    void sendReply (juce::StreamingSocket& client, const Reply& reply)
    {
        const auto head = reply.head + "\r\nConnection: close\r\n\r\n";
        const auto bodyBytes = std::min (reply.stallAfter, reply.body.getSize());
        const auto* body = static_cast<const char*> (reply.body.getData());
        sendAll (client, head.toRawUTF8(), head.getNumBytesAsUTF8());

        if (reply.trickleBytesPerSecond <= 0)
        {
            sendAll (client, body, bodyBytes);
            return;
        }

        // A tenth of a second's bytes at a time, until the body is sent, the
        // client hangs up or the server is released.
        const auto piece = static_cast<size_t> (std::max (1, reply.trickleBytesPerSecond / 10));

        for (size_t sent = 0; sent < bodyBytes && ! released.wait (100); sent += piece)
            if (! sendAll (client, body + sent, std::min (piece, bodyBytes - sent)))
                return;
    }

    // Sent without SIGPIPE: a client that hangs up part way is no reason to stop the tests.
    static bool sendAll (juce::StreamingSocket& client, const char* bytes, size_t size)
    {
        while (size > 0 && client.waitUntilReady (false, serverWaitMs) == 1)
        {
            const auto sent = ::send (client.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);

            if (sent <= 0)
                return false;

            bytes += sent;
            size -= static_cast<size_t> (sent);
        }

        return size == 0;
    }

    const std::map<juce::String, Reply> replies;
    juce::StreamingSocket listener;
    juce::WaitableEvent requestRead, released;
    juce::CriticalSection lock;
    juce::StringArray seen;
};

inline juce::MemoryBlock someBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    juce::Random random (42);

    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char> (random.nextInt (256));

    return bytes;
}

/** 200 with the body, announcing its length (or another one). */
inline LoopbackServer::Reply answer (juce::MemoryBlock body, juce::int64 announcedLength = -1)
{
    LoopbackServer::Reply reply;
    const auto length = announcedLength >= 0 ? announcedLength : static_cast<juce::int64> (body.getSize());
    reply.head = "HTTP/1.1 200 OK\r\nContent-Length: " + juce::String (length);
    reply.body = std::move (body);
    return reply;
}

/** 200 with the body, sent at the given pace. */
inline LoopbackServer::Reply trickle (juce::MemoryBlock body, int bytesPerSecond)
{
    auto reply = answer (std::move (body));
    reply.trickleBytesPerSecond = bytesPerSecond;
    return reply;
}

/** The SHA-256 a manifest would announce for the bytes. */
inline juce::String hashOf (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes).toHexString();
}

/** A reply with the status line and a five-byte body. */
inline LoopbackServer::Reply answerStatus (const juce::String& statusLine, const juce::String& headers = {})
{
    LoopbackServer::Reply reply;
    reply.head = "HTTP/1.1 " + statusLine + "\r\nContent-Length: 5" + headers;
    reply.body = juce::MemoryBlock ("nope\n", 5);
    return reply;
}

} // namespace quillmoor::test
