#pragma once

// Turns the display kinds a unit lists into displays.

#include "HwDisplay.h"

#include <memory>

namespace quillmoor::hw
{

/** A display of the given kind, made with a context; null for a kind that does not exist. */
std::unique_ptr<Display> makeDisplay (DisplayKind kind, const DisplayContext& context);

} // namespace quillmoor::hw
