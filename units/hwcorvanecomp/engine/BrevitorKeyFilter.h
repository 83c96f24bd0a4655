#pragma once

// The detector's key filter. The unit couples its detector through a
// first-order high-pass at 86.69 Hz; the user may put a second-order
// Butterworth high-pass at a higher corner in its place, so that a kick or a
// bass line stops pulling the whole mix down. A change runs the new filter
// unheard until it has forgotten the rest it started from, then crossfades to
// it, so the detector never sees the step a filter makes when it starts.

#include "BrevitorFilters.h"

namespace qx
{

/** A second-order section in transposed direct form II, as the engine runs it per sample. */
struct SecondOrderSection
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    /** One sample through the section, with its two states. */
    float process (float x, float& z1, float& z2) const noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** A second-order Butterworth high-pass (Q = 1/sqrt 2) at cornerHz: the
    bilinear transform, prewarped so the corner lands where it is asked. */
SecondOrderSection designButterworthHighPass (double cornerHz, double sampleRate) noexcept;

/** The filter the detector hears its key through: the unit's own, or one of
    the user's corners. Single-threaded, as the engine is. */
class KeyFilter
{
public:
    /** Most channels it filters. */
    static constexpr int maxChannels = 8;
    /** Choice 0 is the unit's own filter; the others are Butterworth corners. */
    static constexpr int numChoices = 6;
    /** Each choice's corner in Hz; choice 0's is the unit's network, 86.69 Hz first order. */
    static constexpr double cornersHz[numChoices] = { 86.69, 60.0, 100.0, 150.0, 250.0, 400.0 };

    /** Designs every choice for a rate, and returns to rest. May be called off the audio thread only. */
    void design (double sampleRate);
    /** Silence in every state; the chosen filter takes over at once. */
    void reset() noexcept;
    /** Asks for a choice, held to 0..numChoices - 1. A change starts at the next frame;
        one asked for during a change follows when that one is done. */
    void choose (int choice) noexcept;
    /** The choice asked for last. */
    int chosen() const noexcept { return wanted; }

    /** True while the unit's own filter runs alone, so the engine may run it inline. */
    bool isUnitAlone() const noexcept { return ! changing && lanes[live].choice == 0; }
    /** The unit's own section. */
    const FirstOrderSection& unitSection() const noexcept { return unit; }
    /** The running filter's first state per channel: the unit's section state while isUnitAlone(). */
    float* unitStates() noexcept { return lanes[live].z1; }

    /** One frame's key on channel ch through the filter, or the two filters of a change. */
    float process (float key, int ch) noexcept
    {
        float y = run (lanes[live], key, ch);
        if (changing)
            y += (run (lanes[1 - live], key, ch) - y) * weight;
        return y;
    }
    /** Moves a change on by one frame; call it once every channel of the frame is through. */
    void advance() noexcept
    {
        if (changing)
            step();
    }

    /** True when no change runs and every state of the first `channels` is zero. */
    bool rests (int channels) const noexcept;

private:
    struct Lane
    {
        int choice = 0;
        float z1[maxChannels] = {};
        float z2[maxChannels] = {};
    };

    FirstOrderSection unit;
    SecondOrderSection corners[numChoices];
    Lane lanes[2];
    int live = 0;
    int wanted = 0;
    bool changing = false;
    int position = 0;        // frames since the change started
    int warmFrames = 1;      // frames the incoming filter runs unheard
    int fadeFrames = 1;      // frames of the crossfade after that
    float weight = 0.0f;     // the incoming filter's share of the key

    float run (Lane& lane, float key, int ch) const noexcept
    {
        return lane.choice == 0 ? unit.process (key, lane.z1[ch])
                                : corners[lane.choice].process (key, lane.z1[ch], lane.z2[ch]);
    }
    void start() noexcept;
    void step() noexcept;
};

} // namespace qx
