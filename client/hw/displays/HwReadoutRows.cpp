/*
 * Lays out and draws the text rows that the readout displays share. area gives the inset box for
 * the rows. draw paints one label, value and unit row at the top of a rectangle the caller owns,
 * then shrinks that rectangle, so repeated calls stack rows downward. drawModeLine puts one line
 * of text along the display's bottom edge.
 */
#include "HwReadoutRows.h"

namespace quillmoor::hw
{

namespace readoutRows
{
juce::Rectangle<float> area (const Display& display)
{
    const auto b = display.getLocalBounds().toFloat();
    // Insets 2 points left and right and 8 top and bottom; the max keeps width and height at zero
    // on a tiny display, so a 100x10 display gives a 96x0 box.
    return { b.getX() + 2.0f, b.getY() + 8.0f, std::max (0.0f, b.getWidth() - 4.0f), std::max (0.0f, b.getHeight() - 16.0f) };
}

void draw (const Display& display, juce::Graphics& g, juce::Rectangle<float>& r, const juce::String& label,
           const juce::String& value, const juce::String& unit, bool big)
{
    const auto& theme = display.theme();
    // A big row is 54 points and a small one 36, clipped to what remains of r so the last row
    // shrinks instead of spilling; with 20 points left, rowH is 20 and labelH 12.
    const float rowH = std::min (big ? 54.0f : 36.0f, r.getHeight());
    const float labelH = std::min (12.0f, rowH);

    g.setColour (theme.displayInk);
    g.setFont (display.font (7.6f, true, 0.2f));
    g.drawText (label, juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), labelH), juce::Justification::centredLeft, true);

    const auto valueFont = display.font (big ? 30.0f : 15.0f, true);
    // The value box is only as wide as its text plus 2, so the unit can start 5 points after the
    // value.
    const float tw = valueFont.getStringWidthFloat (value);
    const juce::Rectangle<float> vr (r.getX(), r.getY() + labelH, tw + 2.0f, rowH - labelH);
    g.setFont (valueFont);
    if (big)
    {
        g.setColour (theme.traceA.withAlpha (0.18f));
        // Four faint copies, each offset one point left, right, up or down, make a glow behind the
        // big value before it is drawn solid.
        for (const auto offset : { juce::Point<float> (-1, 0), { 1, 0 }, { 0, -1 }, { 0, 1 } })
            g.drawText (value, vr + offset, juce::Justification::centredLeft, true);
        g.setColour (theme.traceA);
    }
    else
    {
        g.setColour (theme.displayValue);
    }
    g.drawText (value, vr, juce::Justification::centredLeft, true);

    g.setColour (theme.displayInk);
    g.setFont (display.font (8.5f, false));
    // The unit's box starts 30% down the value box and fills the rest of its height, beside the
    // value.
    g.drawText (unit, juce::Rectangle<float> (r.getX() + tw + 5.0f, vr.getY() + 0.3f * vr.getHeight(),
                                              std::max (0.0f, r.getWidth() - tw - 5.0f), 0.7f * vr.getHeight()),
                juce::Justification::centredLeft, true);

    // Shrinking the caller's r is what makes the next draw call land below this row.
    r.removeFromTop (rowH);
}

void drawModeLine (const Display& display, juce::Graphics& g, const juce::String& text)
{
    const auto b = display.getLocalBounds().toFloat();
    const juce::Rectangle<float> box (b.getX() + 2.0f, b.getY() + 6.0f, b.getWidth() - 4.0f, std::max (0.0f, b.getHeight() - 12.0f));
    g.setColour (display.theme().displayInk.withAlpha (0.8f));
    g.setFont (display.font (7.6f, true, 0.2f));
    // The box uses 6-point margins instead of area's 8; the text takes its bottom 12 points, or
    // the whole box when it is shorter.
    g.drawText (text, box.withTop (box.getBottom() - std::min (12.0f, box.getHeight())), juce::Justification::centredLeft, true);
}
} // namespace readoutRows

} // namespace quillmoor::hw
