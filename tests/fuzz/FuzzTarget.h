#pragma once

// The entry point every fuzz target defines: libFuzzer calls it with each
// input, and the replay program with each file of a corpus.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
