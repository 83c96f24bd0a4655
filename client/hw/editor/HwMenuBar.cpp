/*
 * Lays out and paints the top bar: a wordmark, the product title, a preset group centred in the
 * free space, and a right-aligned group of keys drawn as vector icons or text. Keys live in a
 * vector in MenuKey order, so a key's value is its index; the constructor fills the vector from
 * keyDescriptions and asserts that order. resized sets the area of each key and must run before
 * painting or hit-testing mean anything, because an empty area hides a key. State comes from
 * optional callbacks such as banner, presetName and canUndo, queried on each paint, and a click
 * reports its key through onKey.
 */
#include "HwMenuBar.h"

#include <cmath>

namespace quillmoor::hw
{
namespace
{
// Colour of an indicator when it is off, shared by the A, B and VIEW lights and the MIDI learn
// dot.
constexpr juce::uint32 unlitLight = 0xff3a3e44;
constexpr juce::uint32 presetBoxFill = 0xff0a0b0d;

// Pairs a key with its tooltip; the array below must list keys in MenuKey order, as the
// constructor asserts.
struct KeyDescription
{
    MenuKey key;
    const char* tip;
};

// The texts are the user's: the shortcut hints are part of them.
const KeyDescription keyDescriptions[] = {
    { MenuKey::menu, "Menu: reset, preset files, MIDI learn, updates, manual" },
    { MenuKey::save, "Save preset" },
    { MenuKey::preset, "Presets" },
    { MenuKey::previous, "Previous preset" },
    { MenuKey::next, "Next preset" },
    { MenuKey::a, "Edit setting A" },
    { MenuKey::b, "Edit setting B" },
    { MenuKey::copy, "A>B: copy setting A over setting B" },
    { MenuKey::undo, "Undo (Ctrl+Z)" },
    { MenuKey::redo, "Redo (Ctrl+Shift+Z)" },
    { MenuKey::view, "Show / hide the display and advanced controls" },
    { MenuKey::midi, "MIDI: learn, clear all (or right-click any control)" },
    { MenuKey::settings, "Settings: window size, MIDI, notices, about" },
    { MenuKey::help, "Manual" },
};

// A theme font with extra letter spacing; the title, subtitle, preset name and key labels each use
// their own kerning factor.
juce::Font spaced (const Theme& theme, float height, bool bold, float kerning)
{
    return theme.font (height, bold).withExtraKerningFactor (kerning);
}

// The angle is in radians, clockwise from straight up: 0 gives the point radius above the centre,
// and pi/2 the point radius to its right, since y grows downward.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Strokes an open polyline through the points with rounded joints and ends; the list must hold at
// least one point, because the first is dereferenced without a check.
void strokeThrough (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float width)
{
    juce::Path path;
    path.startNewSubPath (*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo (*it);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The outline has 16 corners alternating between radius 7.13 for the 8 teeth and 5.29 for the 8
// gaps, each spanning ±0.18 rad about its angle. Even-odd filling makes the centre circle a hole.
void paintGear (juce::Graphics& g, juce::Point<float> c)
{
    juce::Path gear;
    for (int j = 0; j < 16; ++j)
    {
        const auto angle = juce::MathConstants<float>::twoPi * static_cast<float> (j) / 16.0f;
        const auto radius = j % 2 == 0 ? 7.13f : 5.29f;
        const auto first = onCircle (c, radius, angle - 0.18f);
        if (j == 0)
            gear.startNewSubPath (first);
        else
            gear.lineTo (first);
        gear.lineTo (onCircle (c, radius, angle + 0.18f));
    }
    gear.closeSubPath();
    gear.addEllipse (c.x - 2.53f, c.y - 2.53f, 5.06f, 5.06f);
    gear.setUsingNonZeroWinding (false);
    g.fillPath (gear);
}

void paintArcArrow (juce::Graphics& g, juce::Point<float> c, bool redo)
{
    const auto pi = juce::MathConstants<float>::pi;
    // The arc is an ellipse of radii 5.98 by 5.06, centred 1.38 below c. For redo it runs from its
    // right end (angle pi/2) over the top to the lower left, with the arrowhead at the right end;
    // undo mirrors this.
    const auto cy = c.y + 1.38f;
    juce::Path arc;
    if (redo)
        arc.addCentredArc (c.x, cy, 5.98f, 5.06f, 0.0f, pi / 2.0f, -0.75f * pi, true);
    else
        arc.addCentredArc (c.x, cy, 5.98f, 5.06f, 0.0f, -pi / 2.0f, 0.75f * pi, true);
    g.strokePath (arc, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto x = redo ? c.x + 5.98f : c.x - 5.98f;
    juce::Path head;
    // A triangle 6.44 wide whose apex is 2.76 below the arc's end, so the head points downward.
    head.addTriangle (x - 3.22f, cy - 1.84f, x + 3.22f, cy - 1.84f, x, cy + 2.76f);
    g.fillPath (head);
}

void paintScreen (juce::Graphics& g, juce::Point<float> c)
{
    // A 16.56×11.04 display frame holding a small line graph, with a foot bar beneath it.
    const juce::Rectangle<float> screen (c.x - 8.28f, c.y - 6.52f, 16.56f, 11.04f);
    g.drawRoundedRectangle (screen, 1.5f, 1.3f);
    const auto x = screen.getX(), y = screen.getY();
    juce::Path line;
    line.startNewSubPath (x + 2.5f, y + 7.02f);
    line.lineTo (x + 6.624f, y + 4.02f);
    line.lineTo (x + 9.936f, y + 6.02f);
    line.lineTo (x + 14.06f, y + 3.52f);
    g.strokePath (line, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The foot bar's centre lies 2.2 below the frame's bottom; subtracting half its 1.2 height
    // gives its top edge.
    g.fillRect (juce::Rectangle<float> (c.x - 3.22f, y + 11.04f + 2.2f - 0.6f, 6.44f, 1.2f));
}

// What a key that shows text says; the others show an icon.
juce::String keyText (MenuKey key)
{
    switch (key)
    {
        case MenuKey::a:    return "A";
        case MenuKey::b:    return "B";
        // The middle character is written as UTF-8 bytes, and the literal is split so that "B" is
        // not read as part of the hex escape.
        case MenuKey::copy: return juce::String::fromUTF8 ("A\xe2\x80\xba" "B");
        case MenuKey::midi: return "MIDI";
        case MenuKey::help: return "?";
        // Icon keys have no label and fall through to the empty string.
        case MenuKey::menu: case MenuKey::save: case MenuKey::preset: case MenuKey::previous: case MenuKey::next:
        case MenuKey::undo: case MenuKey::redo: case MenuKey::view: case MenuKey::settings:
            break;
    }
    return {};
}
} // namespace

MenuBar::MenuBar (const LookAndFeel& look, juce::Image wordmarkImage, const juce::String& shortName)
    : lnf (look), wordmark (std::move (wordmarkImage)), productName (shortName)
{
    for (const auto& k : keyDescriptions)
    {
        // The key vector is indexed by casting a MenuKey to size_t, so entry i must describe the
        // key whose value is i.
        jassert (static_cast<size_t> (k.key) == keys.size());   // keys are found by their place
        keys.push_back ({ k.key, k.tip, {} });
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

MenuBar::Key& MenuBar::find (MenuKey key)
{
    // The index is not checked; it is valid because the constructor adds one entry for each key in
    // keyDescriptions.
    return keys[static_cast<size_t> (key)];
}

juce::Rectangle<float> MenuBar::keyArea (MenuKey key) const
{
    return keys[static_cast<size_t> (key)].area;
}

// Returns the first key whose area contains the point. A key with an empty area never matches, and
// before resized every area is empty, so nothing is hit.
std::optional<MenuKey> MenuBar::keyAt (juce::Point<float> point) const
{
    for (const auto& k : keys)
        if (! k.area.isEmpty() && k.area.contains (point))
            return k.id;
    return std::nullopt;
}

void MenuBar::mouseMove (const juce::MouseEvent& e)
{
    const auto key = keyAt (e.position);
    // Cursor and repaint change only when the hovered key changes, not on every move.
    if (key == hoverKey)
        return;
    hoverKey = key;
    setMouseCursor (key.has_value() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MenuBar::mouseExit (const juce::MouseEvent&)
{
    hoverKey.reset();
    repaint();
}

void MenuBar::mouseDown (const juce::MouseEvent& e)
{
    const auto key = keyAt (e.position);
    if (key.has_value() && onKey != nullptr)
        onKey (*key);
}

juce::String MenuBar::getTooltip()
{
    // The tooltip follows the hover key that mouseMove sets, so it is empty while the pointer is
    // between keys.
    return hoverKey.has_value() ? keys[static_cast<size_t> (*hoverKey)].tip : juce::String();
}

// Places HELP to A from the right edge leftwards; returns A's left edge.
float MenuBar::placeRightGroup (float right, float top, float height)
{
    struct Step
    {
        MenuKey key;
        float width, gapBefore;
    };
    // Each step holds a key's width and the gap to its right, walking leftward. With right at
    // 1000, HELP spans 970–1000, SETTINGS 936–966 and MIDI 852–916.
    static const Step steps[] = { { MenuKey::help, 30, 0 },  { MenuKey::settings, 30, 4 }, { MenuKey::midi, 64, 20 },
                                  { MenuKey::view, 36, 10 }, { MenuKey::redo, 34, 20 },    { MenuKey::undo, 34, 4 },
                                  { MenuKey::copy, 46, 20 }, { MenuKey::b, 34, 4 },        { MenuKey::a, 34, 4 } };
    auto x = right;
    for (const auto& step : steps)
    {
        auto& key = find (step.key);
        // Without a display, VIEW gets an empty area, so it takes no room and is neither painted
        // nor hit.
        if (key.id == MenuKey::view && ! hasDisplay)
        {
            key.area = {};
            continue;
        }
        // Without the VIEW key, REDO keeps the gap that followed MIDI.
        const auto gap = key.id == MenuKey::redo && ! hasDisplay ? 10.0f : step.gapBefore;
        x -= gap + step.width;
        key.area = { x, top, step.width, height };
    }
    return x;
}

void MenuBar::placePresetGroup (float titleRight, float aLeft, float top, float height)
{
    // The preset box gets the room between the title and A minus 206, held between 150 and 236:
    // 500 of room gives 236, and 300 gives 150 rather than 94.
    const auto pw = juce::jlimit (150.0f, 236.0f, aLeft - titleRight - 206.0f);
    // The group is pw + 156 wide (widths 34+34+30+30 plus pw, gaps 28). It is centred between the
    // title and A, but never starts closer than 24 to the title.
    auto x = juce::jmax ((titleRight + aLeft - (pw + 156.0f)) / 2.0f, titleRight + 24.0f);
    const std::pair<MenuKey, float> group[] = { { MenuKey::menu, 34 }, { MenuKey::save, 34 }, { MenuKey::preset, pw },
                                                { MenuKey::previous, 30 }, { MenuKey::next, 30 } };
    // gaps[i] is the space after key i, so it lines up with group by index; the last key has none.
    const float gaps[] = { 4, 10, 10, 4, 0 };
    for (size_t i = 0; i < std::size (group); ++i)
    {
        find (group[i].first).area = { x, top, group[i].second, height };
        x += group[i].second + gaps[i];
    }
}

void MenuBar::resized()
{
    const auto& theme = lnf.theme;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // A key is theme.keyHeight tall, but never closer than 5 to the bar's top or bottom, and it is
    // centred vertically.
    const auto kh = juce::jmin (h - 10.0f, theme.keyHeight);
    const auto top = (h - kh) / 2.0f;
    const auto m = theme.sideMargin;

    // The wordmark is scaled to 10.5 high with its aspect kept: a 200×30 image becomes 70 wide. An
    // invalid image takes no width, so the title starts at m + 26.
    const auto wordmarkWidth = wordmark.isValid() ? static_cast<float> (wordmark.getWidth()) * 10.5f
                                                        / static_cast<float> (wordmark.getHeight())
                                                  : 0.0f;
    wordmarkArea = { m, (h - 10.5f) / 2.0f, wordmarkWidth, 10.5f };

    // The title area fits the wider of the upper-cased name and subtitle, measured in the same
    // fonts paintTitle uses; if the two places ever differ, the text can be clipped.
    auto titleWidth = spaced (theme, 18.5f, true, 0.075f).getStringWidthFloat (productName.toUpperCase());
    if (subtitle.isNotEmpty())
        titleWidth = juce::jmax (titleWidth, spaced (theme, 7.4f, false, 0.3f).getStringWidthFloat (subtitle.toUpperCase()));
    // The title starts 26 right of the wordmark, leaving room for the divider drawn 12.5 right of
    // it. It reaches 3 above and below the keys.
    titleArea = { wordmarkArea.getRight() + 26.0f, top - 3.0f, titleWidth + 4.0f, kh + 6.0f };

    // The right group is placed first because the preset group's width and position depend on A's
    // left edge.
    const auto aLeft = placeRightGroup (w - m, top, kh);
    placePresetGroup (titleArea.getRight(), aLeft, top, kh);
}

void MenuBar::paint (juce::Graphics& g)
{
    const auto& theme = lnf.theme;
    const auto bounds = getLocalBounds().toFloat();
    // The bar darkens from top to bottom and gets a one-pixel edge line along its bottom.
    g.setGradientFill (juce::ColourGradient::vertical (theme.menuBar, 0.0f, theme.menuBar.darker (0.45f), bounds.getHeight()));
    g.fillRect (bounds);
    g.setColour (theme.menuBarEdge);
    g.fillRect (bounds.withTop (bounds.getBottom() - 1.0f));

    if (wordmark.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (wordmark, wordmarkArea, juce::RectanglePlacement::centred);
    }
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRect (wordmarkArea.getRight() + 12.5f, (bounds.getHeight() - 26.0f) / 2.0f, 1.0f, 26.0f);

    paintTitle (g);
    for (const auto& key : keys)
        if (! key.area.isEmpty())
            key.id == MenuKey::preset ? paintPresetBox (g, key) : paintKey (g, key);
}

void MenuBar::paintTitle (juce::Graphics& g) const
{
    const auto& theme = lnf.theme;
    const auto nameFont = spaced (theme, 18.5f, true, 0.075f);
    g.setColour (theme.ink);
    g.setFont (nameFont);
    if (subtitle.isEmpty())
    {
        g.drawText (productName.toUpperCase(), titleArea, juce::Justification::centredLeft, true);
        return;
    }
    // With a subtitle, the name fills the top 62% aligned to its bottom and the subtitle starts at
    // 66%, leaving a small gap between the lines.
    g.drawText (productName.toUpperCase(), titleArea.withHeight (titleArea.getHeight() * 0.62f),
                juce::Justification::bottomLeft, true);
    g.setColour (theme.inkDim);
    g.setFont (spaced (theme, 7.4f, false, 0.3f));
    g.drawText (subtitle.toUpperCase(), titleArea.withTrimmedTop (titleArea.getHeight() * 0.66f),
                juce::Justification::topLeft, true);
}

void MenuBar::paintPresetBox (juce::Graphics& g, const Key& key) const
{
    const auto& theme = lnf.theme;
    const auto area = key.area;
    // A non-empty banner takes over the box: outline and text switch to theme.learn, and neither
    // chevron nor preset name is drawn.
    const auto bannerText = banner != nullptr ? banner() : juce::String();

    g.setColour (juce::Colour (presetBoxFill));
    g.fillRoundedRectangle (area, theme.corner);
    const auto outline = bannerText.isNotEmpty() ? theme.learn
                       : hoverKey == key.id      ? juce::Colours::white.withAlpha (0.18f)
                                                 : juce::Colours::black;
    g.setColour (outline);
    g.drawRoundedRectangle (area.reduced (0.5f), theme.corner, 1.0f);

    const auto text = area.reduced (12.0f, 0.0f);
    if (bannerText.isNotEmpty())
    {
        g.setColour (theme.learn);
        g.setFont (spaced (theme, 9.5f, true, 0.06f));
        g.drawFittedText (bannerText, text.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        return;
    }

    // The chevron gets the right 10 units of the text area, or all of it if it is narrower; the
    // name gets what is left to its left.
    const auto chevron = text.withLeft (text.getRight() - juce::jmin (text.getWidth(), 10.0f));
    const auto cx = chevron.getCentreX(), cy = chevron.getCentreY();
    g.setColour (theme.keyInk.withAlpha (0.7f));
    strokeThrough (g, { { cx - 3.5f, cy - 1.5f }, { cx, cy + 2.0f }, { cx + 3.5f, cy - 1.5f } }, 1.3f);
    paintPresetName (g, text.withRight (chevron.getX()));
}

void MenuBar::paintPresetName (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto& theme = lnf.theme;
    const auto modified = presetModified != nullptr && presetModified();
    // A modified preset gets " *" appended after the name is upper-cased.
    const auto name = (presetName != nullptr ? presetName() : juce::String()).toUpperCase() + (modified ? " *" : "");
    const auto font = spaced (theme, 10.0f, true, 0.08f);
    const juce::String separator (" / ");
    // A name containing " / " is drawn in three runs so the separator shows dimmed. The split is
    // at the first separator only; any later one stays in the tail in full ink.
    if (! name.contains (separator))
    {
        g.setColour (theme.ink);
        g.setFont (font);
        g.drawFittedText (name, area.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
        return;
    }
    juce::AttributedString text;
    text.setJustification (juce::Justification::centredLeft);
    text.setWordWrap (juce::AttributedString::none);
    text.append (name.upToFirstOccurrenceOf (separator, false, false), font, theme.ink);
    text.append (separator, font, theme.inkDim);
    text.append (name.fromFirstOccurrenceOf (separator, false, false), font, theme.ink);
    text.draw (g, area);
}

void MenuBar::paintKey (juce::Graphics& g, const Key& key) const
{
    const auto& theme = lnf.theme;
    const auto area = key.area;
    const auto id = key.id;
    // Only UNDO and REDO can be disabled, and each stays disabled while its callback is missing.
    const auto enabled = id == MenuKey::undo ? (canUndo != nullptr && canUndo())
                       : id == MenuKey::redo ? (canRedo != nullptr && canRedo())
                                             : true;
    // Without a compareSlot callback slot 0 is assumed, so A lights. VIEW lights while the display
    // is open.
    const auto slot = compareSlot != nullptr ? compareSlot() : 0;
    const auto lit = (id == MenuKey::a && slot == 0) || (id == MenuKey::b && slot == 1)
                  || (id == MenuKey::view && displayOpen != nullptr && displayOpen());

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The shadow is the key shape offset 2 down in half-opaque black under the body.
    g.fillRoundedRectangle (area.translated (0.0f, 2.0f), theme.corner);
    // Hovering brightens a key only when it is enabled.
    const auto body = hoverKey == id && enabled ? theme.keyHover : theme.key;
    g.setGradientFill (juce::ColourGradient::vertical (body, area.getY(), body.darker (0.3f), area.getBottom()));
    g.fillRoundedRectangle (area, theme.corner);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (area.reduced (0.5f), theme.corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (area.getX() + 4.0f, area.getY() + 1.0f, area.getWidth() - 8.0f, 1.0f);

    auto ink = enabled ? theme.keyInk : theme.keyInk.withAlpha (0.3f);
    auto iconArea = area;
    // A, B and VIEW carry a 12×2.5 indicator near their top edge, so their label or icon is moved
    // 3 down to clear it.
    if (id == MenuKey::a || id == MenuKey::b || id == MenuKey::view)
    {
        g.setColour (lit ? theme.accent : juce::Colour (unlitLight));
        g.fillRoundedRectangle (area.getCentreX() - 6.0f, area.getY() + 3.75f, 12.0f, 2.5f, 1.2f);
        if (lit)
            ink = theme.ink;
        iconArea = area.withTrimmedTop (3.0f);
    }
    paintIcon (g, id, ink, iconArea);

    if (id == MenuKey::midi)
    {
        const auto learning = learnMode != nullptr && learnMode();
        // While learning, alpha swings between 0.3 and 1.0 over about 785 ms (2π / 0.008). It
        // changes only when the bar is repainted, and this method schedules no repaint.
        const auto pulse = 0.65 + 0.35 * std::sin (0.008 * juce::Time::getMillisecondCounterHiRes());
        g.setColour (learning ? theme.accent.withAlpha (static_cast<float> (pulse)) : juce::Colour (unlitLight));
        // The 6-wide dot is centred 13 from the key's left edge; paintIcon moves the MIDI label 14
        // right to clear it.
        g.fillEllipse (area.getX() + 13.0f - 3.0f, area.getCentreY() - 3.0f, 6.0f, 6.0f);
    }
}

void MenuBar::paintIcon (juce::Graphics& g, MenuKey key, juce::Colour colour, juce::Rectangle<float> area) const
{
    const auto c = area.getCentre();
    const auto cx = c.x, cy = c.y;
    g.setColour (colour);
    if (key == MenuKey::save)
    {
        strokeThrough (g, { { cx, cy - 6.9f }, { cx, cy + 2.3f } }, 1.5f);
        strokeThrough (g, { { cx - 4.14f, cy - 1.84f }, { cx, cy + 2.3f }, { cx + 4.14f, cy - 1.84f } }, 1.5f);
        strokeThrough (g, { { cx - 6.9f, cy + 3.22f }, { cx - 6.9f, cy + 6.44f }, { cx + 6.9f, cy + 6.44f },
                            { cx + 6.9f, cy + 3.22f } }, 1.5f);
    }
    else if (key == MenuKey::menu)
    {
        for (const auto top : { cy - 5.86f, cy - 0.8f, cy + 4.26f })
            g.fillRoundedRectangle (cx - 6.9f, top, 13.8f, 1.6f, 0.8f);
    }
    else if (key == MenuKey::previous || key == MenuKey::next)
    {
        // d mirrors the chevron: for previous the two ends lie right of the tip, so it points
        // left, and next points right.
        const auto d = key == MenuKey::previous ? 2.53f : -2.53f;
        strokeThrough (g, { { cx + d, cy - 5.06f }, { cx - d, cy }, { cx + d, cy + 5.06f } }, 1.7f);
    }
    else if (key == MenuKey::undo || key == MenuKey::redo)
        paintArcArrow (g, c, key == MenuKey::redo);
    else if (key == MenuKey::view)
        paintScreen (g, c);
    else if (key == MenuKey::settings)
        paintGear (g, c);
    else
    {
        // Text keys: HELP is set at 12 and the others at 9.5. keyText is empty for icon keys, so
        // an icon key reaching this branch draws nothing.
        const auto& theme = lnf.theme;
        g.setFont (spaced (theme, key == MenuKey::help ? 12.0f : 9.5f, true, 0.1f));
        g.drawText (keyText (key), key == MenuKey::midi ? area.withTrimmedLeft (14.0f) : area, juce::Justification::centred, true);
    }
}

} // namespace quillmoor::hw
