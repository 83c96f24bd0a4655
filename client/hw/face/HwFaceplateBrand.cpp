// The maker's brand on the panel (badges, or bare brand zones in older
// layouts) and the substitute panel drawn when the photograph is missing.

#include "HwFaceplate.h"

#include "HwBrand.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillmoor::hw
{
namespace
{
// A piece of a badge: its height, the gap above it and how it draws itself into its rectangle.
struct Piece
{
    float height = 0.0f;
    float gap = 0.0f;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw;
};

// A negative value means the layout left the setting unset, so the fallback is used; zero is a
// real setting, so given (0.0f, 0.42f) gives 0 and given (-1.0f, 0.42f) gives 0.42.
float given (float value, float fallback)
{
    return value < 0.0f ? fallback : value;
}

// Dark ink (perceived brightness below 0.5) gets the ink version of the wordmark, and lighter ink
// gets the plain one; without brand data brandImage returns an invalid image, so callers check
// isValid or draw through drawImageFitted.
juce::Image wordmarkFor (juce::Colour ink)
{
    return ink.getPerceivedBrightness() < 0.5f ? brandWordmarkInk() : brandWordmark();
}

// Badge sizes are scaled by 1.3 before the theme is asked, so a piece 10 units tall is set in a
// 13-point font.
juce::Font badgeFont (const Theme& theme, float size, bool bold, float kerning)
{
    return theme.font (size * 1.3f, bold).withExtraKerningFactor (kerning);
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification j, float minScale)
{
    // The box grows 2 px above and 2 px below and is rounded to integers, since drawFittedText
    // takes an integer rectangle; one line is allowed, squeezed horizontally down to minScale.
    const auto area = juce::Rectangle<float> (box.getX(), box.getY() - 2.0f, box.getWidth(), box.getHeight() + 4.0f).toNearestInt();
    g.drawFittedText (text, area, j, 1, minScale);
}

Piece textPiece (const Theme& theme, juce::Colour ink, const juce::String& text, float size, bool bold, float kerning,
                 float alpha, float gap, juce::Justification j)
{
    // The piece's height is the unscaled size, and the lambda holds theme by reference, so it may
    // only be called while that theme lives; paintBadge calls every piece before it returns.
    return { size, gap, [=, &theme] (juce::Graphics& g, juce::Rectangle<float> r)
             {
                 g.setColour (ink.withMultipliedAlpha (alpha));
                 g.setFont (badgeFont (theme, size, bold, kerning));
                 drawFitted (g, text, r, j, 0.6f);
             } };
}

void paintVerticalText (juce::Graphics& g, const FaceLayout::Badge& badge, juce::Rectangle<float> rect, const Theme& theme,
                        const juce::String& shortName, const juce::String& description)
{
    // A description badge shows its own textValue when it has one and the product description
    // otherwise; any other vertical badge shows the short name.
    auto text = badge.textIsDesc ? (badge.textValue.isNotEmpty() ? badge.textValue : description) : shortName;
    // The size comes from the rect's width because the text runs along its height after rotation;
    // for a rect 20 wide with no textFrac this gives 0.42 × 20 = 8.4, capped at 26.
    const auto size = juce::jmin (given (badge.textFrac, 0.42f) * rect.getWidth(), 26.0f);
    const auto centre = rect.getCentre();
    // Restores the transform, colour and font when the function returns, so the rotation does not
    // leak into later painting.
    const juce::Graphics::ScopedSaveState saved (g);
    const auto up = badge.direction == FaceLayout::Badge::Direction::up;
    // A quarter turn about the centre: anticlockwise for up, so the text reads bottom to top, and
    // clockwise for any other direction.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi * (up ? -1.0f : 1.0f),
                                                     centre.x, centre.y));
    g.setColour (badge.ink.withMultipliedAlpha (given (badge.opacity, 0.9f)));
    g.setFont (badgeFont (theme, size, true, given (badge.spacing, 0.18f)));
    // Width and height are swapped so that the box, once rotated, covers the rect: a 20 × 120 rect
    // gets a 120 × 20 box on the same centre.
    const auto box = juce::Rectangle<float> (rect.getHeight(), rect.getWidth()).withCentre (centre);
    g.drawFittedText (text.toUpperCase(), box.toNearestInt(), juce::Justification::centred, 1, 0.6f);
}

