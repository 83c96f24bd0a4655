// The update connection against a server on the loopback address: status and
// size rules, the reply cap, downloads checked by size and hash, time limits,
// and cancellation from another thread. Nothing here contacts any other address.

#include "UpdateConnection.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sys/resource.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <thread>

using namespace quillmoor::update;
using namespace quillmoor::test;

namespace
{
constexpr int waitMs = 10000;

/** A hash for downloads that fail before the hash matters. */
const juce::String anyHash = juce::String::repeatedString ("0", 64);

/** Runs a transfer on its own thread while the test thread acts as the one that cancels. */
template <typename Transfer>
class Background
{
public:
    // The lambda copies the transfer and stores its result in got; got is declared before thread,
    // so it is constructed before the thread starts writing to it.
    explicit Background (Transfer transfer) : thread ([this, transfer] { got = transfer(); }) {}

    // Joins a thread that join() has not already joined, since destroying a joinable std::thread
    // calls std::terminate, as happens when an ASSERT returns early before join() is reached.
    ~Background()
    {
        if (thread.joinable())
            thread.join();
    }

    // Call at most once; joining first makes the thread's write to got visible here before it is
    // copied out.
    Connection::Got join()
    {
        thread.join();
        return got;
    }

private:
    Connection::Got got;
    std::thread thread;
};

class UpdateConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loopback server must be reached directly, never through a proxy.
        ::setenv ("no_proxy", "*", 1);
        ::setenv ("NO_PROXY", "*", 1);
        // An ASSERT failure in SetUp ends the test before its body runs, so no test writes into a
        // folder that does not exist.
        ASSERT_TRUE (scratch.createDirectory().wasOk());
    }

    // Removes the scratch folder along with any target, link or leftover file a test made inside
    // it.
    void TearDown() override { scratch.deleteRecursively(); }

    // A random hex suffix keeps parallel or leftover runs from sharing a folder.
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("quillmoor-connection-test-" + juce::String::toHexString (juce::Random().nextInt()));
    // target lies inside scratch, so TearDown removes it; tests check that failed downloads leave
    // nothing at this path.
    const juce::File target = scratch.getChildFile ("k7.tar.gz");
    // One connection per test; loops over several cases build their own so that no state, such as
    // a cancellation, carries from one case to the next.
    Connection connection;
};

// Returns false when the file cannot be read as well as when its bytes differ, so a missing target
// fails the comparison.
bool sameBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock onDisk;
    return file.loadFileAsData (onDisk) && onDisk == bytes;
}
} // namespace

TEST_F (UpdateConnection, GetsAReplyAndAsksCachesToStandAside)
{
    const auto body = someBytes (40000);
    LoopbackServer server (answer (body));

    // The second argument caps the reply body held in memory; 1048576 bytes is far above the 40000
    // sent.
    const auto got = connection.get (server.url ("/updates/manifest.json"), 1048576);

    EXPECT_TRUE (got.succeeded()) << got.error;
    EXPECT_EQ (got.status, 200);
    EXPECT_EQ (got.body, body);
    ASSERT_EQ (server.requests().size(), 1);
    EXPECT_TRUE (server.requests()[0].startsWith ("GET /updates/manifest.json "));
    // The header is matched case-insensitively with a line break on each side, so it must be a
    // whole header line of the request.
    EXPECT_TRUE (server.requests()[0].containsIgnoreCase ("\r\nCache-Control: no-cache\r\n"));
}

TEST_F (UpdateConnection, CapsTheReplyHeldInMemory)
{
    // A reply of exactly 50000 bytes must pass and 50001 must fail, so the cap is inclusive.
    const size_t limit = 50000;

    LoopbackServer atLimit (answer (someBytes (limit)));
    const auto fits = connection.get (atLimit.url ("/m"), limit);
    EXPECT_TRUE (fits.succeeded()) << fits.error;
    EXPECT_EQ (fits.body.getSize(), limit);

    LoopbackServer overLimit (answer (someBytes (limit + 1)));
    const auto tooLarge = connection.get (overLimit.url ("/m"), limit);
    EXPECT_EQ (tooLarge.error, "the reply was too large");
    // The status is still 200, so the size is judged after the status line was accepted.
    EXPECT_EQ (tooLarge.status, 200);
}

