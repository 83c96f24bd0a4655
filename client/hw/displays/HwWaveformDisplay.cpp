/*
 * Paints the sine capture as two time traces across a quarter grid: the processed output, filled
 * down to the centre line and stroked, and the input as a faint dashed line. Each trace is
 * switched by its own view flag. Both share one horizontal span, taken from the input's length,
 * and one vertical scale from scale().
 */
#include "HwWaveformDisplay.h"
#include "HwPlotDrawing.h"

#include <cmath>

namespace quillmoor::hw
{

WaveformDisplay::WaveformDisplay (const DisplayContext& context)
    : SineCaptureDisplay (context, "Waveform")
{
}

juce::String WaveformDisplay::caption() const
{
    return juce::String (juce::CharPointer_UTF8 ("IN \xc2\xb7 OUT"));
}

void WaveformDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto& t = theme();
    // Insets 4 px at the sides and 6 px above and below; the clamps give an empty plot, not a
    // negative one, in a very small glass.
    const juce::Rectangle<float> plot (G.getX() + 4.0f, G.getY() + 6.0f, std::max (0.0f, G.getWidth() - 8.0f), std::max (0.0f, G.getHeight() - 12.0f));
    const float centre = plot.getCentreY();
    g.setColour (t.displayGrid);
    for (int q = 1; q <= 3; ++q)
        g.fillRect (plot.getX() + plot.getWidth() * static_cast<float> (q) / 4.0f, plot.getY(), 1.0f, plot.getHeight());
    g.setColour (t.displayGrid.brighter (0.2f));
    g.fillRect (plot.getX(), centre, plot.getWidth(), 1.0f);

    const auto& in = capture.input;
    if (in.empty())
        return;
    const float s = scale();
    // Length minus one puts the last sample on the right edge: 200 samples give a span of 199. The
    // floor of 2 keeps a single sample from dividing by zero.
    const auto span = static_cast<float> (std::max<size_t> (in.size(), 2) - 1);
    const auto trace = [&] (const std::vector<float>& v) {
        // Plots only as many points as both the input and the traced vector hold; a value equal to
        // scale() reaches half the plot's height from the centre.
        return tracePath (std::min (in.size(), v.size()), [&] (size_t i) {
            return juce::Point<float> (plot.getX() + plot.getWidth() * static_cast<float> (i) / span, centre - (plot.getHeight() / 2) * v[i] / s);
        });
    };

    if (traceOn (view::traceOut))
    {
        const auto out = trace (capture.output);
        // Closing the output trace along the centre line fills the area between the signal and
        // zero.
        auto area = out;
        area.lineTo (plot.getRight(), centre);
        area.lineTo (plot.getX(), centre);
        area.closeSubPath();
        g.setColour (t.traceA.withAlpha (0.12f));
        g.fillPath (area);
        strokeTrace (g, out, t.traceA, 4.4f, 1.9f);
    }
    if (traceOn (view::traceIn))
    {
        const float dash[] = { 3.0f, 3.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, trace (in), dash, 2);
        g.setColour (t.displayInk.withAlpha (0.55f));
        g.fillPath (dashed);
    }
}

} // namespace quillmoor::hw
