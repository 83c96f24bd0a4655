// The display unit's drawing: chassis with ears or screws, caption and trace
// switches, the glass window and the advanced strip.

#include "HwDisplayUnit.h"
#include "HwFaceplate.h"

namespace quillmoor::hw
{

// Picks caption ink by the finish's perceived brightness: dark ink above 0.45, light ink at or
// below it. paintChassis uses the same split to choose its dark shading, so text and chassis stay
// in contrast.
juce::Colour DisplayUnit::chassisInk() const
{
    return juce::Colour (finish.getPerceivedBrightness() > 0.45f ? 0xff1f2124 : 0xffe4e7ea);
}

void DisplayUnit::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintTraceKeys (g);
    paintStrip (g);
}

void DisplayUnit::paintBackground (juce::Graphics& g)
{
    // The displays repaint many times a second and see through to the chassis and glass, whose
    // gradients and grain cost far more than copying them from an image drawn once per size.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The cache is sized in physical pixels, at least 1 so a zero-sized unit still gets a valid
    // image. A 400-unit-wide unit at scale 2 gives w = 800.
    const int w = std::max (1, juce::roundToInt (static_cast<float> (getWidth()) * scale));
    const int h = std::max (1, juce::roundToInt (static_cast<float> (getHeight()) * scale));
    // The image is redrawn only when it is missing or when the scale or pixel size has changed;
    // every other paint reuses it.
    if (background.isNull() || scale != backgroundScale || background.getWidth() != w || background.getHeight() != h)
    {
        // Opaque inside a window, so copying it needs no blending there.
        background = juce::Image (isOpaque() ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
        // Kept because a scale change can round to the same w and h, and would otherwise go
        // unnoticed.
        backgroundScale = scale;
        juce::Graphics bg (background);
        // Scales component coordinates up to the image's pixels (800 / 400 = 2 in the example), so
        // the painting helpers draw in their usual units at full resolution. The max guards a zero
        // width or height.
        bg.addTransform (juce::AffineTransform::scale (static_cast<float> (w) / static_cast<float> (std::max (1, getWidth())),
                                                       static_cast<float> (h) / static_cast<float> (std::max (1, getHeight()))));
        paintSurroundings (bg);
        paintChassis (bg);
        paintGlassWindow (bg);
    }
    // Draws the image back through the inverse scale, 400 / 800. The context's own physical scale
    // then undoes this, so each cached pixel lands on one screen pixel.
    g.drawImageTransformed (background, juce::AffineTransform::scale (static_cast<float> (std::max (1, getWidth())) / static_cast<float> (w),
                                                                      static_cast<float> (std::max (1, getHeight())) / static_cast<float> (h)));
}

// Inside a window the unit is opaque, so that its displays' many repaints a
// second stop at it instead of repainting the window behind; what the window
// shows around the chassis's rounded corners is drawn here, into the cached image.
void DisplayUnit::paintSurroundings (juce::Graphics& g)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const juce::Graphics::ScopedSaveState state (g);
    // The parent paints in its own coordinates, so shifting the origin by minus this unit's
    // position puts the part of the parent under the unit at the image's origin. Only the parent's
    // own paint runs, not its other children.
    g.setOrigin (-getPosition());
    parent->paint (g);
}

