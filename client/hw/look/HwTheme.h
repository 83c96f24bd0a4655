#pragma once

// The editor's theme: every colour, layout size and typeface the editor draws
// with, as named tokens with built-in defaults that a unit's theme.json may
// override.

#include <juce_graphics/juce_graphics.h>

namespace quillmoor::hw
{

/** Colour and size tokens and the typefaces of the editor; a cheap plain value. */
struct Theme
{
    juce::Colour window { 0xff16181b };        ///< editor background, top of the content gradient
    juce::Colour menuBar { 0xff191b1f };       ///< menu-bar background
    juce::Colour menuBarEdge { 0xff0b0c0e };   ///< menu-bar bottom edge
    juce::Colour ink { 0xfff4f6f8 };           ///< primary text on the menu bar
    juce::Colour inkDim { 0xff8a929c };        ///< secondary text on the dark chrome
    juce::Colour keyInk { 0xffcdd3d9 };        ///< text and icons on keys, information bar text
    juce::Colour key { 0xff26292e };           ///< keys and ordinary buttons
    juce::Colour keyHover { 0xff30343a };      ///< hovered keys and ordinary buttons
    juce::Colour accent { 0xffe9b44c };        ///< highlights, primary buttons, ticks, lit keys
    juce::Colour onAccent { 0xff15171a };      ///< text drawn on accent
    juce::Colour card { 0xff1d1f23 };          ///< popup menus, alerts, tooltips, overlay cards
    juce::Colour cardEdge { 0xff3a3d44 };      ///< outline of cards and ordinary buttons
    juce::Colour cardInk { 0xffeceae4 };       ///< text on cards
    juce::Colour cardInkDim { 0xff8f8c85 };    ///< secondary and disabled text on cards
    juce::Colour rule { 0xff34363c };          ///< separator lines
    juce::Colour displayBezel { 0xff050607 };  ///< bezel around the display glass
    juce::Colour displayGlass { 0xff0d1013 };  ///< display glass background
    juce::Colour displayGrid { 0x21ffffff };   ///< display grid lines
    juce::Colour displayInk { 0xff7d8690 };    ///< display labels
    juce::Colour displayValue { 0xffe8ecef };  ///< numeric values in the display area
    juce::Colour traceA { 0xffe9b44c };        ///< first trace colour
    juce::Colour traceB { 0xff7e93a8 };        ///< second trace colour
    juce::Colour traceC { 0xffe8ecef };        ///< third trace colour
    juce::Colour overRed { 0xffff5a4f };       ///< over-level and warning marks
    juce::Colour learn { 0xffffa726 };         ///< MIDI-learn marks and banner
    juce::Colour panel { 0xffb9bcbf };         ///< faceplate tone when the photograph is missing
    juce::Colour panelInk { 0xff1d1e20 };      ///< ink printed on the substitute panel
    juce::Colour knobCap { 0xff1b1b1c };       ///< knob cap drawn in code
    juce::Colour knobPointer { 0xfff2f0ea };   ///< knob pointer and needle drawn in code

    float windowWidth = 1200.0f;    ///< design width of the editor
    float sideMargin = 24.0f;       ///< left and right content margin
    float menuBarHeight = 52.0f;    ///< menu bar height
    float gapBarUnit = 18.0f;       ///< gap between menu bar and unit area
    float gapUnitDisplay = 14.0f;   ///< gap between unit area and display area
    float displayHeight = 212.0f;   ///< height of the displays
    float advancedHeight = 64.0f;   ///< height of the advanced strip
    float unitHeader = 30.0f;       ///< height of the display area's header
    float earWidth = 40.0f;         ///< width of a rack ear drawn in code
    float infoBarHeight = 26.0f;    ///< information bar height
    float infoBarGap = 14.0f;       ///< gap above and below the information bar
    float gutter = 10.0f;           ///< gap between neighbouring boxes
    float corner = 6.0f;            ///< corner radius of keys, buttons and boxes
    float keyHeight = 28.0f;        ///< menu-bar key height
    float fontSize = 13.0f;         ///< body text size
    float smallFontSize = 9.5f;     ///< small label text size

    juce::String fontFamily;                ///< an installed family to use instead of the typefaces below
    juce::Typeface::Ptr regularTypeface;    ///< the brand's regular face, set by the editor
    juce::Typeface::Ptr boldTypeface;       ///< the brand's bold face, set by the editor

    /** The defaults with the overrides of a theme.json text; anything unreadable leaves the defaults. */
    static Theme fromJson (const juce::String& text);

    /** The colour token of that exact name, or nullptr. */
    juce::Colour* colour (const juce::String& name);

    /** The colour token of that exact name, or nullptr. */
    const juce::Colour* colour (const juce::String& name) const;

    /** The size token of that exact name, or nullptr. */
    float* size (const juce::String& name);

    /** The size token of that exact name, or nullptr. */
    const float* size (const juce::String& name) const;

    /** The font every editor text is set in: the named family, else the brand faces, else the default sans. */
    juce::Font font (float height, bool bold) const;
};

/** Parses a JSON object or array like juce::JSON::parse, but refuses nesting deeper than a theme
    or layout ever needs: the parser recurses once per level, and a hostile depth would exhaust
    the stack instead of failing. */
juce::Result parseJsonText (const juce::String& text, juce::var& result);

} // namespace quillmoor::hw
