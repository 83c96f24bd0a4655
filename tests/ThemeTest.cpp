// The theme's tokens and overrides, its fonts, and the look-and-feel's stock
// widgets drawn into images at design scale and at twice that.

#include "HwBrand.h"
#include "HwCorvaneCompUnit.h"
#include "HwLookAndFeel.h"
#include "HwTheme.h"

#include <gtest/gtest.h>

using namespace quillmoor;

namespace
{
// Checks the theme's named colour and size tokens and their defaults, how fromJson reads
// overrides, and how font() chooses a face. It then checks the look-and-feel built from a theme by
// drawing its stock widgets into small images and reading single pixels. The two default tables
// drive both the lookup test and differences(), which compares two themes token by token through
// colour() and size(). That lets a parsed theme be compared with a default-constructed one,
// written {}. unitTheme is the reference override, which the product's embedded theme must equal.
const std::pair<const char*, juce::uint32> colourDefaults[] = {
    { "window", 0xff16181b },       { "menuBar", 0xff191b1f },      { "menuBarEdge", 0xff0b0c0e },
    { "ink", 0xfff4f6f8 },          { "inkDim", 0xff8a929c },       { "keyInk", 0xffcdd3d9 },
    { "key", 0xff26292e },          { "keyHover", 0xff30343a },     { "accent", 0xffe9b44c },
    { "onAccent", 0xff15171a },     { "card", 0xff1d1f23 },         { "cardEdge", 0xff3a3d44 },
    { "cardInk", 0xffeceae4 },      { "cardInkDim", 0xff8f8c85 },   { "rule", 0xff34363c },
    { "displayBezel", 0xff050607 }, { "displayGlass", 0xff0d1013 }, { "displayGrid", 0x21ffffff },
    { "displayInk", 0xff7d8690 },   { "displayValue", 0xffe8ecef }, { "traceA", 0xffe9b44c },
    { "traceB", 0xff7e93a8 },       { "traceC", 0xffe8ecef },       { "overRed", 0xffff5a4f },
    { "learn", 0xffffa726 },        { "panel", 0xffb9bcbf },        { "panelInk", 0xff1d1e20 },
    { "knobCap", 0xff1b1b1c },      { "knobPointer", 0xfff2f0ea },
};

// Pairs each size token's name with its default; differences() compares only the names listed
// here.
const std::pair<const char*, float> sizeDefaults[] = {
    { "windowWidth", 1200.0f },   { "sideMargin", 24.0f },  { "menuBarHeight", 52.0f }, { "gapBarUnit", 18.0f },
    { "gapUnitDisplay", 14.0f },  { "displayHeight", 212.0f }, { "advancedHeight", 64.0f }, { "unitHeader", 30.0f },
    { "earWidth", 40.0f },        { "infoBarHeight", 26.0f }, { "infoBarGap", 14.0f },   { "gutter", 10.0f },
    { "corner", 6.0f },           { "keyHeight", 28.0f },    { "fontSize", 13.0f },     { "smallFontSize", 9.5f },
};

// Overrides only two colours; the note key is not a token, and the reader must ignore it.
const char* const unitTheme = R"({
    "note": "The unit's blue: accent and first trace; everything else stays the framework's.",
    "colours": { "accent": "#6F8FD8", "traceA": "#6F8FD8" } })";

// The names of every token whose value differs between a and b.
juce::StringArray differences (const hw::Theme& a, const hw::Theme& b)
{
    // Dereferences colour() and size() without a null check, so every name in the tables must
    // resolve; EveryTokenHasItsNameAndDefault asserts that.
    juce::StringArray names;
    for (const auto& [name, value] : colourDefaults)
        if (*a.colour (name) != *b.colour (name))
            names.add (name);
    for (const auto& [name, value] : sizeDefaults)
        if (*a.size (name) != *b.size (name))
            names.add (name);
    // The family is compared as text; the typeface pointers are not compared.
    if (a.fontFamily != b.fontFamily)
        names.add ("fontFamily");
    return names;
}

juce::Colour pixelAfter (int width, int height, int x, int y, const std::function<void (juce::Graphics&)>& draw)
{
    // The true argument clears the image, so any pixel the drawing leaves untouched reads alpha 0.
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // Scoped so the Graphics is destroyed, and its drawing finished, before the pixel is read.
        juce::Graphics g (image);
        draw (g);
    }
    return image.getPixelAt (x, y);
}
} // namespace

