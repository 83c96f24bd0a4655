/*
 * Delays each stereo channel by `latency` samples through a ring, then passes the block to the
 * output layer built from the calibration table; prepare readies the layer and clears both ring
 * and layer through stop.
 */
#include "StandInPort.h"

#include "HwCorvaneCompUnit.h"

namespace hwcorvanecomp
{

StandInPort::StandInPort() : layer (calibration()) {}

void StandInPort::prepare (double sampleRate, int)
{
    layer.prepare (sampleRate);
    stop();
}

void StandInPort::stop()
{
    for (auto& channel : ring)
        channel.fill (0.0f);
    position = 0;
    layer.reset();
}

void StandInPort::process (float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        // Reading each slot before overwriting it returns the input from `latency` frames earlier.
        left[i] = ring[0][static_cast<size_t> (position)];
        right[i] = ring[1][static_cast<size_t> (position)];
        ring[0][static_cast<size_t> (position)] = l;
        ring[1][static_cast<size_t> (position)] = r;
        position = (position + 1) % latency;
    }
    layer.process (left, right, numSamples);
}

} // namespace hwcorvanecomp
