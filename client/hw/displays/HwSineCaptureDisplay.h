#pragma once

// The base of the displays that draw the sine probe's capture: the waveform,
// the waveshaper and the harmonic bars all draw the same measurement.

#include "HwDisplay.h"

namespace quillmoor::hw
{

/** The base of the displays that draw the sine probe's capture. */
class SineCaptureDisplay : public Display
{
public:
    SineCaptureDisplay (const DisplayContext& context, juce::String displayTitle);

    /** The live audio changes nothing these displays draw. */
    void feed (const UiFeed&) override {}

    /** The sine measurement at the current settings. */
    std::vector<MeasureNeed> measureNeeds() const override { return { { Measure::sine, {}, 0.0 } }; }

    /** Keeps the capture and repaints. */
    void measured (size_t need, const MeasureResult& result) override;

    /** The scale that fits the larger of the test peak and the output peak into 1/1.12 of the half-height. */
    float scale() const;

    SineCapture capture;        ///< the latest capture
};

} // namespace quillmoor::hw
