/*
 * Once per editor tick, drains the audio thread's taps into one UiFeed whose pointers point into
 * this collector's own vectors, so they stay valid only until the next collect. Frames are copied
 * out whole; the three streams are drained into scratch vectors, then their newest samples are
 * slid into fixed-length histories. The constructor reserves the largest amount one tick can hold,
 * so draining does not reallocate.
 */
#include "HwUiFeed.h"

namespace quillmoor::hw
{

FeedCollector::FeedCollector()
{
    frames.reserve (Taps::frameCapacity);
    for (auto* v : { &inMid, &outMid, &outSide })
        v->reserve (Taps::streamCapacity);
    for (auto& h : histories)
        h.assign (historyLength, 0.0f);
}

void FeedCollector::start()
{
    previousTickMs = juce::Time::getMillisecondCounterHiRes();
}

const UiFeed& FeedCollector::collect (Taps& taps, double sampleRate, bool wantSamples)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Before start() the first tick assumes 1/30 s; ticks 33 ms apart give dt 0.033.
    const float dt = previousTickMs > 0.0 ? static_cast<float> ((now - previousTickMs) / 1000.0) : 1.0f / 30.0f;
    previousTickMs = now;

    // Samples already queued are still drained this tick; the switch governs only blocks the audio
    // thread processes afterwards.
    taps.setStreamsEnabled (wantSamples);

    frames.clear();
    taps.drainFrames ([this] (const MeterFrame& f) { frames.push_back (f); });

    drainStreams (taps);
    appendToHistories();

    feed.frames = frames.data();
    feed.frameCount = static_cast<int> (frames.size());
    // A rate of zero or less falls back to 44100.
    feed.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    feed.dt = dt;
    feed.grDb = taps.latestGrDb();
    feed.inMid = histories[0].data();
    feed.outMid = histories[1].data();
    feed.outSide = histories[2].data();
    feed.historyLength = historyLength;
    return feed;
}

void FeedCollector::drainStreams (Taps& taps)
{
    // A tick never holds more than one stream's capacity; the rest of what
    // waited in the queue is consumed and dropped.
    const auto into = [] (std::vector<float>& v)
    {
        v.clear();
        return [&v] (float s)
        {
            if (v.size() < static_cast<size_t> (Taps::streamCapacity))
                v.push_back (s);
        };
    };

    taps.inMid.drain (into (inMid));
    taps.outMid.drain (into (outMid));
    taps.outSide.drain (into (outSide));

    // Padding with zeros keeps the side stream at least as long as the output mid one.
    if (outSide.size() < outMid.size())
        outSide.resize (outMid.size(), 0.0f);
}

void FeedCollector::appendToHistories()
{
    // Only as many samples as both mids hold are kept, and every source is cut or zero-padded to
    // that count.
    const size_t m = std::min (inMid.size(), outMid.size());
    feed.newSamples = static_cast<int> (m);
    if (m == 0)
        return;

    std::vector<float>* sources[] = { &inMid, &outMid, &outSide };
    // With m = 512 each history shifts left 512 and takes the newest 512 at its end; with m =
    // 20000 only the newest 8192 are kept.
    const size_t k = std::min (m, static_cast<size_t> (historyLength));
    for (size_t h = 0; h < histories.size(); ++h)
    {
        auto& source = *sources[h];
        source.resize (m, 0.0f);   // within the reserved capacity
        auto& history = histories[h];
        std::move (history.begin() + static_cast<long> (k), history.end(), history.begin());
        std::copy (source.end() - static_cast<long> (k), source.end(), history.end() - static_cast<long> (k));
    }
}

} // namespace quillmoor::hw