void paintEmblem (juce::Graphics& g, juce::Rectangle<float> rect)
{
    // The emblem is the largest square centred in the rect; for a 40 × 30 rect it is 30 × 30, and
    // the mark inside is 0.72 × 30 = 21.6 wide.
    const auto s = juce::jmin (rect.getWidth(), rect.getHeight());
    const auto square = juce::Rectangle<float> (s, s).withCentre (rect.getCentre());
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1b1c1f), square.getY(), juce::Colour (0xff0b0c0d), square.getBottom()));
    g.fillRoundedRectangle (square, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // The highlight sits 1 px below the square's top, rounded to a whole pixel so that the 1 px
    // line stays sharp.
    const auto top = std::round (square.getY() + 1.0f);
    g.drawLine (square.getX() + 3.0f, top, square.getRight() - 3.0f, top, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (square, 4.0f, 1.0f);
    if (const auto mark = brandMark(); mark.isValid())
    {
        const auto w = 0.72f * s;
        // The mark's height follows its own aspect ratio from the fixed width.
        const auto h = w * static_cast<float> (mark.getHeight()) / static_cast<float> (mark.getWidth());
        g.drawImage (mark, juce::Rectangle<float> (w, h).withCentre (square.getCentre()));
    }
}

void drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, juce::Justification j)
{
    if (! image.isValid())
        return;
    // The placement takes only the justification's horizontal flag and is always vertically
    // centred; this relies on JUCE's Justification and RectanglePlacement using the same bit
    // values for left, right and centre.
    g.drawImage (image, area, juce::RectanglePlacement (j.getOnlyHorizontalFlags() | juce::RectanglePlacement::yMid));
}
} // namespace

