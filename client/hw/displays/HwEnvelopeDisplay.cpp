/*
 * Keeps a rolling history of input and output peak level, one slot per feed. The input is drawn as
 * a filled area and the output as a line over a -60 to 0 dB scale, with the latest threshold as a
 * line when one was reported.
 */
#include "HwEnvelopeDisplay.h"
#include "HwPlotDrawing.h"

#include <cmath>

namespace quillmoor::hw
{

EnvelopeDisplay::EnvelopeDisplay (const DisplayContext& context) : Display (context, "Envelope")
{
    // -120 dB is below the plot's -60 dB floor, so unfilled slots draw flat at the bottom.
    in.fill (-120.0f);
    out.fill (-120.0f);
}

void EnvelopeDisplay::feed (const UiFeed& feed)
{
    if (feed.frameCount <= 0)
        return;
    hasThreshold = false;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        // A threshold of exactly 0 counts as none reported; the last non-zero one in the feed
        // wins.
        if (feed.frames[i].thresholdDb != 0.0f)
        {
            threshold = feed.frames[i].thresholdDb;
            hasThreshold = true;
        }
    }
    const auto [pin, pout] = peakLevelsDb (feed);
    in[static_cast<size_t> (writeIndex)] = pin;
    out[static_cast<size_t> (writeIndex)] = pout;
    // After the wrap, the index again points at the oldest slot.
    writeIndex = (writeIndex + 1) % length;
    repaint();
}

void EnvelopeDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const float w = std::max (0.0f, glassArea.getWidth() - 30.0f);
    const float left = glassArea.getX();
    const float bottom = glassArea.getBottom();
    // -60 dB maps to the bottom and 0 dB to the top, clamped; -30 dB lands halfway up.
    const auto y = [&] (float level) { return bottom - juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 60.0f) * glassArea.getHeight(); };
    // Offsetting by writeIndex makes i = 0 the oldest slot, so the newest reading is drawn at the
    // right.
    const auto slot = [this] (const std::array<float, length>& ring, int i) { return ring[static_cast<size_t> ((writeIndex + i) % length)]; };

    for (const int level : { 0, -12, -24, -36, -48 })
    {
        const auto ly = y (static_cast<float> (level));
        g.setColour (theme().displayGrid);
        g.fillRect (juce::Rectangle<float> (left, ly, w, 1.0f));
        drawGridLabel (g, juce::String (level), { left + w + 3.0f, ly - 7.0f, 28.0f, 14.0f }, juce::Justification::centredLeft);
    }

    juce::Path input, output;
    input.startNewSubPath (left, bottom);
    for (int i = 0; i < length; ++i)
    {
        const auto xi = ringX (left, w, i, length);
        input.lineTo (xi, y (slot (in, i)));
        if (i == 0)
            output.startNewSubPath (xi, y (slot (out, i)));
        else
            output.lineTo (xi, y (slot (out, i)));
    }
    input.lineTo (left + w, bottom);
    input.closeSubPath();
    g.setColour (theme().traceB.withAlpha (0.3f));
    g.fillPath (input);
    g.setColour (theme().traceC);
    g.strokePath (output, juce::PathStrokeType (1.6f));

    if (hasThreshold)
    {
        g.setColour (theme().traceA);
        g.fillRect (juce::Rectangle<float> (left, std::round (y (threshold)), w, 1.0f));
    }
}

} // namespace quillmoor::hw