TEST (Theme, EveryTokenHasItsNameAndDefault)
{
    // A default-constructed theme: the baseline that the other tests compare against as {}.
    const hw::Theme theme;
    for (const auto& [name, value] : colourDefaults)
    {
        ASSERT_NE (theme.colour (name), nullptr) << name;
        EXPECT_EQ (theme.colour (name)->getARGB(), value) << name;
    }
    for (const auto& [name, value] : sizeDefaults)
    {
        ASSERT_NE (theme.size (name), nullptr) << name;
        EXPECT_EQ (*theme.size (name), value) << name;
    }
    // With no overrides there is no family and neither typeface.
    EXPECT_TRUE (theme.fontFamily.isEmpty());
    EXPECT_EQ (theme.regularTypeface, nullptr);
    EXPECT_EQ (theme.boldTypeface, nullptr);
}

TEST (Theme, NamesMatchExactlyAndOnlyTheirOwnKind)
{
    const hw::Theme theme;
    // Lookup is sensitive to case and whitespace, a colour name is never a size or the reverse,
    // and an empty name finds nothing.
    for (const auto* name : { "Accent", "ACCENT", "accent ", "corner", "" })
        EXPECT_EQ (theme.colour (name), nullptr) << name;
    for (const auto* name : { "Corner", "cornerRadius", "accent", "" })
        EXPECT_EQ (theme.size (name), nullptr) << name;

    // Keys that differ only in case, or that carry a trailing space, are ignored rather than
    // matched loosely, so the parsed theme equals the default.
    const auto read = hw::Theme::fromJson (R"({ "colours": { "Accent": "#000000", "TRACEA": "#000000", "nope": "#000000" },
                                                "sizes": { "Corner": 0, "corner ": 0 } })");
    EXPECT_TRUE (differences (read, {}).isEmpty()) << differences (read, {}).joinIntoString (", ");
}

TEST (Theme, UnreadableOrEmptyTextKeepsTheDefaults)
{
    // Empty text, whitespace, truncated text, non-object JSON, wrong value types for colours and
    // sizes, and a missing outer brace. In the last case the whole text is rejected, so even the
    // valid accent is not applied.
    const char* const cases[] = {
        "", " \n\t  ", "{", "[ 1, 2 ]", "42", "null",
        R"({ "colours": 5, "sizes": [ 1 ], "font": "Georgia" })",
        R"({ "colours": { "accent": "#123456" })",
    };
    for (const auto* text : cases)
    {
        const auto theme = hw::Theme::fromJson (text);
        EXPECT_TRUE (differences (theme, {}).isEmpty()) << text << ": " << differences (theme, {}).joinIntoString (", ");
    }
    // Defaults are also expected for 200000 nested opening brackets.
    EXPECT_TRUE (differences (hw::Theme::fromJson (juce::String::repeatedString ("[", 200000)), {}).isEmpty());
}

TEST (Theme, UnitThemeChangesExactlyAccentAndFirstTrace)
{
    const auto theme = hw::Theme::fromJson (unitTheme);
    // Exactly two differences, in table order: colours are listed before sizes and the font.
    EXPECT_EQ (differences (theme, {}), juce::StringArray ("accent", "traceA"));
    EXPECT_EQ (theme.accent, juce::Colour (0xff6f8fd8));
    EXPECT_EQ (theme.traceA, juce::Colour (0xff6f8fd8));
}

TEST (Theme, ProductThemeIsTheUnitsBlue)
{
    // The theme text comes from the product's unit face; the guard stops empty text from passing
    // as the defaults.
    const auto text = hwcorvanecomp::makeUnit().face.themeJson;
    ASSERT_TRUE (text.isNotEmpty()) << "the product's theme.json is not embedded";
    // Compared with the parsed unitTheme, so any token the product sets beyond accent and traceA
    // shows up by name.
    EXPECT_TRUE (differences (hw::Theme::fromJson (text), hw::Theme::fromJson (unitTheme)).isEmpty());
}

TEST (Theme, ColourStringsKeepAlphaOnlyWithEightDigits)
{
    // With eight hex digits the first two are alpha, and six digits get full alpha. The '#' is
    // optional and a doubled one is accepted. Three digits are not expanded and are read as given,
    // which leaves alpha at zero.
    const struct { const char* text; juce::uint32 argb; } cases[] = {
        { "#80FF0000", 0x80ff0000 }, { "80ff0000", 0x80ff0000 }, { "#00000000", 0x00000000 },
        { "#FF0000", 0xffff0000 },   { "00ff00", 0xff00ff00 },   { "##0000ff", 0xff0000ff },
        { "#000000", 0xff000000 },   { "#abc", 0x00000abc },
    };
    for (const auto& c : cases)
    {
        // The JSON is built around each string, so only the card colour can change.
        const auto theme = hw::Theme::fromJson (juce::String (R"({ "colours": { "card": ")") + c.text + "\" } }");
        EXPECT_EQ (theme.card.getARGB(), c.argb) << c.text;
    }
}

