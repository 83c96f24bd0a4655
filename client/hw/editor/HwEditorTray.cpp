// The hardware drawn round a panel that does not fill the window: the case of
// a free-standing module, or the rack tray of a narrow unit.

#include "HwEditor.h"

namespace quillmoor::hw
{
namespace
{
// Draws one-pixel vertical stripes at every pitch step from the area's left edge; with pitch 3 and
// a 10-wide area, stripes start at x, x+3, x+6 and x+9.
void paintRibs (juce::Graphics& g, juce::Rectangle<float> area, float pitch, juce::Colour colour)
{
    g.setColour (colour);
    for (auto x = area.getX(); x < area.getRight(); x += pitch)
        g.fillRect (x, area.getY(), 1.0f, area.getHeight());
}

// A screw head of radius 3.5, lit from light at the top to dark at the bottom, crossed by a slot 7
// long and 1.2 thick. The slot is built around the origin, so the rotation turns it about its own
// centre before the translation moves it onto the screw.
void paintScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto r = 3.5f;
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffd9dde1), centre.y - r, juce::Colour (0xff3a3d42),
                                                        centre.y + r));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    juce::Path slot;
    slot.addRectangle (-3.5f, -0.6f, 7.0f, 1.2f);
    g.setColour (juce::Colour (0xff2a2c2f));
    g.fillPath (slot, juce::AffineTransform::rotation (-0.61f).translated (centre));
}

// A rail is a dark rounded bar with faint ribs every 3 units, a one-pixel highlight along its top
// edge and a single screw at its centre.
void paintRail (juce::Graphics& g, juce::Rectangle<float> rail)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2a2c30), rail.getY(), juce::Colour (0xff1a1b1e),
                                                        rail.getBottom()));
    g.fillRoundedRectangle (rail, 4.0f);
    paintRibs (g, rail, 3.0f, juce::Colours::white.withAlpha (0.03f));
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRect (rail.withHeight (1.0f));
    paintScrew (g, rail.getCentre());
}
} // namespace

Editor::Tray::Tray()
{
    // The tray is decoration only: with clicks off for it and its children, mouse events reach the
    // components beneath it.
    setInterceptsMouseClicks (false, false);
}

void Editor::Tray::paint (juce::Graphics& g)
{
    // tall picks the free-standing case with a rail at top and bottom; otherwise the narrow rack
    // tray with ears is drawn.
    if (tall)
        paintCase (g);
    else
        paintRack (g);
}

void Editor::Tray::paintCase (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    // The horizontal gradient is dark at both edges and lighter from 12% to 88% of the width,
    // which shades the case's sides.
    juce::ColourGradient gradient (juce::Colour (0xff141518), 0.0f, 0.0f, juce::Colour (0xff141518), w, 0.0f, false);
    gradient.addColour (0.12, juce::Colour (0xff1d1f23));
    gradient.addColour (0.88, juce::Colour (0xff1d1f23));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // The top highlight starts 8 in from each side, so it stays inside the 8-radius corners.
    g.fillRect (8.0f, 0.0f, w - 16.0f, 1.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
    // Both rails are 26 high and inset 8 from the sides; the lower one starts at h - 34, so it
    // ends 8 above the bottom and mirrors the top rail.
    paintRail (g, { 8.0f, 8.0f, w - 16.0f, 26.0f });
    paintRail (g, { 8.0f, h - 34.0f, w - 16.0f, 26.0f });
}

void Editor::Tray::paintRack (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff26282c), 0.0f, juce::Colour (0xff121315), h));
    g.fillRoundedRectangle (bounds, 3.0f);
    paintRibs (g, bounds, 4.0f, juce::Colours::white.withAlpha (0.018f));
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // A faint one-pixel line at earWidth from each side parts each ear from the middle of the
    // tray.
    g.fillRect (earWidth, 0.0f, 1.0f, h);
    g.fillRect (w - earWidth, 0.0f, 1.0f, h);
    // Each ear gets two 20×10 mounting slots centred on it, one 12 below the top and one ending 12
    // above the bottom, four in all; each slot has a faint highlight on its lower lip, inset 5
    // from each end.
    for (const auto earCentre : { earWidth / 2.0f, w - earWidth / 2.0f })
        for (const auto top : { 12.0f, h - 22.0f })
        {
            const juce::Rectangle<float> slot (earCentre - 10.0f, top, 20.0f, 10.0f);
            g.setColour (juce::Colour (0xff050506));
            g.fillRoundedRectangle (slot, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (slot.getX() + 5.0f, slot.getBottom() - 1.0f, slot.getWidth() - 10.0f, 1.0f);
        }
}

} // namespace quillmoor::hw