void paintBadge (juce::Graphics& g, const FaceLayout::Badge& badge, juce::Rectangle<float> rect, const Theme& theme,
                 const juce::String& shortName, const juce::String& description)
{
    using Kind = FaceLayout::Badge::Kind;
    using Tagline = FaceLayout::Badge::Tagline;
    const auto h = rect.getHeight();
    // whenTall shows the tagline only when the badge is at least 28 tall; on always shows it; any
    // other setting never does.
    const auto tagline = badge.tagline == Tagline::whenTall ? h >= 28.0f : badge.tagline == Tagline::on;
    const auto j = badge.align;
    const auto kind = badge.kind;
    const auto ink = badge.ink;

    // Vertical text and emblems draw straight into the rect; only the other kinds build pieces for
    // the stacking below, and a kind matched by none of the branches leaves the list empty and
    // draws nothing.
    if (kind == Kind::vtext)
        return paintVerticalText (g, badge, rect, theme, shortName, description);
    if (kind == Kind::emblem)
        return paintEmblem (g, rect);

    std::vector<Piece> pieces;
    if (kind == Kind::wordmark || kind == Kind::nameplate)
    {
        // The wordmark defaults to 16% of the height on a nameplate and 60% on a bare wordmark,
        // capped at 13; a 40-tall wordmark badge gives 24, which is capped to 13.
        const auto height = juce::jmin (given (badge.wordmarkFrac, kind == Kind::nameplate ? 0.16f : 0.6f) * h, 13.0f);
        const auto opacity = given (badge.opacity, 0.86f);
        pieces.push_back ({ height, 0.0f, [=] (juce::Graphics& gg, juce::Rectangle<float> r)
                            {
                                // The opacity is set back to 1 afterwards so that the pieces drawn
                                // after this one are not faded.
                                gg.setOpacity (opacity);
                                drawImageFitted (gg, wordmarkFor (ink), r, j);
                                gg.setOpacity (1.0f);
                            } });
    }
    if (kind == Kind::nameplate || kind == Kind::name)
    {
        // The default name size is 30% of the height on a nameplate, 34% for a name with a tagline
        // below it, and 80% for a name alone; a 30-tall name badge without a tagline gets 24,
        // under the cap of 26.
        const auto fallback = kind == Kind::nameplate ? 0.3f : (tagline ? 0.34f : 0.8f);
        const auto size = juce::jmin (given (badge.nameFrac, fallback) * h, 26.0f);
        const auto alpha = given (badge.opacity, 0.9f);
        pieces.push_back (textPiece (theme, ink, shortName.toUpperCase(), size, true, given (badge.spacing, 0.08f), alpha,
                                     kind == Kind::nameplate ? 0.11f * h : 0.0f, j));
        if (tagline)
        {
            // The tagline is 36% of the name's size but never below 5.6, sits 0.7 of its own size
            // below the name, and is drawn at 85% of the name's alpha.
            const auto small = juce::jmax (5.6f, 0.36f * size);
            const auto text = badge.taglineText.isNotEmpty() ? badge.taglineText : description;
            pieces.push_back (textPiece (theme, ink, text.toUpperCase(), small, false, 0.32f, 0.85f * alpha, 0.7f * small, j));
        }
    }
    else if (kind == Kind::text)
    {
        pieces.push_back (textPiece (theme, ink, badge.text, juce::jmin (given (badge.textFrac, 0.42f) * h, 26.0f), true,
                                     given (badge.spacing, 0.12f), given (badge.opacity, 0.92f), 0.0f, j));
    }
    else if (kind == Kind::desc)
    {
        // Description text is capped at 9, so it stays small even on a tall badge.
        pieces.push_back (textPiece (theme, ink, description.toUpperCase(), juce::jmin (given (badge.descFrac, 0.42f) * h, 9.0f),
                                     false, given (badge.spacing, 0.24f), given (badge.opacity, 0.9f), 0.0f, j));
    }
    else if (kind == Kind::inlineName)
    {
        // Name and tagline share one line: the bold name at size n, then a gap of 0.7n, then the
        // tagline in plain type at 0.82n.
        const auto n = juce::jmin (given (badge.nameFrac, 0.55f) * h, 26.0f);
        const auto kerning = given (badge.spacing, 0.14f);
        const auto alpha = given (badge.opacity, 0.92f);
        const auto second = (badge.taglineText.isNotEmpty() ? badge.taglineText : description).toUpperCase();
        const auto first = shortName.toUpperCase();
        pieces.push_back ({ n, 0.0f, [=, &theme] (juce::Graphics& gg, juce::Rectangle<float> r)
                            {
                                const auto bold = badgeFont (theme, n, true, kerning);
                                const auto plain = badgeFont (theme, 0.82f * n, false, kerning);
                                // Both widths are measured with the fonts they are drawn in, so
                                // the total is the line's real width.
                                const auto w1 = bold.getStringWidthFloat (first);
                                const auto w2 = plain.getStringWidthFloat (second);
                                const auto total = w1 + 0.7f * n + w2;
                                // Centred lines start half the total left of the centre,
                                // right-justified lines end at the right edge, and any other
                                // justification starts at the left edge.
                                auto x = j == juce::Justification::centred ? r.getCentreX() - total / 2.0f
                                       : j == juce::Justification::centredRight ? r.getRight() - total : r.getX();
                                gg.setColour (ink.withMultipliedAlpha (alpha));
                                gg.setFont (bold);
                                // Each run gets a box 2 px wider than its text and 4 px taller
                                // than the piece, with no ellipsis, so that measured text is not
                                // cut short.
                                gg.drawText (first, juce::Rectangle<float> (x, r.getY() - 2.0f, w1 + 2.0f, r.getHeight() + 4.0f),
                                             juce::Justification::centredLeft, false);
                                x += w1 + 0.7f * n;
                                gg.setFont (plain);
                                gg.drawText (second, juce::Rectangle<float> (x, r.getY() - 2.0f, w2 + 2.0f, r.getHeight() + 4.0f),
                                             juce::Justification::centredLeft, false);
                            } });
    }

    // The stack's height counts every piece's gap as well as its height.
    float total = 0.0f;
    for (const auto& piece : pieces)
        total += piece.height + piece.gap;
    using VAlign = FaceLayout::Badge::VAlign;
    // A top badge starts at the rect's top, a bottom badge ends 2 px above the bottom, and any
    // other badge is centred; a 40-tall rect holding a 20-tall stack starts 10 below the top.
    auto y = badge.valign == VAlign::top      ? rect.getY()
           : badge.valign == VAlign::bottom ? rect.getBottom() - 2.0f - total
                                            : rect.getCentreY() - total / 2.0f;
    for (const auto& piece : pieces)
    {
        // The gap is added before each piece, the first one included, so a first piece's gap
        // offsets it from the computed start.
        y += piece.gap;
        piece.draw (g, { rect.getX(), y, rect.getWidth(), piece.height });
        y += piece.height;
    }
}

