/*
 * Keeps the last length ticks of gain reduction and input and output peak level in three rings and
 * draws them as a scrolling history. feed writes one slot per tick at writeIndex and then advances
 * it, so writeIndex always points at the oldest slot. paintGlass therefore reads slot i as
 * (writeIndex + i) % length, oldest first and newest last. feed also picks the plot depth and
 * decides how much to repaint. plotArea and readoutArea split the glass that paintGlass draws
 * into.
 */
#include "HwGrHistoryDisplay.h"
#include "HwPlotDrawing.h"

#include <cmath>

namespace quillmoor::hw
{

// A unit may fix the plot's depth; without, it follows the deepest reduction shown.
GrHistoryDisplay::GrHistoryDisplay (const DisplayContext& context) : Display (context, "Gain reduction history")
{
    // A positive grRangeDb pins the scale; zero or less leaves the default 20 dB until feed picks
    // a depth.
    fixedRange = face().grRangeDb;
    if (fixedRange > 0.0f)
        scale = fixedRange;
    // Rings start at no reduction and at -120 dB levels; the bands clamp anything at or below -60
    // dB to zero height, so an empty history draws flat.
    gr.fill (0.0f);
    in.fill (-120.0f);
    out.fill (-120.0f);
}

void GrHistoryDisplay::feed (const UiFeed& feed)
{
    // A tick without frames writes nothing, so the history does not advance.
    if (feed.frameCount <= 0)
        return;
    const auto [pin, pout] = peakLevelsDb (feed);
    const auto g = deepestReductionDb (feed);
    // The slot written last tick: writeIndex - 1 wrapped, so writeIndex 0 gives 179.
    const auto newest = static_cast<size_t> ((writeIndex + length - 1) % length);
    // Counts ticks that exactly repeat the previous values; any change resets it to 0.
    sameTicks = g == gr[newest] && pin == in[newest] && pout == out[newest] ? sameTicks + 1 : 0;
    gr[static_cast<size_t> (writeIndex)] = g;
    in[static_cast<size_t> (writeIndex)] = pin;
    out[static_cast<size_t> (writeIndex)] = pout;
    writeIndex = (writeIndex + 1) % length;

    const auto shownScale = scale;
    if (fixedRange > 0.0f)
        scale = fixedRange;
    else
        scale = std::min (0.0f, *std::min_element (gr.begin(), gr.end())) < -19.0f ? 40.0f : 20.0f;
    // A ring holding one value before and after the tick scrolls into the same picture. The
    // traces scroll under the readout; the level marks beside them move only with the scale.
    if (scale != shownScale)
        repaint();
    else if (sameTicks < length)
        repaint (readoutArea().getUnion (plotArea()).expanded (2.0f).getSmallestIntegerContainer());
}

std::vector<int> GrHistoryDisplay::marks() const
{
    // Scale 40 gets marks down to -40 and scale 20 marks down to -20; a fixed range of 12 or less
    // gets the shallow set.
    if (scale > 20.0f)
        return { 0, -6, -12, -20, -40 };
    if (scale > 12.0f)
        return { 0, -3, -6, -10, -15, -20 };
    return { 0, -3, -6, -10 };
}

// The readout has a band of its own above the plot, right-aligned over the newest entry; the
// time labels run under the plot and the level marks beside it.
juce::Rectangle<float> GrHistoryDisplay::plotArea() const
{
    const auto g = glass();
    const float top = std::min (readoutHeight(), g.getHeight());
    // 34 px at the right hold the mark labels and 14 px below hold the time labels; both clamp at
    // zero on a small glass.
    return { g.getX(), g.getY() + top, std::max (0.0f, g.getWidth() - 34.0f), std::max (0.0f, g.getHeight() - top - 14.0f) };
}

juce::Rectangle<float> GrHistoryDisplay::readoutArea() const
{
    const auto g = glass();
    // The readout takes the plot's width so its right-aligned text sits over the newest entry, and
    // it ends 2 px above the plot.
    return { g.getX(), g.getY(), plotArea().getWidth(), std::min (readoutHeight(), g.getHeight()) - 2.0f };
}

float GrHistoryDisplay::readoutHeight() const
{
    return theme().fontSize + 6.0f;
}

void GrHistoryDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    const auto p = plotArea();
    const auto slot = [this] (const std::array<float, length>& ring, int i) { return ring[static_cast<size_t> ((writeIndex + i) % length)]; };
    const auto x = [&p] (int i) { return ringX (p.getX(), p.getWidth(), i, length); };
    // 0 dB maps to the plot's top and -scale to its bottom; deeper values clamp to the bottom.
    const auto grY = [this, &p] (float db) { return p.getY() + juce::jlimit (0.0f, 1.0f, -db / scale) * p.getHeight(); };

    // Four lines at thirds of the width, labelled -6 s, -4 s, -2 s and "now". The last label is
    // right-aligned so it stays inside the plot.
    for (int k = 0; k <= 3; ++k)
    {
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
        // Bands centre at 70% of the height. Their half-height runs from 0 at -60 dB to 28% of the
        // height at 0 dB, so -30 dB gives 14%.
        const float c = p.getY() + 0.7f * p.getHeight();
        const auto half = [&] (int i) { return juce::jlimit (0.0f, 1.0f, (slot (ring, i) + 60.0f) / 60.0f) * 0.28f * p.getHeight(); };
        juce::Path shape;
        shape.startNewSubPath (p.getX(), c);
        // The upper edge runs left to right and the lower edge back again, giving a shape
        // symmetric about c.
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
    // The fill hangs from the plot's top down to the trace, since reduction grows downward.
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

    g.setFont (font (theme().fontSize + 2.0f, true));
    // The readout is the newest slot, index length - 1 from the oldest, shown to one decimal.
    g.drawText (juce::String (slot (gr, length - 1), 1) + " dB", readoutArea(), juce::Justification::centredRight, true);
}

} // namespace quillmoor::hw
