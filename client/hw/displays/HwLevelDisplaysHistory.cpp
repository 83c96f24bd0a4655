/*
 * Keeps the gain-reduction history and the envelope as fixed rings of per-tick values and draws
 * them with the oldest at the left and the newest at the right. Each feed reduces a tick's frames
 * to one value per ring: the deepest gain reduction of the frames that are not bypassed, and the
 * largest input and output peaks. It writes that value at writeIndex and then advances the index,
 * so afterwards the index names the oldest slot and the paint methods read slot i as (writeIndex +
 * i) % length. The gain-reduction history also picks its plot depth on every tick and stops
 * repainting while the whole ring holds one value.
 */
#include "HwLevelDisplays.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
/** The deepest gain reduction among the frames that are not bypassed, 0 at most. */
float deepestGr (const UiFeed& feed) noexcept
{
    // Starting at 0 keeps the result at or below 0; with no frames, or with every frame bypassed,
    // the result is 0.
    float g = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
        if (! feed.frames[i].bypassed)
            g = std::min (g, feed.frames[i].grDb);
    return g;
}

/** The largest input and output peaks of a tick's frames, in dBFS. */
std::pair<float, float> peakLevels (const UiFeed& feed) noexcept
{
    // Peaks start at 0 linear, so with no frames both results are levelDb (0).
    float in = 0.0f, out = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        in = std::max (in, feed.frames[i].inPeak);
        out = std::max (out, feed.frames[i].outPeak);
    }
    return { levelDb (in), levelDb (out) };
}

/** x of entry i of a ring of n entries drawn across a width, oldest at the left. */
float ringX (float left, float width, int i, int n) noexcept
{
    // Dividing by n - 1 puts the last entry exactly on the right edge: for n = 180, i = 179 gives
    // left + width.
    return left + width * static_cast<float> (i) / static_cast<float> (n - 1);
}
} // namespace

//==============================================================================
GrHistoryDisplay::GrHistoryDisplay (const LookAndFeel& look) : Display (look, "Gain reduction history")
{
    // An empty history shows no reduction and bands of silence.
    gr.fill (0.0f);
    in.fill (-120.0f);
    out.fill (-120.0f);
}

void GrHistoryDisplay::feed (const UiFeed& feed)
{
    // A tick without frames writes nothing, so the history does not advance.
    if (feed.frameCount <= 0)
        return;
    const auto [pin, pout] = peakLevels (feed);
    const auto g = deepestGr (feed);
    // This is the slot written on the previous tick; adding length keeps the modulus non-negative,
    // so writeIndex 0 gives 179.
    const auto newest = static_cast<size_t> ((writeIndex + length - 1) % length);
    // The comparison is made before the slot is overwritten. Starting at length - 1 means the
    // uniform initial ring, followed by a first tick that matches it, reaches length at once and
    // skips the repaint.
    sameTicks = g == gr[newest] && pin == in[newest] && pout == out[newest] ? sameTicks + 1 : 0;
    gr[static_cast<size_t> (writeIndex)] = g;
    in[static_cast<size_t> (writeIndex)] = pin;
    out[static_cast<size_t> (writeIndex)] = pout;
    writeIndex = (writeIndex + 1) % length;

    if (fixedRange > 0.0f)
        scale = fixedRange;
    else
        scale = std::min (0.0f, *std::min_element (gr.begin(), gr.end())) < -19.0f ? 40.0f : 20.0f;
    // A ring holding one value before and after the tick scrolls into the same picture.
    if (sameTicks < length)
        repaint();
}

std::vector<int> GrHistoryDisplay::marks() const
{
    // The automatic depths of 40 and 20 select the first and second lists; only a fixed range of
    // 12 dB or less selects the third.
    if (scale > 20.0f)
        return { 0, -6, -12, -20, -40 };
    if (scale > 12.0f)
        return { 0, -3, -6, -10, -15, -20 };
    return { 0, -3, -6, -10 };
}

void GrHistoryDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    // The plot leaves 34 px on the right for the dB marks and 14 px at the bottom for the time
    // labels.
    const juce::Rectangle<float> p (glassArea.getX(), glassArea.getY(), std::max (0.0f, glassArea.getWidth() - 34.0f),
                                    std::max (0.0f, glassArea.getHeight() - 14.0f));
    // Here i counts ticks after the oldest slot: i = 0 is the oldest and length - 1 is the newest.
    const auto slot = [this] (const std::array<float, length>& ring, int i) { return ring[static_cast<size_t> ((writeIndex + i) % length)]; };
    const auto x = [&p] (int i) { return ringX (p.getX(), p.getWidth(), i, length); };
    // 0 dB sits at the top and -scale dB at the bottom, clamped to the plot; at a scale of 20, -5
    // dB lands a quarter of the way down.
    const auto grY = [this, &p] (float db) { return p.getY() + juce::jlimit (0.0f, 1.0f, -db / scale) * p.getHeight(); };

    for (int k = 0; k <= 3; ++k)
    {
        // Four lines divide the plot into thirds; the first three are labelled -6 s, -4 s and -2
        // s, and the last is labelled "now", right-aligned so it ends at the plot's edge.
        const auto xk = std::round (p.getX() + p.getWidth() * static_cast<float> (k) / 3.0f);
        g.setColour (theme().displayGrid.withMultipliedAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (xk, p.getY(), 1.0f, p.getHeight()));
        if (k < 3)
            drawGridLabel (g, juce::String (-6 + 2 * k) + " s", { xk, p.getBottom() + 2.0f, 40.0f, 12.0f }, juce::Justification::centredLeft);
        else
            drawGridLabel (g, "now", { xk - 40.0f, p.getBottom() + 2.0f, 40.0f, 12.0f }, juce::Justification::centredRight);
    }

    for (const int m : marks())
    {
        const auto y = grY (static_cast<float> (m));
        g.setColour (theme().displayGrid);
        g.fillRect (juce::Rectangle<float> (p.getX(), y, p.getWidth(), 1.0f));
        g.setColour (theme().traceA.withAlpha (0.8f));
        g.setFont (font (8.0f, false));
        g.drawText (juce::String (m), juce::Rectangle<float> (p.getRight() + 4.0f, y - 7.0f, 30.0f, 14.0f), juce::Justification::centredLeft, true);
    }

    const auto band = [&] (const std::array<float, length>& ring, juce::Colour colour)
    {
        // Each band is centred at 70% of the plot height, and its half-thickness maps -60..0 dBFS
        // onto 0..28% of the height; for example, -30 dBFS spans 14% of the height above and below
        // the centre.
        const float c = p.getY() + 0.7f * p.getHeight();
        const auto half = [&] (int i) { return juce::jlimit (0.0f, 1.0f, (slot (ring, i) + 60.0f) / 60.0f) * 0.28f * p.getHeight(); };
        juce::Path shape;
        shape.startNewSubPath (p.getX(), c);
        // The shape runs forward along the top edge and back along the bottom edge, so one closed
        // path fills the band.
        for (int i = 0; i < length; ++i)
            shape.lineTo (x (i), c - half (i));
        for (int i = length - 1; i >= 0; --i)
            shape.lineTo (x (i), c + half (i));
        shape.closeSubPath();
        g.setColour (colour);
        g.fillPath (shape);
    };
    if (traceOn (view::traceIn))
        band (in, theme().displayInk.withAlpha (0.16f));
    if (traceOn (view::traceOut))
        band (out, theme().traceB.withAlpha (0.45f));

    if (! traceOn (view::traceGr))
        return;
    juce::Path line, fill;
    // The fill starts at the top-left corner, follows the curve and closes along the top edge,
    // shading the area between 0 dB and the reduction.
    fill.startNewSubPath (p.getX(), p.getY());
    for (int i = 0; i < length; ++i)
    {
        const juce::Point<float> point (x (i), grY (slot (gr, i)));
        fill.lineTo (point);
        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }
    fill.lineTo (p.getRight(), p.getY());
    fill.closeSubPath();
    g.setColour (theme().traceA.withAlpha (0.22f));
    g.fillPath (fill);
    g.setColour (theme().traceA);
    g.strokePath (line, juce::PathStrokeType (1.8f));

    const juce::Rectangle<float> readout (p.getX() + 6.0f, p.getY() + 2.0f, p.getWidth() - 12.0f, std::max (0.0f, p.getHeight() - 4.0f));
    g.setFont (font (theme().fontSize + 2.0f, true));
    // The number shown is the newest slot's reduction.
    g.drawText (juce::String (slot (gr, length - 1), 1) + " dB", readout.withTop (readout.getBottom() - 22.0f),
                juce::Justification::bottomRight, true);
}

//==============================================================================
EnvelopeDisplay::EnvelopeDisplay (const LookAndFeel& look) : Display (look, "Envelope")
{
    in.fill (-120.0f);
    out.fill (-120.0f);
}

void EnvelopeDisplay::feed (const UiFeed& feed)
{
    if (feed.frameCount <= 0)
        return;
    // The flag is cleared on every tick, so the line disappears when no frame reports a threshold;
    // a thresholdDb of exactly 0 counts as no report, and the last frame that reports one wins.
    hasThreshold = false;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        if (feed.frames[i].thresholdDb != 0.0f)
        {
            threshold = feed.frames[i].thresholdDb;
            hasThreshold = true;
        }
    }
    const auto [pin, pout] = peakLevels (feed);
    in[static_cast<size_t> (writeIndex)] = pin;
    out[static_cast<size_t> (writeIndex)] = pout;
    writeIndex = (writeIndex + 1) % length;
    // Unlike the gain-reduction history, this display repaints on every tick that has frames.
    repaint();
}

void EnvelopeDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    // 30 px on the right are kept free for the level labels.
    const float w = std::max (0.0f, glassArea.getWidth() - 30.0f);
    const float left = glassArea.getX();
    const float bottom = glassArea.getBottom();
    // -60..0 dBFS spans the full glass height, with -60 at the bottom and lower levels clamped.
    const auto y = [&] (float level) { return bottom - juce::jlimit (0.0f, 1.0f, (level + 60.0f) / 60.0f) * glassArea.getHeight(); };
    const auto slot = [this] (const std::array<float, length>& ring, int i) { return ring[static_cast<size_t> ((writeIndex + i) % length)]; };

    for (const int level : { 0, -12, -24, -36, -48 })
    {
        const auto ly = y (static_cast<float> (level));
        g.setColour (theme().displayGrid);
        g.fillRect (juce::Rectangle<float> (left, ly, w, 1.0f));
        drawGridLabel (g, juce::String (level), { left + w + 3.0f, ly - 7.0f, 28.0f, 14.0f }, juce::Justification::centredLeft);
    }

    juce::Path input, output;
    // The input is drawn as an area closed down to the bottom edge, while the output is only
    // stroked as a line.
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
        // The y position is rounded so the 1 px line falls on a whole pixel.
        g.fillRect (juce::Rectangle<float> (left, std::round (y (threshold)), w, 1.0f));
    }
}

} // namespace quillmoor::hw