TEST (Theme, SizesTakeNumbersAndFontTakesAFamily)
{
    // corner 0 and fontSize 15.5 apply. gutter given as a string and keyHeight at 1e300, beyond
    // float range, keep their defaults, as the differences list shows.
    const auto theme = hw::Theme::fromJson (R"({ "sizes": { "corner": 0, "fontSize": 15.5, "gutter": "12", "keyHeight": 1e300 },
                                                 "font": { "family": "Test Family" } })");
    EXPECT_EQ (differences (theme, {}), juce::StringArray ("corner", "fontSize", "fontFamily"));
    EXPECT_EQ (theme.corner, 0.0f);
    EXPECT_EQ (theme.fontSize, 15.5f);
    EXPECT_EQ (theme.fontFamily, "Test Family");

    // An empty family, or a font object with no family, leaves fontFamily empty.
    EXPECT_TRUE (hw::Theme::fromJson (R"({ "font": { "family": "" } })").fontFamily.isEmpty());
    EXPECT_TRUE (hw::Theme::fromJson (R"({ "font": { "size": 3 } })").fontFamily.isEmpty());
}

TEST (Theme, FontIsTheFamilyElseBothTypefacesElseDefaultSans)
{
    // A set family takes precedence over typefaces: the font is named after the family, and
    // boldness follows the flag.
    hw::Theme named;
    named.fontFamily = "Test Family";
    // Both pointers share one default typeface here; they exist only to show that the family still
    // wins.
    named.regularTypeface = named.boldTypeface = juce::Font (20.0f).getTypefacePtr();
    EXPECT_EQ (named.font (20.0f, true).getTypefaceName(), "Test Family");
    EXPECT_TRUE (named.font (20.0f, true).isBold());
    EXPECT_FALSE (named.font (20.0f, false).isBold());
    EXPECT_EQ (named.font (20.0f, false).getHeight(), 20.0f);

    // Only one of the two typefaces is set, so font() falls back to the default sans-serif name,
    // still bold on request.
    hw::Theme half;
    half.regularTypeface = juce::Font (20.0f).getTypefacePtr();
    EXPECT_EQ (half.font (11.0f, true).getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (half.font (11.0f, true).isBold());
}

TEST (Theme, BrandTypefacesAreUsedAsTheyAre)
{
    // An empty family, so font() takes the typeface path.
    auto theme = hw::Theme::fromJson (R"({ "font": { "family": "" } })");
    theme.regularTypeface = hw::brandTypeface (false);
    theme.boldTypeface = hw::brandTypeface (true);
    // If either typeface is missing, the test fails when the CI variable is "true" and otherwise
    // skips.
    if (theme.regularTypeface == nullptr || theme.boldTypeface == nullptr)
    {
        // A developer without the network may build without the typeface; CI must ship it.
        ASSERT_NE (juce::SystemStats::getEnvironmentVariable ("CI", {}), "true") << "this CI build carries no DM Sans";
        GTEST_SKIP() << "this build carries no DM Sans";
    }

    const auto bold = theme.font (13.0f, true);
    // The bold font uses the bold typeface object itself and its style string, rather than a
    // synthesised bold.
    EXPECT_EQ (bold.getTypefacePtr(), theme.boldTypeface);
    EXPECT_EQ (bold.getTypefaceStyle(), theme.boldTypeface->getStyle());
    EXPECT_EQ (bold.getHeight(), 13.0f);
    EXPECT_EQ (theme.font (13.0f, false).getTypefacePtr(), theme.regularTypeface);
    EXPECT_FALSE (theme.font (13.0f, false).isBold());
}

TEST (ThemeLookAndFeel, StockWidgetColoursComeFromTheTheme)
{
    // Built from unitTheme, so the highlight colour is the override's accent rather than the
    // default accent.
    const hw::LookAndFeel lnf (hw::Theme::fromJson (unitTheme));
    const std::pair<int, juce::Colour> expected[] = {
        { juce::PopupMenu::backgroundColourId, lnf.theme.card },
        { juce::PopupMenu::textColourId, lnf.theme.cardInk },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff6f8fd8) },
        { juce::PopupMenu::highlightedTextColourId, lnf.theme.onAccent },
        { juce::AlertWindow::backgroundColourId, lnf.theme.card },
        { juce::AlertWindow::textColourId, lnf.theme.cardInk },
        { juce::AlertWindow::outlineColourId, lnf.theme.cardEdge },
        { juce::TooltipWindow::backgroundColourId, lnf.theme.card },
        { juce::TooltipWindow::textColourId, lnf.theme.cardInk },
        { juce::TooltipWindow::outlineColourId, lnf.theme.cardEdge },
        { juce::TextButton::buttonColourId, lnf.theme.key },
        { juce::TextButton::textColourOffId, lnf.theme.cardInk },
        { juce::ResizableWindow::backgroundColourId, lnf.theme.window },
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lnf.findColour (id), colour) << std::hex << id;
    // A new look-and-feel starts at scale 1.
    EXPECT_EQ (lnf.scale, 1.0f);
}

