/*
 * Builds repeatable test buffers: a drum-and-bass loop and plain noise, constant and subnormal
 * signals. The loop is built bar by bar. addBar places kick, snare, hat and bass voices, and each
 * voice sums its samples into a cleared stereo buffer through addSample. addSample drops frames
 * that fall outside the buffer, so hits near the end are cut short. The finished loop is then
 * scaled so its loudest sample sits at -1 dBFS. Every generator draws from a juce::Random with a
 * fixed or given seed, so the same arguments give the same samples as long as the order of draws
 * stays the same.
 */
#include "Signals.h"

#include <cmath>
#include <limits>

namespace quillmoor::host::signals
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// The tempo sets every position in the loop. At 174 BPM a sixteenth lasts about 86.2 ms, so a
// sixteen-step bar lasts about 1.379 s.
constexpr double bpm = 174.0;

// One sixteenth note of the loop, in seconds.
constexpr double stepSeconds = 60.0 / bpm / 4.0;

void addSample (juce::AudioBuffer<float>& out, int frame, float left, float right)
{
    // Out-of-range frames are skipped instead of written, so a hit or bass note that starts near
    // the end simply stops at the buffer's edge. The buffer must have at least two channels.
    if (frame < 0 || frame >= out.getNumSamples())
        return;
    // Adding rather than setting lets overlapping voices sum.
    out.addSample (0, frame, left);
    out.addSample (1, frame, right);
}

// A sine that falls from 160 Hz to 48 Hz as it decays, with a short click.
void addKick (juce::AudioBuffer<float>& out, int start, double rate)
{
    double phase = 0.0;
    const int length = static_cast<int> (0.4 * rate);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // The pitch starts at 160 Hz (48 + 112) and settles toward 48 Hz with a 30 ms time
        // constant. The phase is accumulated so the waveform stays continuous while the pitch
        // moves.
        const double frequency = 48.0 + 112.0 * std::exp (-t / 0.03);
        phase += twoPi * frequency / rate;
        const double body = std::sin (phase) * std::exp (-t / 0.14);
        // The click lasts the first 2 ms, which is 96 samples at 48 kHz.
        const double click = (t < 0.002 ? 0.4 : 0.0);
        const auto v = static_cast<float> (0.9 * (body + click));
        addSample (out, start + i, v, v);
    }
}

// Differentiated noise (bright) over a 190 Hz body.
void addSnare (juce::AudioBuffer<float>& out, int start, double rate, juce::Random& random)
{
    float previous = 0.0f;
    const int length = static_cast<int> (0.3 * rate);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const float white = random.nextFloat() * 2.0f - 1.0f;
        // The first difference of white noise tilts its spectrum toward the highs.
        const float bright = white - previous;
        previous = white;
        const double tone = std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
        const double rattle = bright * std::exp (-t / 0.08);
        const auto v = static_cast<float> (0.55 * tone + 0.35 * rattle);
        // The right channel is 10% quieter, which puts the snare slightly off centre.
        addSample (out, start + i, v, v * 0.9f);
    }
}

// A short burst of bright noise, placed a little off centre.
void addHat (juce::AudioBuffer<float>& out, int start, double rate, juce::Random& random, float level)
{
    float previous = 0.0f;
    const int length = static_cast<int> (0.05 * rate);
    for (int i = 0; i < length; ++i)
    {
        const float white = random.nextFloat() * 2.0f - 1.0f;
        const float bright = white - previous;
        previous = white;
        const auto v = static_cast<float> (level * bright * std::exp (-(i / rate) / 0.012));
        // The left channel gets 70% of the right, which leans the hat to the right.
        addSample (out, start + i, v * 0.7f, v);
    }
}

