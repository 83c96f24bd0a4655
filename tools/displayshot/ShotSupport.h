#pragma once

// How the display render tools play a recording through the processor while
// the editor's 30 Hz feed is collected.

#include "HwProcessor.h"
#include "HwUiFeed.h"

#include <functional>

namespace quillmoor::shot
{

/** The rate the recordings play at. */
inline constexpr double rate = 48000.0;

/** Plays up to `seconds` of the recording through the processor in blocks of
    512 at 48 kHz, handing `tick` the feed of every 1/30 s of audio; the sample
    streams run when wantSamples is set. False when the file cannot be read. */
bool playRecording (const juce::File& file, quillmoor::hw::Processor& processor, double seconds, bool wantSamples,
                    const std::function<void (const quillmoor::hw::UiFeed&)>& tick);

} // namespace quillmoor::shot
