/*
 * Keeps the newest 1024 output mid and side samples from each feed and derives a smoothed
 * correlation and a smoothed peak scale from them. paintGlass draws a scatter of those samples
 * over diagonal guides, with a correlation bar beneath. Until one feed has been accepted, hasData
 * stays false, and the dots, the bar fill and the caption are left out. dotAt uses the scale that
 * feed maintains to fit the dots inside the square.
 */
#include "HwStereoScopeDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

StereoScopeDisplay::StereoScopeDisplay (const DisplayContext& context) : Display (context, "Stereo") {}

void StereoScopeDisplay::feed (const UiFeed& feed)
{
    // Skips feeds that have no new samples, no buffers, or less history than a full window, so mid
    // and side always hold one contiguous 1024-sample window.
    if (feed.newSamples < 1 || feed.outMid == nullptr || feed.outSide == nullptr || feed.historyLength < length)
        return;
    // Takes the last length samples: with 4096 samples of history, that is indices 3072 to 4095.
    const auto first = static_cast<size_t> (feed.historyLength - length);
    std::copy_n (feed.outMid + first, length, mid.begin());
    std::copy_n (feed.outSide + first, length, side.begin());
    hasData = true;

    double m = 0.0, s = 0.0;
    float peak = 1.0e-6f;
    for (size_t k = 0; k < static_cast<size_t> (length); ++k)
    {
        m += static_cast<double> (mid[k]) * mid[k];
        s += static_cast<double> (side[k]) * side[k];
        peak = std::max (peak, std::abs (mid[k]) + std::abs (side[k]));
    }
    // (M - S) / (M + S) from the mid and side energies: pure mid gives +1, pure side -1, and equal
    // energy 0. Near silence reads 0 instead of dividing by almost zero.
    const auto fresh = m + s <= 1.0e-12 ? 0.0f : static_cast<float> ((m - s) / (m + s));
    // One-pole smoothing with a 0.25 s time constant: at dt 1/30 s, about 12.5% of the gap closes
    // on each feed.
    correlation += (1.0f - std::exp (-4.0f * feed.dt)) * (fresh - correlation);
    // The scale jumps up to a louder peak at once and decays toward quieter peaks with a 1.5 s
    // time constant, so the plot shrinks back slowly after a loud passage.
    if (peak > scale)
        scale = peak;
    else
        scale += (1.0f - std::exp (-feed.dt / 1.5f)) * (peak - scale);
    repaint();
}

juce::String StereoScopeDisplay::caption() const
{
    if (! hasData)
        return {};
    // Values under 0.005 in size show as 0.00 with no sign; any other value gets a sign prefix.
    const float v = std::abs (correlation) < 0.005f ? 0.0f : correlation;
    const juce::String sign = v > 0.0f ? "+" : v < 0.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : juce::String();
    return sign + juce::String (std::abs (v), 2);
}

juce::Point<float> StereoScopeDisplay::dotAt (int j, juce::Point<float> centre, float half) const noexcept
{
    // Maps a |mid| + |side| equal to the scale onto 0.92 of the half-size, so every dot stays
    // inside the square; the 1e-4 floor guards the division.
    const float k = 0.92f * half / std::max (scale, 1.0e-4f);
    return { centre.x - side[static_cast<size_t> (j)] * k, centre.y - mid[static_cast<size_t> (j)] * k };
}

void StereoScopeDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const float cb = std::min (glassArea.getHeight(), 16.0f);
    // The square's side is the smaller of the width and the height left above the 16-point bar,
    // less 6 points.
    const float s = std::min (glassArea.getHeight() - cb, glassArea.getWidth()) - 6.0f;
    const float half = s / 2.0f;
    const juce::Point<float> c (glassArea.getX() + glassArea.getWidth() / 2.0f, glassArea.getY() + (glassArea.getHeight() - cb) / 2.0f);
    const float d = 0.7f * half;

    g.setColour (theme().displayGrid.withMultipliedAlpha (1.4f));
    g.drawLine (c.x - d, c.y - d, c.x + d, c.y + d, 1.0f);
    g.drawLine (c.x - d, c.y + d, c.x + d, c.y - d, 1.0f);
    g.setColour (theme().displayGrid);
    g.fillRect (juce::Rectangle<float> (std::round (c.x), c.y - half, 1.0f, s));
    g.fillRect (juce::Rectangle<float> (c.x - half, c.y, s, 1.0f));

    g.setColour (theme().displayInk.withAlpha (0.7f));
    g.setFont (font (7.6f, true));
    const float l = 0.78f * half;
    g.drawText ("L", juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ c.x - l, c.y - l }), juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ c.x + l, c.y - l }), juce::Justification::centred, false);

    if (hasData && traceOn (view::traceStereo))
    {
        juce::RectangleList<float> dots;
        // Plots every second sample, 512 dots, and collects them into one list so they are filled
        // in a single call.
        for (int j = 0; j < length; j += 2)
            dots.addWithoutMerging (juce::Rectangle<float> (1.4f, 1.4f).withCentre (dotAt (j, c, half)));
        g.setColour (theme().traceB.brighter (0.3f).withAlpha (0.55f));
        g.fillRectList (dots);
    }

    const juce::Rectangle<float> bar (glassArea.getX() + 6.0f, glassArea.getBottom() - cb + 6.0f,
                                      std::max (0.0f, glassArea.getWidth() - 12.0f), std::max (0.0f, cb - 12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRoundedRectangle (bar, 1.5f);
    g.setColour (theme().displayInk.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (bar.getCentreX() - 0.5f, bar.getY() - 2.0f, 1.0f, bar.getHeight() + 4.0f));
    if (hasData)
    {
        // Maps correlation -1..+1 onto 0..1 across the bar. The fill runs from the centre to that
        // point: to the right for positive values and to the left for negative ones.
        const float f = correlation < -1.0f ? 0.0f : std::min (correlation, 1.0f) * 0.5f + 0.5f;
        const float p = bar.getX() + f * bar.getWidth();
        g.setColour (theme().traceA);
        g.fillRoundedRectangle (juce::Rectangle<float> (juce::Point<float> (bar.getCentreX(), bar.getY()),
                                                        juce::Point<float> (p, bar.getBottom())), 1.5f);
    }
}

} // namespace quillmoor::hw
