/*
 * Draws the panel's screen print in white on a transparent, panel-sized image and returns its
 * alpha as a coverage mask, which the panel tints with printInk. printMask draws each knob's scale
 * and caption, each toggle's caption and ON/OFF marks, and each lamp's label, then the dB heading
 * and the divider rules. Since everything is drawn in one colour, overlapping marks simply merge
 * their coverage. Positions come from the Panel and from angleOfValue, so the print lines up with
 * the knob art and with the angles written to controls.json.
 */
#include "Legends.h"

#include "Type.h"

#include <cmath>

namespace artgen
{

namespace
{
// Dial scale geometry, art pixels from the knob axis.
constexpr float tickInner = 73.0f;
constexpr float tickOuter = 84.0f;
constexpr float tickWidth = 2.6f;
constexpr float figureRadius = 101.0f;
constexpr float figureHeight = 19.0f;
constexpr float captionRise = 134.0f;

// Degrees run clockwise from twelve o'clock with y pointing down, so 0° gives (cx, cy − r) and 90°
// gives (cx + r, cy).
juce::Point<float> polar (juce::Point<float> centre, float radius, float degrees)
{
    const float a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

void drawScale (juce::Graphics& g, const KnobPlace& knob)
{
    // Draws a tick for every whole value from 0 to 11, 30° apart from −165° to 165°, even where
    // the dial has no legend; figures are printed only at the dial's detents.
    for (int value = 0; value <= 11; ++value)
    {
        const float angle = angleOfValue (static_cast<float> (value));
        juce::Path tick;
        tick.startNewSubPath (polar (knob.centre, tickInner, angle));
        tick.lineTo (polar (knob.centre, tickOuter, angle));
        g.strokePath (tick, juce::PathStrokeType (tickWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto figures = typeface (figureHeight, false);
    for (const auto& detent : knob.dial->detents)
        drawInkCentred (g, detent.text, figures, polar (knob.centre, figureRadius, angleOfValue (detent.value)));
}

// The dial's name in bold capitals with its unit set smaller beside it, the pair centred over the knob.
void drawCaption (juce::Graphics& g, const KnobPlace& knob)
{
    const auto name = typeface (22.0f, true, 0.10f);
    const auto unit = typeface (17.0f, false, 0.04f);
    const float gap = 9.0f;
    const float nameWidth = inkWidth (knob.dial->caption, name);
    const float total = nameWidth + gap + inkWidth (knob.dial->unit, unit);
    // Name, gap and unit are centred as one run: a 100-pixel name and a 40-pixel unit give a total
    // of 149, so left is centre.x − 74.5.
    const float left = knob.centre.x - total * 0.5f;
    const float y = knob.centre.y - captionRise;

    drawInkBeside (g, knob.dial->caption, name, left, y, false);
    auto unitPath = textOutline (knob.dial->unit, unit);
    const auto namePath = textOutline (knob.dial->caption, name);
    // Units share the caption's baseline rather than its middle.
    unitPath.applyTransform (juce::AffineTransform::translation (left + nameWidth + gap - unitPath.getBounds().getX(),
                                                                 y + namePath.getBounds().getHeight() * 0.5f));
    g.fillPath (unitPath);
}

void drawToggleCaption (juce::Graphics& g, const TogglePlace& toggle)
{
    const bool link = toggle.id == "link";
    // The link switch's caption sits 108 pixels above its bushing, every other switch's 80.
    const float rise = link ? 108.0f : 80.0f;
    const auto font = typeface (17.0f, true, 0.10f);
    drawInkCentred (g, toggle.caption, font, toggle.centre.toFloat().translated (0.0f, -rise));

    // Small position marks beside the lever's two ends, on the side towards
    // the middle of the panel so the two channels mirror.
    const auto marks = typeface (11.5f, false, 0.08f);
    // Toggles whose ids start with r_ put their marks 34 pixels to the left, the others 34 to the
    // right; ON sits 48 pixels above the bushing and OFF 48 below.
    const bool leftSide = toggle.id.startsWith ("r_");
    const float side = static_cast<float> (toggle.centre.x) + (leftSide ? -34.0f : 34.0f);
    drawInkBeside (g, "ON", marks, side, static_cast<float> (toggle.centre.y) - 48.0f, leftSide);
    drawInkBeside (g, "OFF", marks, side, static_cast<float> (toggle.centre.y) + 48.0f, leftSide);
}

void drawLampFigure (juce::Graphics& g, const LampPlace& lamp)
{
    // Amber lamps get a smaller bold face with tracking, the others a larger regular face.
    const auto font = typeface (lamp.amber ? 14.5f : 15.5f, lamp.amber, lamp.amber ? 0.08f : 0.0f);
    // Labels start 22.5 pixels from the lamp centre, 7 beyond the bezel, on the side that
    // labelOnLeft picks.
    const float gap = lampStrip::bezelRadius + 7.0f;
    const auto c = lamp.centre.toFloat();
    if (lamp.labelOnLeft)
        drawInkBeside (g, lamp.label, font, c.x - gap, c.y, true);
    else
        drawInkBeside (g, lamp.label, font, c.x + gap, c.y, false);
}

// The "GR dB" heading over each lamp column and a thin rule that sets the
// switches apart from the dials.
void drawFurniture (juce::Graphics& g, const Panel& p)
{
    const auto heading = typeface (13.0f, true, 0.12f);
    for (const auto& lamp : p.lamps)
        if (lamp.label == "19.5")
        {
            // Only a lamp labelled 19.5 carries the heading, placed 27 pixels above its centre and
            // 26 pixels out to its label side.
            const auto c = lamp.centre.toFloat();
            const float x = lamp.labelOnLeft ? c.x - 26.0f : c.x + 26.0f;
            drawInkBeside (g, "dB", heading, x, c.y - 27.0f, lamp.labelOnLeft);
        }

    // Two rules mirrored about the panel's middle, at x 1096 and 2104, each 1.6 pixels wide and
    // running from y 52 to 532.
    for (const float x : { 1096.0f, static_cast<float> (panelSize::width) - 1096.0f })
        g.fillRect (juce::Rectangle<float> (x - 0.8f, 52.0f, 1.6f, 480.0f));
}
} // namespace

juce::Colour printInk()
{
    return juce::Colour (0xffe9e7e0);
}

std::vector<float> printMask (const Panel& p)
{
    // The layer starts cleared to transparent, so untouched pixels read as zero coverage.
    juce::Image layer (juce::Image::ARGB, panelSize::width, panelSize::height, true, juce::SoftwareImageType());
    {
        // The Graphics lives in its own scope, so it is destroyed before the pixels are read back.
        juce::Graphics g (layer);
        g.setColour (juce::Colours::white);
        for (const auto& knob : p.knobs)
        {
            drawScale (g, knob);
            drawCaption (g, knob);
        }
        for (const auto& toggle : p.toggles)
            drawToggleCaption (g, toggle);
        for (const auto& lamp : p.lamps)
            drawLampFigure (g, lamp);
        drawFurniture (g, p);
    }

    // Row-major, indexed y × width + x, holding 3200 × 584 = 1,868,800 values.
    std::vector<float> mask (static_cast<size_t> (panelSize::width * panelSize::height));
    const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readOnly);
    // Only alpha is kept; everything was drawn in white, so alpha alone is the coverage.
    for (int y = 0; y < panelSize::height; ++y)
        for (int x = 0; x < panelSize::width; ++x)
            mask[static_cast<size_t> (y * panelSize::width + x)] = data.getPixelColour (x, y).getFloatAlpha();
    return mask;
}

} // namespace artgen
