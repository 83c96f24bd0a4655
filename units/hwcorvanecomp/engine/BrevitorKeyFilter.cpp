#include "BrevitorKeyFilter.h"

#include <algorithm>
#include <cmath>

namespace qx
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// The lowest corner, 60 Hz, has its poles 0.707 * 2 pi 60 = 267 per second
// inside the stability boundary: after 30 ms a filter started from rest errs
// by 3e-4 of the transient it started with, well under what a detector with a
// millisecond attack would react to. The crossfade after it takes 10 ms, as
// the host bypass's does.
constexpr double warmSeconds = 0.03;
constexpr double fadeSeconds = 0.01;
} // namespace

// H(s) = s^2 / (s^2 + s w0 / Q + w0^2) with Q = 1/sqrt 2, through s = K (z - 1)/(z + 1),
// K = w0 / tan (w0 / 2 fs), so that the digital corner is the analog one.
SecondOrderSection designButterworthHighPass (double cornerHz, double sampleRate) noexcept
{
    const double t = std::tan (pi * std::min (cornerHz, 0.45 * sampleRate) / sampleRate);
    const double root2 = std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + root2 * t + t * t);

    SecondOrderSection s;
    s.b0 = static_cast<float> (norm);
    s.b1 = static_cast<float> (-2.0 * norm);
    s.b2 = static_cast<float> (norm);
    s.a1 = static_cast<float> (2.0 * (t * t - 1.0) * norm);
    s.a2 = static_cast<float> ((1.0 - root2 * t + t * t) * norm);
    return s;
}

void KeyFilter::design (double sampleRate)
{
    unit = designSideChainHighPass (sampleRate).section();
    for (int c = 1; c < numChoices; ++c)
        corners[c] = designButterworthHighPass (cornersHz[c], sampleRate);
    warmFrames = std::max (1, static_cast<int> (std::lround (warmSeconds * sampleRate)));
    fadeFrames = std::max (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    reset();
}

void KeyFilter::reset() noexcept
{
    lanes[0] = Lane {};
    lanes[1] = Lane {};
    live = 0;
    lanes[live].choice = wanted;
    changing = false;
    weight = 0.0f;
}

void KeyFilter::choose (int choice) noexcept
{
    wanted = std::clamp (choice, 0, numChoices - 1);
    if (! changing && wanted != lanes[live].choice)
        start();
}

// The incoming lane starts from rest: its old states belong to a filter that
// stopped running long ago.
void KeyFilter::start() noexcept
{
    auto& incoming = lanes[1 - live];
    incoming = Lane {};
    incoming.choice = wanted;
    changing = true;
    position = 0;
    weight = 0.0f;
}

void KeyFilter::step() noexcept
{
    ++position;
    const int faded = position - warmFrames;
    if (faded < fadeFrames)
    {
        weight = faded > 0 ? static_cast<float> (faded) / static_cast<float> (fadeFrames) : 0.0f;
        return;
    }

    live = 1 - live;
    changing = false;
    weight = 0.0f;
    if (wanted != lanes[live].choice)
        start();
}

bool KeyFilter::rests (int channels) const noexcept
{
    if (changing)
        return false;
    const auto& lane = lanes[live];
    for (int ch = 0; ch < channels; ++ch)
        if (lane.z1[ch] != 0.0f || lane.z2[ch] != 0.0f)
            return false;
    return true;
}

} // namespace qx
