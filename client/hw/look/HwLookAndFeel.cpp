/*
 * Draws JUCE's stock text buttons, alert boxes and tooltips in the copied theme's colours and
 * fonts, with text sizes multiplied by scale. The constructor pushes theme colours into the stock
 * colour ids, so widgets that are not drawn here still pick them up. Tooltip sizing and drawing
 * both call tooltipLayout with the same paddings, so the window getTooltipBounds picks fits what
 * drawTooltip paints. isPrimary and buttonFill are used by both the button background and the
 * button text, so fill and ink stay paired.
 */
#include "HwLookAndFeel.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
// The update overlay's main button, and the buttons that confirm an alert or a save.
bool isPrimary (const juce::Button& button)
{
    // Text matching is exact and case-sensitive, so "Ok" or "save" are drawn as ordinary buttons
    // unless their component ID is "primary".
    const auto text = button.getButtonText();
    return button.getComponentID() == "primary" || text == "OK" || text == "Save";
}

// Pressed wins over hovered: a primary button held down gets accent darkened by 0.15, whether or
// not the mouse is over it. A hovered ordinary button takes the theme's own keyHover colour
// instead of a brightened key.
juce::Colour buttonFill (const Theme& theme, bool primary, bool highlighted, bool down)
{
    const auto base = primary ? theme.accent : theme.key;
    if (down)
        return base.darker (0.15f);
    if (highlighted)
        return primary ? base.brighter (0.1f) : theme.keyHover;
    return base;
}
} // namespace

LookAndFeel::LookAndFeel (const Theme& t)
    : theme (t)
{
    // Each pair is a stock colour id and the theme colour it gets; because theme is const, these
    // are set once and never follow later changes.
    const std::pair<int, juce::Colour> tokenColours[] = {
        { juce::PopupMenu::backgroundColourId, theme.card },
        { juce::PopupMenu::textColourId, theme.cardInk },
        { juce::PopupMenu::highlightedBackgroundColourId, theme.accent },
        { juce::PopupMenu::highlightedTextColourId, theme.onAccent },
        { juce::AlertWindow::backgroundColourId, theme.card },
        { juce::AlertWindow::textColourId, theme.cardInk },
        { juce::AlertWindow::outlineColourId, theme.cardEdge },
        { juce::TooltipWindow::backgroundColourId, theme.card },
        { juce::TooltipWindow::textColourId, theme.cardInk },
        { juce::TooltipWindow::outlineColourId, theme.cardEdge },
        { juce::TextButton::buttonColourId, theme.key },
        { juce::TextButton::textColourOffId, theme.cardInk },
        { juce::ResizableWindow::backgroundColourId, theme.window },
    };
    for (const auto& [id, colour] : tokenColours)
        setColour (id, colour);
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text) const
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    // The first line is bold at 13 points times scale. upToFirstOccurrenceOf returns the whole
    // text when there is no newline, so a one-line tip is entirely bold.
    s.append (text.upToFirstOccurrenceOf ("\n", false, false), theme.font (13.0f * scale, true), theme.cardInk);

    // The rest is empty when the text has no newline, so only tips with a second line get the dim
    // 12.5-point part. The newline is added back so that part starts on its own line.
    const auto rest = text.fromFirstOccurrenceOf ("\n", false, false);
    if (rest.isNotEmpty())
        s.append ("\n" + rest, theme.font (12.5f * scale, false), theme.cardInkDim);

    juce::TextLayout layout;
    // Wrapping at 300 design points keeps long tips narrow; at scale 2 the limit is 600 pixels.
    layout.createLayout (s, 300.0f * scale);
    return layout;
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // The test matches any Button subclass, so toggle and image buttons get the hand too.
    if (dynamic_cast<juce::Button*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto local = button.getLocalBounds().toFloat();
    // The box is inset one pixel on each side so the one-pixel outline is not clipped at the
    // component edge. jmax keeps the size at zero rather than negative on buttons under two
    // pixels.
    const juce::Rectangle<float> box (local.getX() + 1.0f, local.getY() + 1.0f,
                                      juce::jmax (0.0f, local.getWidth() - 2.0f),
                                      juce::jmax (0.0f, local.getHeight() - 2.0f));
    const bool primary = isPrimary (button);

    // The colour JUCE passes in is ignored; the fill comes from buttonFill.
    g.setColour (buttonFill (theme, primary, highlighted, down));
    g.fillRoundedRectangle (box, theme.corner);
    g.setColour (primary ? theme.accent.darker (0.25f) : theme.cardEdge);
    g.drawRoundedRectangle (box, theme.corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size is 55% of the button height, capped at 15 points times scale. At scale 1 a 24-pixel
    // button gets 13.2 and a 30-pixel one is capped at 15.
    return theme.font (juce::jmin (static_cast<float> (buttonHeight) * 0.55f, 15.0f * scale), true);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (isPrimary (button) ? theme.onAccent : theme.cardInk);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 2), juce::Justification::centred, 1);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    // One pixel less than the window so the outline, drawn half a pixel in, stays inside it.
    const auto w = static_cast<float> (alert.getWidth() - 1);
    const auto h = static_cast<float> (alert.getHeight() - 1);
    g.setColour (theme.card);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (theme.cardEdge);
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 8.0f, 1.0f);

    g.setColour (theme.accent);
    // A 28-by-2 accent bar sits 6 pixels above the message area, at unscaled pixel sizes.
    g.fillRect (20.0f, static_cast<float> (textArea.getY() - 6), 28.0f, 2.0f);

    g.setColour (theme.cardInk);
    layout.draw (g, textArea.toFloat());
}

int LookAndFeel::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowAppearsOnTaskbar;
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return theme.font (17.0f * scale, true);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return theme.font (15.0f * scale, false);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return theme.font (14.0f * scale, false);
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    // The 20 and 14 pixels of padding match the 10-pixel side and 7-pixel top and bottom trims in
    // drawTooltip. Both sizes are clamped to the parent area.
    const auto w = juce::jmin (static_cast<int> (std::ceil (layout.getWidth() + 20.0f)), parentArea.getWidth());
    const auto h = juce::jmin (static_cast<int> (std::ceil (layout.getHeight() + 14.0f)), parentArea.getHeight());

    // The tip goes to the side away from the farther edge. With a 1000-by-800 parent and the mouse
    // at (700, 100), x is 700 − 12 − w and y is 100 + 18, below the pointer.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - 12 - w : screenPos.x + 12;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - 6 - h : screenPos.y + 18;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The tip fills the whole window the bounds gave, and the outline is drawn half a pixel in so
    // it stays whole.
    const juce::Rectangle<float> tip (static_cast<float> (width), static_cast<float> (height));
    g.setColour (theme.card);
    g.fillRoundedRectangle (tip, 4.0f);
    g.setColour (theme.cardEdge);
    g.drawRoundedRectangle (tip.reduced (0.5f), 4.0f, 1.0f);

    // The layout is built again from the text here rather than kept from getTooltipBounds.
    tooltipLayout (text).draw (g, tip.withTrimmedLeft (10.0f).withTrimmedRight (10.0f)
                                     .withTrimmedTop (7.0f).withTrimmedBottom (7.0f));
}

} // namespace quillmoor::hw