TEST_F (UpdateConnection, ReportsServersThatDoNotAnswerWithTheFile)
{
    LoopbackServer missing (answerStatus ("404 Not Found"));
    LoopbackServer moved (answerStatus ("301 Moved Permanently", "\r\nLocation: /elsewhere"));
    // The second argument to answer is larger than the 2000 bytes sent, and the expected outcome
    // is a broken-off connection rather than a short success.
    LoopbackServer brokenOff (answer (someBytes (2000), 5000));

    const auto notFound = connection.get (missing.url ("/m"), 1048576);
    EXPECT_EQ (notFound.status, 404);
    EXPECT_EQ (notFound.error, "the update server answered 404");

    const auto redirected = connection.get (moved.url ("/m"), 1048576);
    EXPECT_EQ (redirected.status, 301);
    EXPECT_EQ (redirected.error, "the update server answered 301");
    // A single recorded request shows that the Location header was not followed to /elsewhere.
    EXPECT_EQ (moved.requests().size(), 1) << "the redirect must not be followed";

    const auto cut = connection.get (brokenOff.url ("/m"), 1048576);
    EXPECT_EQ (cut.error, "the connection broke off");
}

TEST_F (UpdateConnection, ReportsNoAnswerWhenNothingListens)
{
    // Binding port 0 lets the system pick a free port; closing the probe afterwards leaves that
    // port with no listener.
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto address = "http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/m";
    probe.close();

    const auto got = connection.get (address, 1048576);
    // Status 0 marks that no HTTP reply arrived at all.
    EXPECT_EQ (got.status, 0);
    EXPECT_EQ (got.error, "no answer from the update server");

    const auto download = connection.download (address, target, 10, anyHash, nullptr);
    EXPECT_EQ (download.error, "no answer from the update server");
    // A download that never connected must not create the target.
    EXPECT_FALSE (target.exists());
}

TEST_F (UpdateConnection, DownloadsExactlyTheAnnouncedSizeOverAnOldFile)
{
    const auto body = someBytes (300000);
    LoopbackServer server (answer (body));
    // The old file holds 400000 bytes, more than the 300000 downloaded, so an in-place overwrite
    // that kept the old tail would fail sameBytes.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old ", 100000)));

    juce::Array<juce::int64> reports;
    const auto got = connection.download (server.url ("/k7.tar.gz"), target, 300000, hashOf (body),
                                          [&] (juce::int64 bytes) { reports.add (bytes); return true; });

    EXPECT_TRUE (got.succeeded()) << got.error;
    EXPECT_EQ (got.status, 200);
    // A download is written to the file, so the in-memory body stays empty.
    EXPECT_TRUE (got.body.isEmpty());
    EXPECT_TRUE (sameBytes (target, body));
    ASSERT_FALSE (reports.isEmpty());
    EXPECT_EQ (reports.getLast(), 300000);

    // Each progress report must be strictly larger than the one before it.
    for (int i = 1; i < reports.size(); ++i)
        EXPECT_LT (reports[i - 1], reports[i]);
}

TEST_F (UpdateConnection, DeletesADownloadWhoseHashDiffersBeforeReturning)
{
    const auto body = someBytes (300000);
    auto altered = body;
    // Flipping the lowest bit of one byte keeps the size at 300000, so only the hash check can
    // catch it.
    altered[123456] = static_cast<char> (altered[123456] ^ 1);
    LoopbackServer server (answer (altered));

    const auto got = connection.download (server.url ("/k7.tar.gz"), target, 300000, hashOf (body), nullptr);

    // hashMismatch sets this failure apart from size and write errors, which leave it false.
    EXPECT_EQ (got.error, "the download does not match the signed update information");
    EXPECT_TRUE (got.hashMismatch);
    EXPECT_EQ (got.status, 200);
    EXPECT_FALSE (target.exists());
}

TEST_F (UpdateConnection, NeverWritesThroughALinkInTheTargetsPlace)
{
    const auto body = someBytes (1000);
    const auto elsewhere = scratch.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.replaceWithText ("keep"));
    // This makes target a symbolic link pointing at elsewhere; a download that wrote through the
    // link would replace "keep".
    ASSERT_TRUE (elsewhere.createSymbolicLink (target, false));
    LoopbackServer server (answer (body));

    const auto got = connection.download (server.url ("/k7.tar.gz"), target, 1000, hashOf (body), nullptr);

    EXPECT_TRUE (got.succeeded()) << got.error;
    EXPECT_FALSE (target.isSymbolicLink());
    EXPECT_TRUE (sameBytes (target, body));
    EXPECT_EQ (elsewhere.loadFileAsString(), "keep");
}

