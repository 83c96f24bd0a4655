// The metering hand-over from the audio thread to the editor's tick.

#include "HwUiFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace quillmoor::hw;

namespace
{
// Plays blocks of a counting signal (1, 2, 3, ...) through the taps as the processor does.
void play (Taps& taps, int samples, bool stereo, int& counter)
{
    // Each pass handles at most 512 samples, so 40000 samples make 78 full blocks and one last
    // block of 64 (40000 - 78 * 512).
    std::vector<float> left (512), right (512);
    for (int done = 0; done < samples; done += 512)
    {
        const int n = std::min (512, samples - done);
        for (int i = 0; i < n; ++i)
        {
            // The counter carries on across calls, so consecutive `play` calls continue one rising
            // signal. The right channel is always half the left.
            left[static_cast<size_t> (i)] = static_cast<float> (++counter);
            right[static_cast<size_t> (i)] = 0.5f * left[static_cast<size_t> (i)];
        }
        // The stream flag is read once per block and handed to both taps, so the input and output
        // of a block agree on whether samples are queued.
        const bool streams = taps.areStreamsEnabled();
        taps.tapInput (left.data(), stereo ? right.data() : nullptr, n, streams);
        // Each `tapOutput` call delivers one default frame, so the number of frames equals the
        // number of blocks played.
        taps.tapOutput (left.data(), stereo ? right.data() : nullptr, n, MeterFrame {}, streams);
    }
}
} // namespace

TEST (UiFeed, ATickKeepsWhatFitsAndTheNewestHistory)
{
    auto taps = std::make_unique<Taps>();
    FeedCollector collector;
    collector.collect (*taps, 48000.0, true);   // the display asks for samples

    int counter = 0;
    play (*taps, 40000, true, counter);
    const auto& feed = collector.collect (*taps, 48000.0, true);

    // 40000 samples is more than the queue takes, so a tick sees exactly the queue's capacity.
    ASSERT_EQ (feed.newSamples, Taps::streamCapacity);
    EXPECT_EQ (feed.historyLength, 8192);
    // The queue dropped the newest samples; the history ends with the last one it kept.
    const float lastKept = static_cast<float> (feed.newSamples);
    // With right = 0.5 * left, mid is (L + R) / 2 = 0.75 * L and side is (L - R) / 2 = 0.25 * L.
    // Because the signal counts from 1, the last kept sample's value equals the number kept.
    EXPECT_EQ (feed.inMid[8191], 0.75f * lastKept);
    // The 8192-sample history spans values lastKept - 8191 up to lastKept.
    EXPECT_EQ (feed.inMid[0], 0.75f * (lastKept - 8191.0f));
    EXPECT_EQ (feed.outSide[8191], 0.25f * lastKept);
    // 79 blocks yield 79 frames, and the frame queue may cap that count.
    EXPECT_LE (feed.frameCount, Taps::frameCapacity);
}

TEST (UiFeed, MonoSideIsSilentAndClosedDisplaysGetNoSamples)
{
    auto taps = std::make_unique<Taps>();
    FeedCollector collector;
    // A rate of 0.0 is passed on purpose so the default rate is checked below.
    collector.collect (*taps, 0.0, true);

    int counter = 0;
    // Mono passes a null right channel.
    play (*taps, 1000, false, counter);
    const auto& mono = collector.collect (*taps, 0.0, false);
    EXPECT_EQ (mono.newSamples, 1000);
    EXPECT_EQ (mono.sampleRate, 44100.0) << "an unknown rate reads as 44.1 kHz";
    // The loop covers all 8192 history slots, not just the 1000 that were filled, so the unfilled
    // slots must read as silence too.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (mono.outSide[i], 0.0f) << i;
    // In mono, mid is the lone channel unscaled, so the last of 1000 counted samples reads 1000.
    EXPECT_EQ (mono.outMid[8191], 1000.0f);

    play (*taps, 1000, true, counter);
    // Collecting with `false` means the display is closed, so the 1000 stereo samples just played
    // are not taken into the history.
    const auto& closed = collector.collect (*taps, 48000.0, false);
    EXPECT_EQ (closed.newSamples, 0);
    EXPECT_EQ (closed.outMid[8191], 1000.0f) << "the history keeps its last contents";
    EXPECT_GT (closed.frameCount, 0) << "frames flow whether or not samples do";
}

TEST (UiFeed, FrameQueueDropsTheNewestWhenFull)
{
    auto taps = std::make_unique<Taps>();
    // 16-sample blocks keep each frame cheap, and 3000 of them exceed the frame queue's capacity.
    std::vector<float> block (16, 0.0f);
    for (int i = 0; i < 3000; ++i)
    {
        MeterFrame frame;
        // Each frame's reduction is minus its index, so a kept frame's `grDb` shows which block it
        // came from.
        frame.grDb = static_cast<float> (-i);
        taps->tapOutput (block.data(), block.data(), 16, frame, false);
    }
    // The latest reduction follows the last block, even though that block's frame did not fit in
    // the queue.
    EXPECT_EQ (taps->latestGrDb(), -2999.0f);

    FeedCollector collector;
    const auto& feed = collector.collect (*taps, 48000.0, false);
    ASSERT_EQ (feed.frameCount, Taps::frameCapacity);
    EXPECT_EQ (feed.frames[0].grDb, 0.0f) << "the oldest frames are kept";
    // The kept frames are the first ones, so the last kept frame has index frameCount - 1 and a
    // `grDb` of 1 - frameCount.
    EXPECT_EQ (feed.frames[feed.frameCount - 1].grDb, static_cast<float> (1 - feed.frameCount));
    EXPECT_EQ (feed.frames[0].numSamples, 16);
    EXPECT_EQ (feed.grDb, -2999.0f) << "the feed carries the newest reduction, dropped frame or not";
    EXPECT_EQ (collector.collect (*taps, 48000.0, false).grDb, -2999.0f) << "and holds it while no block comes";
}

TEST (UiFeed, AudioAndEditorThreadsShareTheTapsWithoutTearing)
{
    auto taps = std::make_unique<Taps>();
    FeedCollector collector;
    // This first collect turns the sample streams on before the audio thread starts.
    collector.collect (*taps, 48000.0, true);

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        int counter = 0;
        // 400 blocks of 512 give 204800 samples, enough for many ticks to overlap with writes.
        for (int block = 0; block < 400; ++block)
            play (*taps, 512, true, counter);
        done = true;
    });

    // Samples arrive in order, so every history the editor sees only rises.
    while (! done)
    {
        const auto& feed = collector.collect (*taps, 48000.0, true);
        // A history mixing old and new sample runs would break this ordering, so a torn hand-over
        // shows up as a fall.
        for (int i = 1; i < feed.historyLength; ++i)
            ASSERT_LE (feed.outMid[i - 1], feed.outMid[i]) << "at " << i;
        for (int f = 0; f < feed.frameCount; ++f)
            ASSERT_EQ (feed.frames[f].numSamples, 512);
    }
    audio.join();
}
