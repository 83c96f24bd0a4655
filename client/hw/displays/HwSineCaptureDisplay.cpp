/*
 * Base for the displays that draw the sine probe's capture: measured keeps the latest capture and
 * repaints, and scale sizes the vertical axis from that capture.
 */
#include "HwSineCaptureDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

SineCaptureDisplay::SineCaptureDisplay (const DisplayContext& context, juce::String displayTitle)
    : Display (context, std::move (displayTitle))
{
}

void SineCaptureDisplay::measured (size_t, const MeasureResult& result)
{
    capture = result.capture;
    repaint();
}

float SineCaptureDisplay::scale() const
{
    float peak = capture.amplitude;
    for (float v : capture.output)
        peak = std::max (peak, std::abs (v));
    // The 0.001 floor keeps the scale above zero for a silent capture.
    return std::max (1.12f * peak, 0.001f);
}

} // namespace quillmoor::hw