TEST (ThemeLookAndFeel, ButtonsFillByRoleAndState)
{
    hw::LookAndFeel lnf (hw::Theme {});
    const auto& t = lnf.theme;
    // Cancel fills with key, while OK, Save and any button with the "primary" component ID fill
    // with accent. Hover switches to keyHover or brightens the accent by 0.1, and a press darkens
    // by 0.15.
    const struct { const char* text; const char* componentId; bool hover, down; juce::Colour fill; } cases[] = {
        { "Cancel", "", false, false, t.key },
        { "Cancel", "", true, false, t.keyHover },
        { "Cancel", "", true, true, t.key.darker (0.15f) },
        { "OK", "", false, false, t.accent },
        { "Save", "", true, false, t.accent.brighter (0.1f) },
        { "Update now", "primary", false, true, t.accent.darker (0.15f) },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        button.setComponentID (c.componentId);
        button.setSize (60, 24);
        // Reads the centre pixel, away from corners and edges, so it holds the flat fill.
        const auto centre = pixelAfter (60, 24, 30, 12, [&] (juce::Graphics& g)
                                        { lnf.drawButtonBackground (g, button, {}, c.hover, c.down); });
        EXPECT_EQ (centre, c.fill) << c.text << (c.hover ? " hover" : "") << (c.down ? " down" : "");
    }
}

TEST (ThemeLookAndFeel, CornerZeroDrawsSquareButtons)
{
    // With corner 0 the pixel at (1,1) is filled opaque; with corner 6 it lies outside the rounded
    // corner and stays transparent.
    for (const float corner : { 0.0f, 6.0f })
    {
        hw::Theme theme;
        theme.corner = corner;
        hw::LookAndFeel lnf (theme);
        juce::TextButton button ("Cancel");
        button.setSize (60, 24);
        const auto topLeft = pixelAfter (60, 24, 1, 1, [&] (juce::Graphics& g)
                                         { lnf.drawButtonBackground (g, button, {}, false, false); });
        EXPECT_EQ (topLeft.getAlpha(), corner == 0.0f ? 255 : 0) << corner;
    }
}

TEST (ThemeLookAndFeel, MenuSizesFollowTheScale)
{
    hw::LookAndFeel lnf (hw::Theme {});
    // Every expected size below is for scale 2, including the font heights of 30 and 23 used to
    // predict widths.
    lnf.scale = 2.0f;
    int w = 0, h = 0;
    lnf.getIdealPopupMenuItemSize ("Init", false, 0, w, h);
    EXPECT_EQ (h, 56);
    EXPECT_EQ (w, juce::roundToInt (lnf.theme.font (30.0f, true).getStringWidthFloat ("Init") + 142.0f));
    // A standard height above zero, 40 here, replaces the computed row height.
    lnf.getIdealPopupMenuItemSize ("Init", false, 40, w, h);
    EXPECT_EQ (h, 40);
    lnf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 18);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 12);

    // A section header, after JUCE's own additions, is 24s high and as wide as its text plus 30s.
    lnf.getIdealPopupMenuItemSize ("Factory", false, -1, w, h);
    // The header text is measured upper-cased at 23 with 0.12 extra kerning, the same way it is
    // drawn.
    const auto text = lnf.theme.font (23.0f, true).withExtraKerningFactor (0.12f).getStringWidthFloat ("FACTORY");
    // Adding back half the height and a quarter of the width undoes JUCE's later enlargement: 24s
    // and 30s at s = 2 give 48, and the text width plus 60.
    EXPECT_EQ (h + h / 2, 48);
    EXPECT_NEAR (w + w / 4, text + 60.0f, 2.0f);
}