void DisplayUnit::paintChassis (juce::Graphics& g)
{
    const auto& t = lnf.theme;
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    const bool dark = finish.getPerceivedBrightness() <= 0.45f;
    g.setGradientFill (juce::ColourGradient::vertical (finish.brighter (dark ? 0.035f : 0.1f), 0.0f, finish.darker (0.16f), h));
    g.fillRoundedRectangle (bounds, 3.0f);

    // A fixed seed gives the same sequence of light and dark lines on each rebuild: one 1-px line
    // of white or black at 2% on every second row.
    juce::Random grain (47);
    for (int y = 0; y < getHeight(); y += 2)
    {
        g.setColour ((grain.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (0.02f));
        g.fillRect (0.0f, static_cast<float> (y), w, 1.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    const float e = t.earWidth;
    // Side-by-side units get two ears. Each ear has a faint seam at its inner edge and two 20 by
    // 10 slots, centred across the ear at 18% and 82% of the height. With an ear width of 40, the
    // left slots start at x = 10.
    if (! stacked)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillRect (e, 2.0f, 1.0f, h - 4.0f);
        g.fillRect (w - e, 2.0f, 1.0f, h - 4.0f);
        g.setColour (t.window);
        for (float left : { e / 2 - 10.0f, w - e + e / 2 - 10.0f })
            for (float y : { 0.18f * h - 5.0f, 0.82f * h - 5.0f })
                g.fillRoundedRectangle (left, y, 20.0f, 10.0f, 5.0f);
    }
    else
    {
        // Stacked units show four screws 15 px in from each corner. Each is a 10-px head with a
        // radial gradient lit from its upper left and a slot turned by -0.61 radians.
        for (auto c : { juce::Point<float> (15, 15), { 15, h - 15 }, { w - 15, 15 }, { w - 15, h - 15 } })
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dde1), c - juce::Point<float> (1.5f, 2.0f),
                                                     juce::Colour (0xff3a3d42), c + juce::Point<float> (5.0f, 5.0f), true));
            g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (c));
            juce::Path slot;
            slot.addRectangle (-3.5f, -0.6f, 7.0f, 1.2f);
            slot.applyTransform (juce::AffineTransform::rotation (-0.61f).translated (c));
            g.setColour (juce::Colour (0xff2a2c2f));
            g.fillPath (slot);
        }
    }

    g.setColour (chassisInk().withAlpha (0.82f));
    g.setFont (t.font (10.0f, true).withExtraKerningFactor (0.22f));
    // The caption sits at a fixed spot on stacked units; otherwise it sits just right of the left
    // ear, across the full header height.
    const auto captionArea = stacked ? juce::Rectangle<float> (32.0f, 16.0f, 0.6f * w, 18.0f)
                                     : juce::Rectangle<float> (e + 18.0f, 0.0f, 0.6f * w, t.unitHeader);
    // A non-empty notice replaces the caption entirely rather than sitting beside it.
    if (notice.isEmpty())
    {
        g.drawText (captionLine, captionArea, juce::Justification::centredLeft, true);
        return;
    }

    // A warning mark like a lit trace switch, in the warning colour.
    const juce::Point<float> mark (captionArea.getX() + 4.0f, captionArea.getCentreY());
    g.setColour (t.overRed.withAlpha (0.35f));
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (mark));
    g.setColour (t.overRed);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (mark));
    g.setColour (chassisInk());
    g.setFont (t.font (11.0f, true));
    g.drawText (notice, captionArea.withTrimmedLeft (14.0f), juce::Justification::centredLeft, true);
}

void DisplayUnit::paintTraceKeys (juce::Graphics& g)
{
    const auto& t = lnf.theme;
    g.setFont (t.font (8.5f, true).withExtraKerningFactor (0.2f));
    for (const auto& k : traceKeys)
    {
        // Each key's state is read from the processor at paint time, which is why the keys are
        // drawn outside the cached background.
        const bool on = processor.getViewProperty (k.key, true);
        // The lamp sits 7 px into the chip, and the label starts 15 px in, clear of the 11-px halo
        // around the lamp.
        const juce::Point<float> dot (k.chip.getX() + 7.0f, k.chip.getCentreY());
        if (on)
        {
            g.setColour (t.accent.withAlpha (0.35f));
            g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (dot));
        }
        g.setColour (on ? t.accent : juce::Colour (0xff3a3e44));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot));
        g.setColour (chassisInk().withAlpha (0.82f));
        g.drawText (k.label, k.chip.withTrimmedLeft (15.0f), juce::Justification::centredLeft, false);
    }
}

