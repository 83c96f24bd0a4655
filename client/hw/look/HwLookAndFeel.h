#pragma once

// The editor's look-and-feel: draws the stock widgets the editor uses (popup
// menus, alert boxes, text buttons, tooltips) in the theme's colours and
// fonts, at a scale that follows the editor's zoom.

#include "HwTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor::hw
{

/** The theme, and JUCE's stock widgets drawn in its style. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Copies the theme, typefaces included, and sets the stock widgets' colours from it. */
    explicit LookAndFeel (const Theme& theme);

    /** The theme every part handed this look-and-feel draws with. */
    const Theme theme;

    /** Screen pixels per design point; the editor sets it on every resize. */
    float scale = 1.0f;

    /** The laid-out text of a tooltip: a bold first line, then the rest dimmer. */
    juce::TextLayout tooltipLayout (const juce::String& text) const;

    /** Every button shows the pointing hand. */
    juce::MouseCursor getMouseCursorFor (juce::Component& component) override;

    /** A rounded key in the key or accent colour, with a one-pixel outline. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;

    /** Bold, in proportion to the button's height. */
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    /** One centred line in the card or on-accent ink. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    /** A card with an accent bar above the message. */
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& layout) override;

    /** Alert windows appear on the taskbar and cast no shadow. */
    int getAlertBoxWindowFlags() override;

    /** Alert title font. */
    juce::Font getAlertWindowTitleFont() override;

    /** Alert message font. */
    juce::Font getAlertWindowMessageFont() override;

    /** Font of other alert text. */
    juce::Font getAlertWindowFont() override;

    /** A card with a one-pixel edge. */
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    /** A menu row: highlight, tick dot, text, shortcut and submenu chevron. */
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** An upper-case, dim, spaced-out section title. */
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    /** Menu item font. */
    juce::Font getPopupMenuFont() override;

    /** A small triangle on the card for the scroll arrows of a long menu. */
    void drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow) override;

    /** Row sizes of separators, items and section headers at the current scale. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    /** Menu border at the current scale. */
    int getPopupMenuBorderSize() override;

    /** Menus are drawn at this look-and-feel's scale, so JUCE must not scale them again. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options) override;

    /** Beside the mouse, on the side facing the middle of the parent area, and inside it. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    /** A rounded card holding the tooltip layout. */
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    void drawTickDot (juce::Graphics& g, juce::Rectangle<float> column, juce::Colour colour) const;
    void drawChevron (juce::Graphics& g, juce::Rectangle<float> area, float centreY, juce::Colour colour) const;
    void drawMenuText (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ink, bool isTicked,
                       const juce::String& text, const juce::String& shortcutKeyText) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace quillmoor::hw