TEST (ThemeLookAndFeel, MenuRowsShowHighlightTickAndSeparator)
{
    hw::LookAndFeel lnf (hw::Theme {});
    const auto& t = lnf.theme;
    // Draws one active, ticked 200 × 28 item and samples a pixel: x 180 lies in the row
    // background, x 14 on the tick.
    const auto item = [&] (bool highlighted, int x, int y)
    {
        return pixelAfter (200, 28, x, y, [&] (juce::Graphics& g)
                           { lnf.drawPopupMenuItem (g, { 200, 28 }, false, true, highlighted, true, false, "Item", {}, nullptr, nullptr); });
    };
    // Highlighted, the background is accent and the tick onAccent; not highlighted, the tick is
    // accent on a transparent row.
    EXPECT_EQ (item (true, 180, 5), t.accent);
    EXPECT_EQ (item (true, 14, 14), t.onAccent);
    EXPECT_EQ (item (false, 14, 14), t.accent);
    EXPECT_EQ (item (false, 180, 5).getAlpha(), 0);

    const auto separator = [&] (int x)
    {
        return pixelAfter (200, 9, x, 4, [&] (juce::Graphics& g)
                           { lnf.drawPopupMenuItem (g, { 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr); });
    };
    // A separator draws a rule-coloured line across its middle, inset from the edges, so x 5 stays
    // transparent.
    EXPECT_EQ (separator (100), t.rule);
    EXPECT_EQ (separator (5).getAlpha(), 0);
}

TEST (ThemeLookAndFeel, TooltipOpensAwayFromTheNearestCorner)
{
    hw::LookAndFeel lnf (hw::Theme {});
    const juce::String tip ("Gain\nThe level into the output stage.");
    const auto layout = lnf.tooltipLayout (tip);
    // Bounds are the text layout plus 20 across and 14 down, each rounded up.
    const int w = static_cast<int> (std::ceil (layout.getWidth() + 20.0f));
    const int h = static_cast<int> (std::ceil (layout.getHeight() + 14.0f));
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // Near the bottom-right corner the tip opens up and to the left, ending at x 888 and y 694.
    // Near the top-left it opens down and to the right at (112, 118).
    EXPECT_EQ (lnf.getTooltipBounds (tip, { 900, 700 }, parent), juce::Rectangle<int> (888 - w, 694 - h, w, h));
    EXPECT_EQ (lnf.getTooltipBounds (tip, { 100, 100 }, parent), juce::Rectangle<int> (112, 118, w, h));
    // A parent narrower than the tip clamps its width to the parent's 60 and keeps it inside.
    EXPECT_EQ (lnf.getTooltipBounds (tip, { 100, 790 }, { 0, 0, 60, 800 }).getWidth(), 60);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 60, 800).contains (lnf.getTooltipBounds (tip, { 50, 790 }, { 0, 0, 60, 800 })));
}

TEST (ThemeLookAndFeel, TooltipTitleIsBoldAndTheRestDim)
{
    hw::LookAndFeel lnf (hw::Theme {});
    const auto both = lnf.tooltipLayout ("Gain\nThe level into the output stage.");
    ASSERT_GE (both.getNumLines(), 2);
    // The first run of the first line and the last run of the last line are checked, so the body
    // may wrap onto several lines.
    const auto& first = *both.getLine (0).runs.getFirst();
    const auto& last = *both.getLine (both.getNumLines() - 1).runs.getLast();
    EXPECT_EQ (first.colour, lnf.theme.cardInk);
    EXPECT_TRUE (first.font.isBold());
    EXPECT_EQ (first.font.getHeight(), 13.0f);
    EXPECT_EQ (last.colour, lnf.theme.cardInkDim);
    EXPECT_EQ (last.font.getHeight(), 12.5f);

    const auto titleOnly = lnf.tooltipLayout ("Gain");
    // Without a newline there is only the title, on a single line.
    EXPECT_EQ (titleOnly.getNumLines(), 1);
}

TEST (ThemeLookAndFeel, ButtonsPointAndAlertsCastNoShadow)
{
    hw::LookAndFeel lnf (hw::Theme {});
    juce::TextButton button ("OK");
    juce::Component plain;
    EXPECT_TRUE (lnf.getMouseCursorFor (button) == juce::MouseCursor::PointingHandCursor);
    EXPECT_FALSE (lnf.getMouseCursorFor (plain) == juce::MouseCursor::PointingHandCursor);
    // Alert windows get only the taskbar flag, so no drop-shadow flag is set.
    EXPECT_EQ (lnf.getAlertBoxWindowFlags(), juce::ComponentPeer::windowAppearsOnTaskbar);
}
