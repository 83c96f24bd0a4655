/*
 * Builds a Theme from built-in defaults overridden by a theme.json text, and picks the font that
 * editor text is set in. fromJson parses with a nesting limit, then applies three sections by
 * name: "colours", "sizes" and "font". The tables map each JSON name to a Theme member pointer.
 * findToken walks a table for both the const and the non-const lookups, so JSON reading and other
 * callers find tokens the same way. Unknown names and values that cannot be used are skipped, so
 * they leave the defaults in place.
 */
#include "HwTheme.h"

#include "QuillJson.h"

#include <cmath>
#include <limits>

namespace quillmoor::hw
{

namespace
{
template <typename Value>
struct Token
{
    const char* name;
    // A pointer to a member, applied to whichever Theme instance findToken is given.
    Value Theme::*member;
};

const Token<juce::Colour> colourTokens[] = {
    { "window", &Theme::window },             { "menuBar", &Theme::menuBar },
    { "menuBarEdge", &Theme::menuBarEdge },   { "ink", &Theme::ink },
    { "inkDim", &Theme::inkDim },             { "keyInk", &Theme::keyInk },
    { "key", &Theme::key },                   { "keyHover", &Theme::keyHover },
    { "accent", &Theme::accent },             { "onAccent", &Theme::onAccent },
    { "card", &Theme::card },                 { "cardEdge", &Theme::cardEdge },
    { "cardInk", &Theme::cardInk },           { "cardInkDim", &Theme::cardInkDim },
    { "rule", &Theme::rule },                 { "displayBezel", &Theme::displayBezel },
    { "displayGlass", &Theme::displayGlass }, { "displayGrid", &Theme::displayGrid },
    { "displayInk", &Theme::displayInk },     { "displayValue", &Theme::displayValue },
    { "traceA", &Theme::traceA },             { "traceB", &Theme::traceB },
    { "traceC", &Theme::traceC },             { "overRed", &Theme::overRed },
    { "learn", &Theme::learn },               { "panel", &Theme::panel },
    { "panelInk", &Theme::panelInk },         { "knobCap", &Theme::knobCap },
    { "knobPointer", &Theme::knobPointer },
};

const Token<float> sizeTokens[] = {
    { "windowWidth", &Theme::windowWidth },       { "sideMargin", &Theme::sideMargin },
    { "menuBarHeight", &Theme::menuBarHeight },   { "gapBarUnit", &Theme::gapBarUnit },
    { "gapUnitDisplay", &Theme::gapUnitDisplay }, { "displayHeight", &Theme::displayHeight },
    { "advancedHeight", &Theme::advancedHeight }, { "unitHeader", &Theme::unitHeader },
    { "earWidth", &Theme::earWidth },             { "infoBarHeight", &Theme::infoBarHeight },
    { "infoBarGap", &Theme::infoBarGap },         { "gutter", &Theme::gutter },
    { "corner", &Theme::corner },                 { "keyHeight", &Theme::keyHeight },
    { "fontSize", &Theme::fontSize },             { "smallFontSize", &Theme::smallFontSize },
};

// The token of that exact name in theme (const or not), or nullptr.
template <typename Self, typename Value, size_t count>
auto findToken (Self& theme, const Token<Value> (&tokens)[count], const juce::String& name)
    -> decltype (&(theme.*tokens[0].member))
{
    // A linear, exact, case-sensitive search, so "Accent" finds nothing.
    for (const auto& token : tokens)
        if (name == token.name)
            return &(theme.*token.member);
    return nullptr;
}

// Deeper than any theme or layout, far shallower than the stack allows.
constexpr int maxNesting = 64;

// Six digits are an opaque RRGGBB; anything else is read as AARRGGBB.
juce::Colour colourFromText (const juce::String& text)
{
    const auto digits = text.trimCharactersAtStart ("#");
    // "#e9b44c" is trimmed to six digits and becomes "ffe9b44c", fully opaque. An eight-digit
    // value keeps its own alpha.
    return juce::Colour::fromString (digits.length() == 6 ? "ff" + digits : digits);
}

// A JSON number that a float can hold.
bool isSizeNumber (const juce::var& v)
{
    // A string such as "12" is not a size number, even though it reads as one.
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return false;
    const auto d = static_cast<double> (v);
    // Infinities, NaN and magnitudes past float's range, such as 1e39, are refused before the
    // narrowing cast.
    return std::isfinite (d) && std::abs (d) <= std::numeric_limits<float>::max();
}

void applyColours (Theme& theme, const juce::var& colours)
{
    // Anything but a JSON object is ignored. Each value is read as text, so a non-string value is
    // turned into text before it is parsed as a colour.
    if (auto* object = colours.getDynamicObject())
        for (const auto& [name, value] : object->getProperties())
            if (auto* token = theme.colour (name.toString()))
                *token = colourFromText (value.toString());
}

// A size that is not a number would wreck the layout, so it is skipped.
void applySizes (Theme& theme, const juce::var& sizes)
{
    if (auto* object = sizes.getDynamicObject())
        for (const auto& [name, value] : object->getProperties())
            if (auto* token = theme.size (name.toString()); token != nullptr && isSizeNumber (value))
                *token = static_cast<float> (static_cast<double> (value));
}

void applyFont (Theme& theme, const juce::var& font)
{
    // The family is replaced only when "font" is an object. A family that is set takes precedence
    // over the brand typefaces in font().
    if (font.getDynamicObject() != nullptr)
        theme.fontFamily = font.getProperty ("family", {}).toString();
}

} // namespace

Theme Theme::fromJson (const juce::String& text)
{
    Theme theme;
    juce::var root;
    // Empty text, a parse error, or a root that is not an object, such as an array, all return the
    // untouched defaults.
    if (text.trim().isEmpty() || parseJsonText (text, root).failed() || root.getDynamicObject() == nullptr)
        return theme;

    // A missing section indexes to a void var, which has no dynamic object, so it is skipped.
    applyColours (theme, root["colours"]);
    applySizes (theme, root["sizes"]);
    applyFont (theme, root["font"]);
    return theme;
}

juce::Colour* Theme::colour (const juce::String& name)
{
    return findToken (*this, colourTokens, name);
}

const juce::Colour* Theme::colour (const juce::String& name) const
{
    return findToken (*this, colourTokens, name);
}

float* Theme::size (const juce::String& name)
{
    return findToken (*this, sizeTokens, name);
}

const float* Theme::size (const juce::String& name) const
{
    return findToken (*this, sizeTokens, name);
}

juce::Font Theme::font (float height, bool bold) const
{
    if (fontFamily.isNotEmpty())
    {
        const juce::Font named (fontFamily, height, juce::Font::plain);
        return bold ? named.boldened() : named;
    }
    // Both faces must be present. With only one set, text falls through to the default sans so
    // regular and bold never come from different families.
    if (regularTypeface != nullptr && boldTypeface != nullptr)
        return juce::Font (bold ? boldTypeface : regularTypeface).withHeight (height);

    const juce::Font sans (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
    return bold ? sans.boldened() : sans;
}

juce::Result parseJsonText (const juce::String& text, juce::var& result)
{
    // Every JSON read goes through this one depth limit of maxNesting levels.
    return parseJsonWithDepthLimit (text, result, maxNesting);
}

} // namespace quillmoor::hw
