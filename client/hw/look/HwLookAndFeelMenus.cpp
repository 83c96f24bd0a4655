// Popup menus in the theme's style: the menus of the menu bar, of MIDI learn
// and of the displays all go through these overrides.

#include "HwLookAndFeel.h"

namespace quillmoor::hw
{

namespace
{
// Measuring and drawing a section header both use this kerning, so the width asked for matches the
// text drawn.
constexpr float sectionHeaderKerning = 0.12f;
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The edge is a one-pixel rectangle at the menu's own bounds, unscaled.
    g.fillAll (theme.card);
    g.setColour (theme.cardEdge);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return theme.font (15.0f * scale, false);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    // Rounded to whole pixels: 6 design points at scale 1.5 gives 9.
    return juce::roundToInt (6.0f * scale);
}

bool LookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    // Every size here already includes scale, so scaling again by the target component's transform
    // would enlarge menus twice.
    return false;
}

void LookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    g.fillAll (theme.card);

    const auto cx = static_cast<float> (width) / 2.0f;
    const auto cy = static_cast<float> (height) / 2.0f;
    // The triangle is 10 pixels wide and 5 high around the centre. For the up arrow the tip is
    // above the base; for the down arrow it is below.
    const auto tipY = isScrollUpArrow ? cy - 2.5f : cy + 2.5f;
    const auto baseY = isScrollUpArrow ? cy + 2.5f : cy - 2.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 5.0f, baseY, cx + 5.0f, baseY, cx, tipY);
    g.setColour (theme.cardInkDim);
    g.fillPath (arrow);
}

// JUCE asks for a section header with a negative standard height and then adds
// half the height and a quarter of the width; the answer allows for that, so a
// header ends up 24s high and as wide as its text plus 30s.
void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators ask for a fixed 50-pixel width, which only matters when no other row is
        // wider.
        idealWidth = 50;
        idealHeight = juce::roundToInt (9.0f * scale);
    }
    else if (standardMenuItemHeight < 0)
    {
        const auto header = theme.font (11.5f * scale, true).withExtraKerningFactor (sectionHeaderKerning);
        idealHeight = juce::roundToInt (16.0f * scale);
        // Multiplying by 0.8 undoes JUCE's added quarter of the width, and the height of 16s
        // becomes 24s once JUCE adds half. The text is upper-cased and kerned as
        // drawPopupMenuSectionHeader draws it.
        idealWidth = juce::roundToInt (0.8f * (header.getStringWidthFloat (text.toUpperCase()) + 30.0f * scale));
    }
    else
    {
        // Measured bold, so that a ticked item, drawn bold, still fits.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (28.0f * scale);
        // A height of zero from JUCE falls back to 28 points times scale. The 71s of extra width
        // leaves room for the tick column, the submenu chevron and the margins around the text.
        idealWidth = juce::roundToInt (theme.font (15.0f * scale, true).getStringWidthFloat (text) + 71.0f * scale);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    // The 21-point left trim lines the header up just past the 3-point row inset and the 22-point
    // tick column of the items.
    const auto box = area.toFloat()
                         .withTrimmedLeft (21.0f * scale)
                         .withTrimmedTop (6.0f * scale)
                         .withTrimmedRight (3.0f * scale)
                         .withTrimmedBottom (2.0f * scale);
    g.setFont (theme.font (11.5f * scale, true).withExtraKerningFactor (sectionHeaderKerning));
    g.setColour (theme.cardInkDim);
    g.drawFittedText (sectionName.toUpperCase(), box.toNearestInt(), juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        const auto line = area.toFloat().reduced (10.0f * scale, 0.0f);
        g.setColour (theme.rule);
        // A one-pixel line is centred vertically in the separator row, 10s in from each side.
        g.fillRect (line.withSizeKeepingCentre (line.getWidth(), 1.0f));
        return;
    }

    auto row = area.toFloat().reduced (3.0f * scale, 1.0f);
    // Only an enabled item lights up; a disabled one under the mouse keeps the card background and
    // is drawn in the dim ink.
    const bool lit = isHighlighted && isActive;
    if (lit)
    {
        g.setColour (theme.accent);
        g.fillRoundedRectangle (row, 4.0f * scale);
    }
    const auto ink = lit ? theme.onAccent : isActive ? theme.cardInk : theme.cardInkDim;

    // jmin keeps the column from being wider than a very narrow row. The tick dot is drawn in
    // on-accent ink on a lit row, so it stays visible on the accent fill.
    const auto tickColumn = row.removeFromLeft (juce::jmin (row.getWidth(), 22.0f * scale));
    if (isTicked)
        drawTickDot (g, tickColumn, lit ? theme.onAccent : theme.accent);

    // The chevron's width is taken from the right before the text is drawn, so the label is fitted
    // into what is left and does not run under the arrow.
    if (hasSubMenu)
        drawChevron (g, row.removeFromRight (juce::jmin (row.getWidth(), 24.0f * scale)), row.getCentreY(), ink);

    drawMenuText (g, row, ink, isTicked, text, shortcutKeyText);
}

void LookAndFeel::drawTickDot (juce::Graphics& g, juce::Rectangle<float> column, juce::Colour colour) const
{
    const auto diameter = 7.0f * scale;
    g.setColour (colour);
    g.fillEllipse (column.withSizeKeepingCentre (diameter, diameter));
}

void LookAndFeel::drawChevron (juce::Graphics& g, juce::Rectangle<float> area, float centreY, juce::Colour colour) const
{
    // The chevron is centred 6s left of the column's right end, and its height is set by the
    // centreY it is given.
    const auto cx = area.withTrimmedRight (6.0f * scale).getCentreX();
    juce::Path chevron;
    chevron.startNewSubPath (cx - 2.5f * scale, centreY - 4.5f * scale);
    chevron.lineTo (cx + 2.5f * scale, centreY);
    chevron.lineTo (cx - 2.5f * scale, centreY + 4.5f * scale);

    g.setColour (colour);
    g.strokePath (chevron, juce::PathStrokeType (1.6f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void LookAndFeel::drawMenuText (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, bool isTicked,
                                const juce::String& text, const juce::String& shortcutKeyText) const
{
    g.setColour (ink);
    g.setFont (theme.font (15.0f * scale, isTicked));
    // Ticked items are set bold; drawFittedText may squeeze a long label to 90% width before it
    // elides it.
    g.drawFittedText (text, area.reduced (2.0f * scale, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.9f);

    if (shortcutKeyText.isEmpty())
        return;
    g.setFont (theme.font (13.0f * scale, false));
    g.setColour (ink.withMultipliedAlpha (0.7f));
    // The shortcut is right-aligned over the same area as the label at 70% opacity, 6s in from the
    // edge.
    g.drawText (shortcutKeyText, area.reduced (6.0f * scale, 0.0f), juce::Justification::centredRight, true);
}

} // namespace quillmoor::hw