void Faceplate::paintBrand (juce::Graphics& g)
{
    // A layout without badges falls back to its brand zones.
    if (layout.badges.empty())
        return paintZones (g);
    const auto e = scaleFactor();
    const auto& product = processor.unitSpec().product;
    for (const auto& badge : layout.badges)
        if (badge.id != "meter_face")
            paintBadge (g, badge, badge.rect * e, lnf.theme, product.shortName, product.description);
}

void Faceplate::paintZones (juce::Graphics& g)
{
    const auto e = scaleFactor();
    const auto& product = processor.unitSpec().product;
    const auto& theme = lnf.theme;
    // The flags are computed over all zones before any is drawn, because what each zone draws
    // depends on which other zones exist.
    const auto has = [this] (auto predicate) { return std::any_of (layout.zones.begin(), layout.zones.end(), predicate); };
    const auto isModel = [] (const FaceLayout::Zone& z)
    { return z.id == "model" || (z.id != "wordmark" && z.id != "nameplate" && z.was.containsIgnoreCase ("model number")); };
    const auto hasLogo = has ([] (const auto& z) { return z.id == "logo"; });
    const auto hasModel = has (isModel);
    const auto hasNameZone = has ([] (const auto& z) { return z.id == "wordmark" || z.id == "nameplate"; });
    const auto hasWordmark = has ([] (const auto& z) { return z.id == "wordmark"; });

    for (const auto& zone : layout.zones)
    {
        // The ink is chosen from the zone's unscaled rect, while drawing uses the scaled copy r.
        const auto ink = inkFor (zone.rect);
        const auto r = zone.rect * e;
        const auto h = r.getHeight();
        const auto model = isModel (zone);
        // When a wordmark zone exists, model zones draw nothing.
        if (model && hasWordmark)
            continue;
        // When a model zone elsewhere carries the name, the nameplate shows only the description
        // at 42% of its height, and nothing at all when the description is empty.
        if (zone.id == "nameplate" && hasModel)
        {
            if (product.description.isNotEmpty())
            {
                g.setColour (ink.withMultipliedAlpha (0.85f));
                g.setFont (theme.font (0.42f * h, true).withExtraKerningFactor (0.2f));
                g.drawFittedText (product.description.toUpperCase(), r.toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
            }
            continue;
        }
        if (zone.id == "wordmark" || zone.id == "nameplate" || model)
        {
            auto y = r.getY() + 0.06f * h;
            // Only a wordmark or nameplate zone draws the wordmark image, and only when no logo
            // zone exists to draw it instead.
            if (! model && ! hasLogo)
            {
                if (const auto image = wordmarkFor (ink); image.isValid())
                {
                    const auto ih = 0.16f * h;
                    // The image is 16% of the zone's height, with its width taken from the image's
                    // aspect ratio.
                    const auto iw = ih * static_cast<float> (image.getWidth()) / static_cast<float> (image.getHeight());
                    g.setOpacity (0.9f);
                    g.drawImage (image, { r.getX(), y, iw, ih });
                    g.setOpacity (1.0f);
                }
                // The name moves down by 27% of the height (image plus gap) even when the image is
                // invalid, so the text sits in the same place either way.
                y += 0.16f * h + 0.11f * h;
            }
            // A model zone's name is larger (34% of the height) and centred; the others are 30%
            // and left-aligned.
            const auto s = model ? 0.34f * h : 0.3f * h;
            const auto j = model ? juce::Justification::centred : juce::Justification::centredLeft;
            g.setColour (ink.withMultipliedAlpha (0.92f));
            g.setFont (theme.font (s, true).withExtraKerningFactor (0.06f));
            g.drawFittedText (product.shortName.toUpperCase(), juce::Rectangle<float> (r.getX(), y, r.getWidth(), 1.15f * s).toNearestInt(), j, 1, 0.7f);
            // A model zone leaves the description out when a wordmark or nameplate zone exists;
            // the other zones always show a non-empty description.
            if (product.description.isNotEmpty() && (! model || ! hasNameZone))
            {
                // The description is 9% of the height but at least 6, and starts 1.2 name sizes
                // below the name's top.
                const auto small = juce::jmax (0.09f * h, 6.0f);
                g.setColour (ink.withMultipliedAlpha (0.8f));
                g.setFont (theme.font (small, false).withExtraKerningFactor (0.3f));
                g.drawFittedText (product.description.toUpperCase(),
                                  juce::Rectangle<float> (r.getX(), y + 1.2f * s, r.getWidth(), 1.4f * small).toNearestInt(), j, 1, 0.6f);
            }
        }
        else if (zone.id == "badge" || zone.id == "emblem")
        {
            // The square fills the height less a 6% margin above and below, and is clamped at
            // zero; a 50-tall zone gives a 44 square whose top is 3 below the zone's top.
            const auto side = juce::jmax (h - 2.0f * 0.06f * h, 0.0f);
            const auto square = juce::Rectangle<float> (side, side).withCentre ({ r.getCentreX(), r.getY() + 0.06f * h + side / 2.0f });
            g.setColour (juce::Colour (0xff101113));
            // The corner radius is 12% of the side, and the mark is inset by 18% of the side on
            // each edge.
            g.fillRoundedRectangle (square, 0.12f * side);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.drawRoundedRectangle (square.reduced (1.0f), 0.12f * side, 1.0f);
            if (const auto mark = brandMark(); mark.isValid())
                g.drawImage (mark, square.reduced (0.18f * side), juce::RectanglePlacement::centred);
        }
        else if (zone.id == "logo")
        {
            if (const auto image = wordmarkFor (ink); image.isValid())
            {
                const auto aspect = static_cast<float> (image.getWidth()) / static_cast<float> (image.getHeight());
                // The logo is 32% of the zone's height tall unless that would make it wider than
                // 95% of the zone; with h = 100 and an aspect ratio of 4 it is 128 wide, as long
                // as the zone is at least about 135 wide. Zones with any other id draw nothing.
                const auto w = juce::jmin (0.95f * r.getWidth(), 0.32f * h * aspect);
                g.drawImage (image, juce::Rectangle<float> (w, w / aspect).withCentre (r.getCentre()));
            }
        }
    }
}

void Faceplate::paintPlaceholder (juce::Graphics& g)
{
    const auto& theme = lnf.theme;
    const auto bounds = getLocalBounds().toFloat();
    const auto W = bounds.getWidth();
    const auto H = bounds.getHeight();
    const auto e = scaleFactor();

    // The gradient runs over the whole component height, from a lightened to a darkened panel
    // colour.
    g.setGradientFill (juce::ColourGradient::vertical (theme.panel.brighter (0.12f), 0.0f, theme.panel.darker (0.12f), H));
    g.fillRect (bounds);
    // The fixed seed gives the same light and dark pattern of stripes, one every 2 px, on every
    // paint, so repaints do not flicker.
    juce::Random random (47);
    for (int y = 0; static_cast<float> (y) < H; y += 2)
    {
        g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.025f));
        g.fillRect (0.0f, static_cast<float> (y), W, 1.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRect (bounds, 1.0f);

    const auto s = 18.0f * e;
    // Screw centres sit 2.5% in from the left and right edges and 8% in from the top and bottom;
    // each is 36 scaled units across, with a slot 1.4 radii long.
    for (const auto& [fx, fy] : { std::pair { 0.025f, 0.08f }, { 0.975f, 0.08f }, { 0.025f, 0.92f }, { 0.975f, 0.92f } })
    {
        const juce::Point<float> c (fx * W, fy * H);
        g.setColour (theme.panel.darker (0.35f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * s, 2.0f * s).withCentre (c));
        g.setColour (theme.panel.brighter (0.3f));
        g.drawLine (c.x - 0.7f * s, c.y, c.x + 0.7f * s, c.y, 1.5f);
    }

    // With zones, paintBrand draws badges when the layout has any and the zones otherwise; with no
    // zones, the fixed wordmark and name below are drawn, even when the layout has badges.
    if (! layout.zones.empty())
    {
        paintBrand (g);
    }
    else
    {
        // The fallback brand sits at fixed layout positions scaled by the faceplate's factor, and
        // the heights are clamped so they are never negative.
        drawImageFitted (g, brandWordmarkInk(), { 170.0f * e, 70.0f * e, 600.0f * e, juce::jmax (30.0f * e, 0.0f) },
                         juce::Justification::centredLeft);
        g.setColour (theme.panelInk);
        g.setFont (theme.font (juce::jmax (58.0f * e, 10.0f), true).withExtraKerningFactor (0.04f));
        g.drawText (processor.unitSpec().product.shortName.toUpperCase(),
                    juce::Rectangle<float> (170.0f * e, 106.0f * e, 600.0f * e, juce::jmax (64.0f * e, 0.0f)),
                    juce::Justification::centredLeft, true);
    }
    // Captions are drawn after the brand, so they lie on top of it.
    paintCaptions (g);

    g.setColour (theme.panelInk.withAlpha (0.45f));
    g.setFont (theme.font (juce::jmax (18.0f * e, 8.0f), false));
    // The "placeholder panel" label sits in the bottom-right corner, inside a 40-unit side inset
    // and a 14-unit top and bottom inset.
    const auto inset = bounds.withTrimmedLeft (40.0f * e).withTrimmedRight (40.0f * e).withTrimmedTop (14.0f * e).withTrimmedBottom (14.0f * e);
    g.drawText ("placeholder panel", inset, juce::Justification::bottomRight, true);
}

void Faceplate::paintCaptions (juce::Graphics& g)
{
    const auto& theme = lnf.theme;
    const auto e = scaleFactor();
    g.setColour (theme.panelInk);
    const auto atAngle = [] (juce::Point<float> c, float radius, float degrees)
    { return c.getPointOnCircumference (radius, juce::degreesToRadians (degrees)); };

    // A column of lamps leaves no room for captions between them: a lamp's
    // caption that would cover another control is left out.
    const auto coversAnother = [this] (const ControlSpec& self, juce::Rectangle<float> box)
    {
        return std::any_of (layout.controls.begin(), layout.controls.end(), [&] (const ControlSpec& other)
                            { return &other != &self && areaOf (other).intersects (box); });
    };
    const auto caption = [&] (const ControlSpec& spec, const juce::String& text, juce::Rectangle<float> box)
    {
        // Only lamps can lose their caption; every other control's caption is always drawn.
        if (spec.kind != ControlSpec::Kind::lamp || ! coversAnother (spec, box))
            g.drawText (text, box, juce::Justification::centred, true);
    };

    for (const auto& spec : layout.controls)
    {
        const auto area = areaOf (spec);
        const auto c = area.getCentre();
        const auto w = area.getWidth();
        const auto isMeter = spec.kind == ControlSpec::Kind::vu || spec.kind == ControlSpec::Kind::display;
        // VU meters and displays get no label caption.
        if (spec.label.isNotEmpty() && ! isMeter)
        {
            g.setFont (theme.font (juce::jmax (26.0f * e, 8.0f), true));
            const auto lamp = spec.kind == ControlSpec::Kind::lamp;
            // A lamp's caption is centred 23.8 scaled units below the lamp and may be four lamps
            // wide; any other caption sits 25.5 units above its control and is 2.2 controls wide.
            const auto middle = lamp ? area.getBottom() + 23.8f * e : area.getY() - 25.5f * e;
            caption (spec, spec.label, juce::Rectangle<float> ((lamp ? 4.0f : 2.2f) * w, 34.0f * e).withCentre ({ c.x, middle }));
        }
        const auto isSwitch = spec.kind == ControlSpec::Kind::selector || spec.kind == ControlSpec::Kind::lever
                           || spec.kind == ControlSpec::Kind::toggle;
        if (isSwitch && ! spec.labels.isEmpty())
        {
            g.setFont (theme.font (juce::jmax (19.0f * e, 7.0f), true));
            const auto n = spec.labels.size();
            const auto radius = w / 2.0f + 34.0f * e;
            for (int i = 0; i < n; ++i)
            {
                // Without explicit angles the labels spread evenly from −35 to +35 degrees: three
                // labels land at −35, 0 and 35, two at −35 and 35, and a single label at −35.
                float a = -35.0f + static_cast<float> (i) * 70.0f / static_cast<float> (n < 3 ? 1 : n - 1);
                // Explicit angles are used only when there is exactly one for each label; a toggle
                // without them puts its second label straight above and the other straight below.
                if (static_cast<int> (spec.angles.size()) == n)
                    a = spec.angles[static_cast<size_t> (i)];
                else if (spec.kind == ControlSpec::Kind::toggle)
                    a = i == 1 ? 0.0f : 180.0f;
                g.drawText (spec.labels[i], juce::Rectangle<float> (170.0f * e, 30.0f * e).withCentre (atAngle (c, radius, a)),
                            juce::Justification::centred, true);
            }
        }
        if (spec.kind == ControlSpec::Kind::knob && spec.labels.size() == 2)
        {
            g.setFont (theme.font (juce::jmax (18.0f * e, 7.0f), false));
            const auto radius = w / 2.0f + 18.0f * e;
            // The end labels sit 12 degrees beyond each end of the sweep, on a circle 18 scaled
            // units outside the knob.
            auto first = juce::Rectangle<float> (120.0f * e, 26.0f * e).withCentre (atAngle (c, radius, spec.minAngle - 12.0f));
            auto last = juce::Rectangle<float> (120.0f * e, 26.0f * e).withCentre (atAngle (c, radius, spec.maxAngle + 12.0f));
            // A sweep of nearly a full turn puts both ends at the bottom: set them side by side.
            const auto overlap = first.getIntersection (last).getWidth();
            if (overlap > 0.0f)
            {
                // Each box moves away from the other by half the overlap plus 4 units, leaving an
                // 8-unit gap, and the texts are then justified towards that gap.
                first.translate (-0.5f * overlap - 4.0f * e, 0.0f);
                last.translate (0.5f * overlap + 4.0f * e, 0.0f);
            }
            g.drawText (spec.labels[0], first, overlap > 0.0f ? juce::Justification::centredRight : juce::Justification::centred, true);
            g.drawText (spec.labels[1], last, overlap > 0.0f ? juce::Justification::centredLeft : juce::Justification::centred, true);
        }
    }
}

} // namespace quillmoor::hw
