#pragma once

// The readings a knob shows at its detents ("-13.0 dB", "2.8:1"), taken back
// to the dial number, since users give values as they read them on the panel.

#include "HwParamSpec.h"

#include <optional>

namespace quillmoor::host
{

/** True when the parameter shows a physical reading (a reading table) rather than its dial number alone. */
bool hasDetentReadings (const hw::ParamSpec& spec);

/** A dial number read from a detent's reading, or why the text names no detent. */
struct DetentValue
{
    bool ok = false;
    juce::String message;
    float value = 0.0f;   ///< the dial number, in the parameter's own units
};

/** The detent whose reading the text is, with case and spaces ignored and the number
    written with any number of decimals ("-13 dB" for "-13.0 dB"). */
DetentValue detentForReading (const hw::ParamSpec& spec, const juce::String& text);

/** What follows the number in the reading of the one detent that shows this number
    (" dB" for -13 on the threshold), or nothing when no detent or several show it. */
std::optional<juce::String> readingUnitForNumber (const hw::ParamSpec& spec, double number);

} // namespace quillmoor::host