void DisplayUnit::paintGlassWindow (juce::Graphics& g)
{
    const auto screen = screenArea();
    // The glass stops 6 px above the bottom of the screen area. With no width or height left there
    // is nothing to draw.
    const float h = screen.getHeight() - 6.0f;
    if (screen.getWidth() <= 0.0f || h <= 0.0f)
        return;
    const auto& t = lnf.theme;
    const juce::Rectangle<float> glass (screen.getX(), screen.getY(), screen.getWidth(), h);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (glass.expanded (1.5f), 10.0f, 1.0f);
    // A radial gradient centred at the top middle of the glass, reaching the bezel colour 60 px
    // below the glass's bottom edge.
    g.setGradientFill (juce::ColourGradient (t.displayGlass, glass.getCentreX(), glass.getY(), t.displayBezel,
                                             glass.getCentreX(), glass.getY() + h + 60.0f, true));
    g.fillRoundedRectangle (glass, 9.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (glass, 9.0f, 1.5f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.55f), glass.getY(),
                                                       juce::Colours::transparentBlack, glass.getY() + 14.0f));
    g.fillRoundedRectangle (glass.withHeight (14.0f), 9.0f);

    juce::Path glare;
    glare.addTriangle (glass.getX(), glass.getY(), glass.getX() + 0.35f * glass.getWidth(), glass.getY(), glass.getX(), glass.getY() + 0.6f * h);
    g.setColour (juce::Colours::white.withAlpha (0.03f));
    g.fillPath (glare);

    // Each divider is a 1-px line inset 8 px from the top and bottom of the screen area. It is
    // clear at both ends and 9% white at its middle.
    for (float x : dividers)
    {
        juce::ColourGradient line = juce::ColourGradient::vertical (juce::Colours::transparentWhite, screen.getY() + 8.0f,
                                                                    juce::Colours::transparentWhite, screen.getBottom() - 8.0f);
        line.addColour (0.5, juce::Colours::white.withAlpha (0.09f));
        g.setGradientFill (line);
        g.fillRect (x, screen.getY() + 8.0f, 1.0f, screen.getHeight() - 16.0f);
    }
}

void DisplayUnit::paintStrip (juce::Graphics& g)
{
    if (controls.empty())
        return;
    const auto& t = lnf.theme;
    const auto strip = stripArea();
    const auto ink = chassisInk();
    g.setColour (ink.withAlpha (0.45f));
    g.setFont (t.font (7.6f, true).withExtraKerningFactor (0.3f));
    g.drawText ("ADVANCED", juce::Rectangle<float> (strip.getRight() - 120.0f, strip.getY(), 116.0f, strip.getHeight()),
                juce::Justification::centredRight, false);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& c = *controls[i];
        const auto b = c.getBounds().toFloat();
        // Knob labels sit at a fixed height, 9 px below the strip's top. Other keys are labelled 8
        // px above their own top edge.
        const bool knob = c.pressStyle == StripKey::turn;
        g.setColour (ink.withAlpha (0.82f));
        g.setFont (t.font (7.6f, true).withExtraKerningFactor (0.16f));
        g.drawText (c.controlSpec().label.toUpperCase(),
                    juce::Rectangle<float> (110.0f, 10.0f).withCentre ({ b.getCentreX(), knob ? strip.getY() + 9.0f : b.getY() - 8.0f }),
                    juce::Justification::centred, false);

        if (knob)
            if (auto* param = processor.parameterTree().getParameter (c.controlSpec().param))
            {
                const auto font = t.font (8.4f, true);
                const auto text = param->getCurrentValueAsText();
                // The value pill is the text's width plus 12 px wide and 13 px tall. It is centred
                // 9 px below the knob, so its top clears the knob by 2.5 px.
                const auto pill = juce::Rectangle<float> (font.getStringWidthFloat (text) + 12.0f, 13.0f)
                                      .withCentre ({ b.getCentreX(), b.getBottom() + 2.5f + 6.5f });
                g.setColour (juce::Colour (0xff07080a));
                g.fillRoundedRectangle (pill, 3.0f);
                g.setColour (t.accent);
                g.setFont (font);
                g.drawText (text, pill, juce::Justification::centred, false);
            }

        // When a control's group differs from the previous control's, a separator is drawn 30 px
        // to its left, inset 12 px from the top and bottom of the advanced height.
        if (i > 0 && groups[static_cast<int> (i)] != groups[static_cast<int> (i - 1)])
        {
            g.setColour (ink.withAlpha (0.25f));
            g.fillRect (b.getX() - 30.0f, strip.getY() + 12.0f, 1.0f, t.advancedHeight - 24.0f);
        }
    }
}

void DisplayUnit::paintOverChildren (juce::Graphics& g)
{
    // Learn marks are painted over the children, so they show above the strip's controls rather
    // than under them.
    std::vector<FaceControl*> marked;
    for (auto& c : controls)
        marked.push_back (c.get());
    paintLearnMarks (g, marked, host, lnf.theme);
}

} // namespace quillmoor::hw
