#pragma once

// The product's processor that the state and preset targets feed, made and
// prepared once: building one per input would bury the parsing under set-up.

#include "HwProcessor.h"

namespace quillmoor::fuzz
{

/** The product's processor, prepared for stereo at 48 kHz, with JUCE's message manager in place. */
hw::Processor& productProcessor();

/** Runs one short stereo block of a tone, so that settings the processor took in are also played. */
void processOneBlock (hw::Processor& processor);

} // namespace quillmoor::fuzz