TEST_F (UpdateConnection, RefusesDownloadsOfAnyOtherSize)
{
    const auto body = someBytes (100000);
    auto shorter = body;
    shorter.setSize (99999);

    // Each case pairs a reply with the error a download announced as 100000 bytes must report;
    // both short replies must name 99999 of 100000.
    const struct { const char* what; LoopbackServer::Reply reply; const char* error; } cases[] = {
        { "one byte short", answer (shorter), "the download stopped part way (99999 of 100000 bytes)" },
        { "cut off one byte short", answer (shorter, 100000), "the download stopped part way (99999 of 100000 bytes)" },
        { "one byte too many", answer (someBytes (100001)), "the download is larger than the update list says" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackServer server (c.reply);
        Connection fresh;
        // hashOf (body) is the right hash for the full 100000 bytes, so these failures come from
        // the size checks, as the false hashMismatch below confirms.
        const auto got = fresh.download (server.url ("/k7.tar.gz"), target, 100000, hashOf (body), nullptr);
        EXPECT_EQ (got.error, c.error);
        EXPECT_FALSE (got.hashMismatch);
        EXPECT_FALSE (target.exists());
    }
}

TEST_F (UpdateConnection, SaysWhereItCouldNotWrite)
{
    const auto plainFile = scratch.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const auto folderInTheWay = scratch.getChildFile ("taken");
    ASSERT_TRUE (folderInTheWay.getChildFile ("inside").create().wasOk());

    // In the first case the target's parent is a plain file; in the second the target's name is
    // taken by a folder with a file inside. Both must report the parent directory's path.
    const struct { const char* what; juce::File target; } cases[] = {
        { "parent is a file", plainFile.getChildFile ("k7.tar.gz") },
        { "a folder holds the name", folderInTheWay },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackServer server (answer (someBytes (100)));
        Connection fresh;
        const auto got = fresh.download (server.url ("/k7.tar.gz"), c.target, 100, anyHash, nullptr);
        EXPECT_EQ (got.error, "could not write to " + c.target.getParentDirectory().getFullPathName());
    }

    LoopbackServer missing (answerStatus ("404 Not Found"));
    // A 404 is reported as a server error, and no target file is left behind.
    EXPECT_EQ (connection.download (missing.url ("/k7.tar.gz"), target, 5, anyHash, nullptr).error, "the update server answered 404");
    EXPECT_FALSE (target.exists());
}

namespace
{
/** Limits the size of files this process may write, as a full disk would. */
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first, so writing past the limit makes the write fail instead of killing
    // the test process; the previous handler is kept for the destructor.
    explicit FileSizeLimit (rlim_t bytes) : oldHandler (std::signal (SIGXFSZ, SIG_IGN))
    {
        ::getrlimit (RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered and the hard limit stays, so the destructor can raise the
        // soft limit back.
        rlimit limited = old;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    // Restores the old limit before the old handler, so the handler never returns while the
    // lowered limit still applies.
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
    }

private:
    rlimit old {};
    void (*oldHandler) (int);
};
} // namespace

TEST_F (UpdateConnection, ReportsWritesThatDidNotReachTheDisk)
{
    // A small download stays in the file buffer until the final flush; a large
    // one fails while it is written.
    const struct { const char* what; size_t size; rlim_t limit; } cases[] = {
        { "lost in the final flush", 500, 100 },
        { "failing part way", 400000, 100000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackServer server (answer (someBytes (c.size)));
        Connection fresh;
        Connection::Got got;
        {
            // The limit covers the whole process, so the inner block lifts it as soon as the
            // download returns, before the checks and TearDown touch files. Cases: 500 bytes
            // against a 100-byte limit, 400000 against 100000.
            const FileSizeLimit full (c.limit);
            got = fresh.download (server.url ("/k7.tar.gz"), target, static_cast<juce::int64> (c.size), anyHash, nullptr);
        }
        EXPECT_EQ (got.error, "could not write the download (is the disk full?)");
        EXPECT_FALSE (target.exists());
    }
}

TEST_F (UpdateConnection, StopsWhenCancelledBeforeStarting)
{
    LoopbackServer server (answer (someBytes (10)));
    // Calling cancel() before any transfer makes both calls below fail at once, and the server
    // sees no request.
    connection.cancel();

    EXPECT_EQ (connection.get (server.url ("/m"), 100).error, "cancelled");
    EXPECT_EQ (connection.download (server.url ("/m"), target, 10, anyHash, nullptr).error, "cancelled");
    EXPECT_TRUE (server.requests().isEmpty());
    EXPECT_FALSE (target.exists());
}

TEST_F (UpdateConnection, CancelsFromAnotherThreadWhileWaitingForTheAnswer)
{
    auto reply = answer (someBytes (10));
    // The server takes the request but holds back the reply, so the cancel lands while the
    // connection waits for an answer.
    reply.stallBeforeReply = true;
    LoopbackServer server (reply);

    Background transfer ([&] { return connection.get (server.url ("/m"), 100); });
    // Waiting for the request keeps cancel() from running before the transfer has started.
    ASSERT_TRUE (server.waitForRequest());
    connection.cancel();
    const auto got = transfer.join();

    EXPECT_EQ (got.error, "cancelled");
    // A cancel before any reply leaves status 0 and no body.
    EXPECT_EQ (got.status, 0);
    EXPECT_TRUE (got.body.isEmpty());
}

TEST_F (UpdateConnection, CancelsFromAnotherThreadInTheMiddleOfADownload)
{
    auto reply = answer (someBytes (300000));
    // stallAfter is set to 100000 of the 300000 bytes, so the cancel arrives part way through the
    // download.
    reply.stallAfter = 100000;
    LoopbackServer server (reply);

    juce::WaitableEvent receiving;
    Background transfer ([&] {
        // The progress callback signals on its first report, the earliest sign that bytes are
        // arriving.
        return connection.download (server.url ("/k7.tar.gz"), target, 300000, anyHash,
                                    [&] (juce::int64) { receiving.signal(); return true; });
    });

    // Waits at most waitMs, 10 seconds, so a transfer that never reports fails the test instead of
    // hanging it.
    ASSERT_TRUE (receiving.wait (waitMs));
    connection.cancel();
    const auto got = transfer.join();

    EXPECT_EQ (got.error, "cancelled");
    // The cancelled state stays set after the transfer has ended.
    EXPECT_TRUE (connection.isCancelled());
    EXPECT_FALSE (target.exists());
}

TEST_F (UpdateConnection, StopsForGoodWhenProgressSaysSo)
{
    LoopbackServer server (answer (someBytes (300000)));

    // A progress callback that returns false cancels the connection, just as cancel() does.
    const auto got = connection.download (server.url ("/k7.tar.gz"), target, 300000, anyHash, [] (juce::int64) { return false; });

    EXPECT_EQ (got.error, "cancelled");
    EXPECT_TRUE (connection.isCancelled());
    // A later get then fails as cancelled without contacting the server, so only the download's
    // request is recorded.
    EXPECT_EQ (connection.get (server.url ("/m"), 1048576).error, "cancelled");
    EXPECT_EQ (server.requests().size(), 1);
}

namespace
{
/** How long a transfer took, in milliseconds. */
template <typename Transfer>
std::pair<Connection::Got, double> timed (Transfer transfer)
{
    // The high-resolution millisecond counter brackets only the transfer, so the difference is its
    // elapsed time.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto got = transfer();
    return { std::move (got), juce::Time::getMillisecondCounterHiRes() - start };
}

// The trickle keeps the connection above libcurl's own low-speed limit (100
// bytes a second) and would take 20 seconds; the silent server holds the
// request for 10. Only the time limit ends either sooner.
constexpr int tricklePace = 150;
constexpr size_t trickleBytes = 3000;
// 8000 ms is below both the 10 seconds the silent server holds the request and the 20 seconds the
// trickle needs (3000 bytes at 150 a second), so passing shows the time limit ended the transfer.
constexpr double wellBeforeTheServerEnds = 8000;
} // namespace

TEST_F (UpdateConnection, StopsAReplyThatTakesLongerThanItsTimeLimit)
{
    auto silent = answer (someBytes (10));
    silent.stallBeforeReply = true;

    const struct { const char* what; LoopbackServer::Reply reply; } cases[] = {
        { "trickling the reply", trickle (someBytes (trickleBytes), tricklePace) },
        { "never answering", silent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackServer server (c.reply);
        // A fresh connection for each case, built with 1000 as its only setting.
        Connection limited ({ 1000 });

        const auto [got, ms] = timed ([&] { return limited.get (server.url ("/m"), 1048576); });

        EXPECT_EQ (got.error, "the update server was too slow");
        EXPECT_LT (ms, wellBeforeTheServerEnds);

        // The limit belongs to one transfer; the next one starts afresh.
        LoopbackServer prompt (answer (someBytes (100)));
        EXPECT_TRUE (limited.get (prompt.url ("/m"), 1048576).succeeded());
    }
}

TEST_F (UpdateConnection, StopsADownloadSlowerThanItsSizeAllows)
{
    const auto body = someBytes (trickleBytes);
    LoopbackServer server (trickle (body, tricklePace));
    // The assert pins the limit for a 3000-byte download at 1003 ms with these settings, far below
    // the 20 seconds the trickle needs, so the download must end on its limit.
    Connection limited ({ 60000, 1000, 1000000 });
    ASSERT_EQ (limited.downloadLimitMs (static_cast<juce::int64> (trickleBytes)), 1003);

    const auto [got, ms] = timed ([&] {
        return limited.download (server.url ("/k7.tar.gz"), target, static_cast<juce::int64> (trickleBytes), hashOf (body), nullptr);
    });

    // The count of bytes that arrived depends on timing, so only the fixed start and end of the
    // error are checked.
    EXPECT_TRUE (got.error.startsWith ("the download was too slow: only ")) << got.error;
    EXPECT_TRUE (got.error.endsWith (" of 3000 bytes arrived in time")) << got.error;
    EXPECT_LT (ms, wellBeforeTheServerEnds);
    EXPECT_FALSE (target.exists());
    // A time limit fails only this transfer and does not leave the connection cancelled, unlike a
    // progress callback returning false.
    EXPECT_FALSE (limited.isCancelled());
}
