#pragma once

// The audio thread's one-way hand-over of metering to the editor: one frame of
// levels per block and, while a display wants them, three sample streams.
// Nothing here waits or allocates on the audio side; a full queue drops the
// newest data. Only the reading side ever moves a queue's read position, so
// a preparation that makes queued data stale marks where the fresh data
// begins, and the reader throws away what lies before the mark.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmoor::hw
{

/** The levels and readings of one processed block. */
struct MeterFrame
{
    float inPeak = 0.0f;
    float outPeak = 0.0f;
    float inMeanSquare = 0.0f;
    float outMeanSquare = 0.0f;
    float grDb = 0.0f;
    float thresholdDb = 0.0f;
    int numSamples = 0;
    bool bypassed = false;
};

/** Peak and mean square of one or two channels (mean over every sample summed). */
struct BlockLevel
{
    float peak = 0.0f;
    float meanSquare = 0.0f;
};

/** Measures n samples of left and, when present, right. */
BlockLevel measureLevel (const float* left, const float* right, int numSamples) noexcept;

// A juce::AbstractFifo keeps one slot free to tell full from empty, so every
// queue here is one slot larger than the number of items it must hold.

/** Tells a queue's reader which of the items queued so far a preparation made stale. */
class StaleMark
{
public:
    /** Writing side: count items as they are queued. */
    void wrote (int count) noexcept { written += static_cast<uint64_t> (count); }

    /** Writing side: everything queued so far is stale. */
    void markStale() noexcept { staleBefore.store (written, std::memory_order_release); }

    /** Reading side: drops the stale items at the front of the queue, then counts what it reads. */
    void dropStale (juce::AbstractFifo& fifo) noexcept
    {
        const auto boundary = staleBefore.load (std::memory_order_acquire);
        if (boundary <= readCount)
            return;
        const auto stale = static_cast<int> (std::min<uint64_t> (boundary - readCount, static_cast<uint64_t> (fifo.getNumReady())));
        fifo.read (stale);   // the read ends with the statement: the items are gone
        read (stale);
    }

    /** Reading side: count items as they are read. */
    void read (int count) noexcept { readCount += static_cast<uint64_t> (count); }

private:
    uint64_t written = 0;                      // the writer's own
    std::atomic<uint64_t> staleBefore { 0 };
    uint64_t readCount = 0;                    // the reader's own
};

/** A single-producer, single-consumer stream of samples with a fixed capacity. */
template <int Capacity>
class SampleStream
{
public:
    SampleStream() : samples (std::make_unique<float[]> (Capacity + 1)) {}

    /** Writes (left + right) / 2, or left alone without a right channel; drops what does not fit. */
    void pushMid (const float* left, const float* right, int numSamples) noexcept
    {
        push (numSamples, [=] (int i) { return right != nullptr ? (left[i] + right[i]) * 0.5f : left[i]; });
    }

    /** Writes (left - right) / 2, or silence without a right channel; drops what does not fit. */
    void pushSide (const float* left, const float* right, int numSamples) noexcept
    {
        push (numSamples, [=] (int i) { return right != nullptr ? (left[i] - right[i]) * 0.5f : 0.0f; });
    }

    /** Hands every ready sample, oldest first, to a consumer on the reading thread. */
    template <typename Consumer>
    void drain (Consumer&& consume)
    {
        stale.dropStale (fifo);
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i) consume (samples[static_cast<size_t> (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i) consume (samples[static_cast<size_t> (scope.startIndex2 + i)]);
        stale.read (scope.blockSize1 + scope.blockSize2);
    }

    int numReady() const noexcept { return fifo.getNumReady(); }

    /** Writing side: what is queued now is stale; the reader drops it at its next drain. */
    void markStale() noexcept { stale.markStale(); }

private:
    template <typename Source>
    void push (int numSamples, Source&& source) noexcept
    {
        const auto scope = fifo.write (std::min (numSamples, fifo.getFreeSpace()));
        int i = 0;
        for (int k = 0; k < scope.blockSize1; ++k) samples[static_cast<size_t> (scope.startIndex1 + k)] = source (i++);
        for (int k = 0; k < scope.blockSize2; ++k) samples[static_cast<size_t> (scope.startIndex2 + k)] = source (i++);
        stale.wrote (i);
    }

    juce::AbstractFifo fifo { Capacity + 1 };
    std::unique_ptr<float[]> samples;
    StaleMark stale;
};

/** The processor's metering: the frame queue, the three streams and the newest reading. */
class Taps
{
public:
    static constexpr int frameCapacity = 1024;
    static constexpr int streamCapacity = 32768;

    /** Feeds the input stream when the block's stream switch (read once per block) is on. */
    void tapInput (const float* left, const float* right, int numSamples, bool withStreams) noexcept;

    /** Meters the processed block, feeds the output streams when withStreams, and publishes the frame. */
    void tapOutput (const float* left, const float* right, int numSamples, MeterFrame frame, bool withStreams) noexcept;

    /** Writing side, at preparation: everything queued so far is stale and will not be read. */
    void markStale() noexcept;

    /** Turns the sample streams on or off (editor's timer). */
    void setStreamsEnabled (bool enabled) noexcept { streamsEnabled.exchange (enabled); }
    bool areStreamsEnabled() const noexcept { return streamsEnabled.load (std::memory_order_relaxed); }

    /** Moves every queued frame, oldest first, to a consumer on the reading thread. */
    template <typename Consumer>
    void drainFrames (Consumer&& consume)
    {
        framesStale.dropStale (frames);
        const auto scope = frames.read (frames.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i) consume (frameStore[static_cast<size_t> (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i) consume (frameStore[static_cast<size_t> (scope.startIndex2 + i)]);
        framesStale.read (scope.blockSize1 + scope.blockSize2);
    }

    /** The gain reduction of the newest block. */
    float latestGrDb() const noexcept { return lastGrDb.load (std::memory_order_relaxed); }

    SampleStream<streamCapacity> inMid;
    SampleStream<streamCapacity> outMid;
    SampleStream<streamCapacity> outSide;

private:
    juce::AbstractFifo frames { frameCapacity + 1 };
    std::vector<MeterFrame> frameStore = std::vector<MeterFrame> (frameCapacity + 1);
    StaleMark framesStale;
    std::atomic<bool> streamsEnabled { false };
    std::atomic<float> lastGrDb { 0.0f };
};

} // namespace quillmoor::hw