// Two detuned saws and a sub sine through a gentle low-pass, with soft edges.
void addBass (juce::AudioBuffer<float>& out, int start, int length, double frequency, double rate)
{
    // This is a one-pole smoothing coefficient for a 380 Hz corner. At 48 kHz it is about 0.0485.
    const double cutoff = 1.0 - std::exp (-twoPi * 380.0 / rate);
    double low = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // Each saw ramps from -1 to just under 1 from the fractional phase. The two saws are
        // detuned by half a percent either way.
        const double a = 2.0 * std::fmod (t * frequency * 0.995, 1.0) - 1.0;
        const double b = 2.0 * std::fmod (t * frequency * 1.005, 1.0) - 1.0;
        low += cutoff * (0.5 * (a + b) - low);
        const double sub = std::sin (twoPi * frequency * t);
        // The edge envelope fades in over 10 ms and out over the last 20 ms; the smallest of the
        // three terms wins. At i = 0 the edge is 0.
        const double edge = std::min ({ 1.0, t / 0.01, (length - i) / (0.02 * rate) });
        const auto v = static_cast<float> (0.3 * edge * (low + 0.8 * sub));
        addSample (out, start + i, v, v);
    }
}

// Two bars of sixteen steps: kicks, snares on two and four, hats on the off
// beats, and a bass line that moves every half bar.
void addBar (juce::AudioBuffer<float>& out, int barStart, int bar, double rate, juce::Random& random)
{
    // Turns a step number into a frame, counted from the start of the buffer and truncated.
    const auto at = [&] (int step) { return barStart + static_cast<int> (step * stepSeconds * rate); };
    const double bassNotes[] = { 41.2, 49.0, 55.0, 36.7 };

    for (int step : { 0, 10 })
        addKick (out, at (step), rate);
    for (int step : { 4, 12 })
        addSnare (out, at (step), rate, random);
    // Hats fall on steps 2 to 14. Steps 2, 6, 10 and 14 get the louder level, 0.25.
    for (int step = 2; step < 16; step += 2)
        addHat (out, at (step), rate, random, step % 4 == 2 ? 0.25f : 0.12f);

    for (int half = 0; half < 2; ++half)
    {
        // The index cycles through the four notes every two bars: bar 0 plays notes 0 and 1, bar 1
        // plays notes 2 and 3, and the cycle then repeats.
        const double frequency = bassNotes[(bar * 2 + half) % 4];
        // Each bass note lasts seven of its eight steps, leaving a one-step gap before the next.
        addBass (out, at (half * 8), at (half * 8 + 7) - at (half * 8), frequency, rate);
    }
}
} // namespace

juce::AudioBuffer<float> drumAndBassLoop (double sampleRate, double seconds)
{
    // A zero or negative duration still gives a valid one-frame buffer.
    const int frames = std::max (1, static_cast<int> (seconds * sampleRate));
    juce::AudioBuffer<float> out (2, frames);
    out.clear();

    juce::Random random (174);
    const double barSeconds = 16.0 * stepSeconds;
    // A bar is started whenever it begins before the end, so the last bar may overrun and be cut
    // off by addSample.
    for (int bar = 0; bar * barSeconds < seconds; ++bar)
        addBar (out, static_cast<int> (bar * barSeconds * sampleRate), bar, sampleRate, random);

    // The peak is measured across both channels. Scaling by the target gain over that peak puts it
    // at about 0.891. When the buffer is silent, the scaling is skipped.
    const float peak = out.getMagnitude (0, frames);
    if (peak > 0.0f)
        out.applyGain (juce::Decibels::decibelsToGain (-1.0f) / peak);
    return out;
}

juce::AudioBuffer<float> noise (int channels, int frames, float level, juce::int64 seed)
{
    juce::AudioBuffer<float> out (channels, frames);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            out.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return out;
}

juce::AudioBuffer<float> constant (int channels, int frames, float value)
{
    juce::AudioBuffer<float> out (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), value, frames);
    return out;
}

juce::AudioBuffer<float> denormals (int channels, int frames, juce::int64 seed)
{
    juce::AudioBuffer<float> out (channels, frames);
    juce::Random random (seed);
    const float smallest = std::numeric_limits<float>::denorm_min();
    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < frames; ++i)
        {
            // Sizes run from 1 to 2^20 times the smallest subnormal. That stays below 2^23 times
            // it, the smallest normal float, so every value remains subnormal.
            const float size = smallest * static_cast<float> (1 + random.nextInt (1 << 20));
            out.setSample (ch, i, random.nextBool() ? size : -size);
        }
    }
    return out;
}

} // namespace quillmoor::host::signals
