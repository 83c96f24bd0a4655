// How a face control draws itself: a frame of its film strip where the art
// has one, otherwise the body in code.

#include "HwFaceControl.h"

#include <cmath>

namespace quillmoor::hw
{
namespace
{
// JUCE measures the angle clockwise from straight up, so angle 0 puts the point directly above the
// centre.
juce::Point<float> along (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

// The needle starts at 18% of its length, leaving the pivot hub clear. A 25% black copy offset by
// (2, 2) is drawn first as a shadow. Its width is 0.8% of the length but never under 1.2, so a
// 300-point needle is 2.4 wide.
void strokeNeedle (juce::Graphics& g, juce::Point<float> pivot, float length, float angle)
{
    const auto width = juce::jmax (1.2f, 0.008f * length);
    const juce::Line<float> line (along (pivot, 0.18f * length, angle), along (pivot, length, angle));
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    const juce::Point<float> offset (2.0f, 2.0f);
    g.drawLine ({ line.getStart() + offset, line.getEnd() + offset }, width);
    g.setColour (juce::Colour (0xff141414));
    g.drawLine (line, width);
}
} // namespace

// Frames sit side by side when horizontal and stacked otherwise. Each frame's size is the image
// size divided by count, with the remainder pixels ignored. For example, a vertical 64×6400 strip
// of 100 frames has 64×64 frames, and index 7 is read from y = 448. Returning false lets callers
// fall back to older art or code drawing.
bool FaceControl::paintFrame (juce::Graphics& g, int index) const
{
    const auto& strip = spec.strip;
    if (! stripImage.isValid() || ! strip.isUsable())
        return false;
    // Out-of-range indices show the first or last frame instead of reading outside the image.
    index = juce::jlimit (0, strip.count - 1, index);
    const auto frameW = strip.horizontal ? stripImage.getWidth() / strip.count : stripImage.getWidth();
    const auto frameH = strip.horizontal ? stripImage.getHeight() : stripImage.getHeight() / strip.count;
    const auto sx = strip.horizontal ? index * frameW : 0;
    const auto sy = strip.horizontal ? 0 : index * frameH;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (stripImage, 0, 0, getWidth(), getHeight(), sx, sy, frameW, frameH);
    return true;
}

void FaceControl::paint (juce::Graphics& g)
{
    // The key looks of the advanced strip take precedence over the control's kind.
    if (pressStyle == 1)
        return paintToggleKey (g);
    if (pressStyle == 2)
        return paintSegmentKey (g);
    switch (spec.kind)
    {
        case ControlSpec::Kind::knob:
        case ControlSpec::Kind::selector: return paintKnob (g);
        case ControlSpec::Kind::lever:
        case ControlSpec::Kind::toggle:   return paintLever (g);
        case ControlSpec::Kind::vu:       return paintVu (g);
        case ControlSpec::Kind::lamp:     return paintLamp (g);
        // A display has nothing of its own to draw here.
        case ControlSpec::Kind::display:  return;
    }
}

// The knob is drawn by the first source that exists: its strip frame, then an older film strip,
// then a rotated cap image, and finally plain code.
void FaceControl::paintKnob (juce::Graphics& g)
{
    const auto p = position();
    if (paintFrame (g, stripFrameFor (p)))
        return;

    if (filmstripImage.isValid())
    {
        const auto longSide = juce::jmax (filmstripImage.getWidth(), filmstripImage.getHeight());
        const auto shortSide = juce::jmax (1, juce::jmin (filmstripImage.getWidth(), filmstripImage.getHeight()));
        // When the spec gives no frame count, it is guessed from the aspect ratio, at least 2. For
        // example, a 60×3600 image gives 60 frames, read as vertical. shortSide is at least 1, so
        // an empty image cannot divide by zero.
        const auto count = spec.frames > 0 ? spec.frames : juce::jmax (2, longSide / shortSide);
        const auto vertical = filmstripImage.getHeight() >= filmstripImage.getWidth();
        const auto frameW = vertical ? filmstripImage.getWidth() : filmstripImage.getWidth() / count;
        const auto frameH = vertical ? filmstripImage.getHeight() / count : filmstripImage.getHeight();
        // Positions round across count - 1 steps, so p 0.5 with 61 frames shows frame 30.
        const auto index = juce::roundToInt (p * static_cast<float> (count - 1));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (filmstripImage, 0, 0, getWidth(), getHeight(), vertical ? 0 : index * frameW,
                     vertical ? index * frameH : 0, frameW, frameH);
        return;
    }

    const auto centre = roundCentre();
    const auto radius = roundRadius();
    const auto angle = angleFor (p);
    if (capImage.isValid())
    {
        const auto size = 2.0f * radius;
        // The cap is scaled to the knob's diameter and shifted so its middle sits at the origin.
        // It is rotated there, so it turns about its own centre, and only then moved onto the
        // control's centre.
        const auto transform = juce::AffineTransform::scale (size / static_cast<float> (capImage.getWidth()),
                                                             size / static_cast<float> (capImage.getHeight()))
                                   .translated (-radius, -radius)
                                   .rotated (angle)
                                   .translated (centre.x, centre.y);
        g.drawImageTransformed (capImage, transform);
        return;
    }

    const auto& theme = lnf.theme;
    // The advanced strip's knobs are drawn off the art in bounds of their own
    // size, so their arc runs just inside the edge instead of around the cap.
    if (keyLook && parameter != nullptr)
    {
        // The track arc always spans minAngle to maxAngle, and the accent arc runs from minAngle
        // to the current angle. On the art, the radius goes out to 1.18 times, past the cap.
        const auto arcR = onArt ? 1.18f * radius : radius - 1.0f;
        const auto from = juce::degreesToRadians (spec.minAngle);
        juce::Path track, value;
        track.addCentredArc (centre.x, centre.y, arcR, arcR, 0.0f, from, juce::degreesToRadians (spec.maxAngle), true);
        value.addCentredArc (centre.x, centre.y, arcR, arcR, 0.0f, from, angle, true);
        g.setColour (ink.withAlpha (0.14f));
        g.strokePath (track, juce::PathStrokeType (2.0f));
        g.setColour (theme.accent);
        g.strokePath (value, juce::PathStrokeType (2.0f));
    }
    // A brighter skirt is drawn at 0.86 of the radius. Over it goes a cap of 0.68 radius with a
    // top-lit gradient and dark rim. The pointer runs from 25% to 97% of the skirt and is at least
    // 2 points wide.
    const auto body = 0.86f * radius;
    g.setColour (theme.knobCap.brighter (0.25f));
    g.fillEllipse (juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (centre));
    const auto cap = juce::Rectangle<float> (1.36f * radius, 1.36f * radius).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (theme.knobCap.brighter (0.35f), cap.getY(), theme.knobCap, cap.getBottom()));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (cap, 1.0f);
    g.setColour (theme.knobPointer);
    g.drawLine ({ along (centre, 0.25f * body, angle), along (centre, 0.97f * body, angle) }, juce::jmax (2.0f, 0.07f * radius));
}

void FaceControl::paintLever (juce::Graphics& g)
{
    const auto p = position();
    // The detent picks the frame, so a three-position lever at p 0.5 shows frame 1.
    if (paintFrame (g, juce::roundToInt (p * static_cast<float> (numPositions() - 1))))
        return;
    const auto centre = roundCentre();
    const auto radius = roundRadius();
    // The bezel is drawn only off the art; on the art the photograph already shows it.
    if (! onArt)
    {
        g.setColour (lnf.theme.panelInk.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (1.2f * radius, 1.2f * radius).withCentre (centre));
        g.setColour (juce::Colour (0xffc9ccd0));
        g.fillEllipse (juce::Rectangle<float> (0.8f * radius, 0.8f * radius).withCentre (centre));
    }
    juce::Path bat;
    bat.startNewSubPath (centre);
    bat.lineTo (along (centre, 0.92f * radius, angleFor (p)));
    const auto rounded = [] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour (juce::Colour (0xff2b2c2e));
    // A wide dark stroke under a narrower light one gives the bat a dark outline and rounded ends.
    g.strokePath (bat, rounded (0.26f * radius));
    g.setColour (juce::Colour (0xffe9eaec));
    g.strokePath (bat, rounded (0.16f * radius));
}

void FaceControl::paintLamp (juce::Graphics& g)
{
    const auto lit = isLit();
    const auto bounds = getLocalBounds().toFloat();
    // Frame 1 is the lit state and frame 0 the unlit state.
    if (paintFrame (g, lit ? 1 : 0))
    {
        // Lamps that read a level and have a colour get a glow over the frame. The glow is a
        // radial fade out to 2.2 glow units, filling an ellipse of that radius, with a bright core
        // 0.9 units wide. The glow unit is never under 2 points.
        if (lit && spec.lamp.readsLevel() && ! spec.colour.isTransparent())
        {
            const auto glow = juce::jmax (2.0f, spec.r * artScale);
            const auto centre = bounds.getCentre();
            g.setGradientFill (juce::ColourGradient (spec.colour.withAlpha (0.85f), centre, juce::Colours::transparentBlack,
                                                     centre.translated (2.2f * glow, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (4.4f * glow, 4.4f * glow).withCentre (centre));
            g.setColour (spec.colour.brighter (0.6f));
            g.fillEllipse (juce::Rectangle<float> (0.9f * glow, 0.9f * glow).withCentre (centre));
        }
        return;
    }
    const auto centre = bounds.getCentre();
    // The code-drawn lamp scales from half the shorter side. It has a dark lens off the art and,
    // when lit, a red fade that reaches transparent at that half-size, plus a pale hot spot.
    const auto half = 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    if (! onArt)
    {
        g.setColour (juce::Colour (0xff3a0d0b));
        g.fillEllipse (juce::Rectangle<float> (1.3f * half, 1.3f * half).withCentre (centre));
    }
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff5a3c), centre, juce::Colours::transparentBlack,
                                                 centre.translated (half, 0.0f), true));
        g.fillEllipse (bounds);
        g.setColour (juce::Colour (0xffffc2a8));
        g.fillEllipse (juce::Rectangle<float> (0.5f * half, 0.5f * half).withCentre (centre));
    }
}

void FaceControl::paintVu (juce::Graphics& g)
{
    // The needle's angle is linear in needlePos between minAngle and maxAngle.
    const auto angle = juce::degreesToRadians (spec.minAngle + needlePos * (spec.maxAngle - spec.minAngle));
    const auto& strip = spec.strip;
    // A strip whose first and last angles are equal holds one face, so frame 0 is shown; otherwise
    // the frame follows the needle.
    const auto framed = paintFrame (g, strip.angleFirst == strip.angleLast ? 0 : stripFrameFor (needlePos));
    const auto origin = spec.extent().getTopLeft();
    if (framed)
    {
        if (faceImage.isValid() && ! faceRect.isEmpty())
        {
            // faceRect is in art pixels, so it is moved by the control's extent origin and scaled
            // before use. The overlay is 24% of the face's height, keeps its aspect, sits centred
            // above the face's bottom edge, and is drawn at 75% opacity.
            const auto face = (faceRect - origin) * artScale;
            const auto h = 0.24f * face.getHeight();
            const auto w = h * static_cast<float> (faceImage.getWidth()) / static_cast<float> (juce::jmax (1, faceImage.getHeight()));
            g.setOpacity (0.75f);
            g.drawImage (faceImage, juce::Rectangle<float> (w, h).withCentre ({ face.getCentreX(), face.getBottom() - h }));
            g.setOpacity (1.0f);
        }
        return;
    }
    // The pivot and needle length are converted the same way, from art pixels to component
    // coordinates.
    const auto pivot = (juce::Point<float> (spec.pivotX, spec.pivotY) - origin) * artScale;
    const auto length = spec.needle * artScale;
    if (! onArt)
        paintVuScale (g, pivot, length);
    strokeNeedle (g, pivot, length, angle);
}

void FaceControl::paintVuScale (juce::Graphics& g, juce::Point<float> pivot, float length)
{
    auto housing = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff2a2a2a));
    g.fillRoundedRectangle (housing, 4.0f);
    const auto face = housing.reduced (4.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff6e7b8), face.getY(), juce::Colour (0xffe2c98a), face.getBottom()));
    g.fillRoundedRectangle (face, 3.0f);
    // Decibels map to amplitude, then linearly to 0–1. Amplitude 0.1 (−20 dB) lands at 0, and
    // 1.4125 (+3 dB) at (1.4125 − 0.1) / 1.3125 = 1. So 0 dB sits at about 0.686 of the sweep.
    // Values outside are clamped.
    const auto angleOf = [this] (float db)
    { return juce::degreesToRadians (spec.minAngle + juce::jlimit (0.0f, 1.0f, (std::pow (10.0f, db / 20.0f) - 0.1f) / 1.3125f) * (spec.maxAngle - spec.minAngle)); };
    juce::Path red;
    red.addCentredArc (pivot.x, pivot.y, 0.92f * length, 0.92f * length, 0.0f, angleOf (0.0f), angleOf (3.0f), true);
    g.setColour (juce::Colour (0xffc0261d));
    g.strokePath (red, juce::PathStrokeType (3.0f));
    g.setFont (lnf.theme.font (juce::jmax (6.0f, 0.08f * length), false));
    // Ticks span 88–96% of the needle length and labels sit at 104%. Positive marks are red and
    // carry a plus sign, and the 0 dB tick is drawn thicker.
    for (const auto db : { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 })
    {
        const auto a = angleOf (static_cast<float> (db));
        g.setColour (db > 0 ? juce::Colour (0xffc0261d) : juce::Colour (0xff1a1a1a));
        g.drawLine ({ along (pivot, 0.88f * length, a), along (pivot, 0.96f * length, a) }, db == 0 ? 2.0f : 1.2f);
        const auto label = db > 0 ? "+" + juce::String (db) : juce::String (db);
        g.drawText (label, juce::Rectangle<float> (24.0f, 12.0f).withCentre (along (pivot, 1.04f * length, a)),
                    juce::Justification::centred);
    }
    const auto mode = vuMode();
    using K = MeterMode::Kind;
    // Gain reduction is checked first, so it wins over a raised output. A raised output shows its
    // raise after "OUTPUT +".
    const auto meterCaption = mode.kind == K::gainReduction ? juce::String ("GAIN REDUCTION")
                            : mode.raised                   ? "OUTPUT +" + mode.raise
                            : mode.kind == K::input         ? juce::String ("INPUT")
                                                            : juce::String ("OUTPUT");
    g.setColour (juce::Colour (0xff1a1a1a));
    g.drawText ("VU", face.withTrimmedTop (face.getHeight() * 0.45f).withHeight (14.0f), juce::Justification::centred);
    g.drawText (meterCaption, face.withTrimmedTop (face.getHeight() * 0.62f).withHeight (12.0f), juce::Justification::centred);
}

void FaceControl::paintToggleKey (juce::Graphics& g)
{
    // The key reads as on from position 0.5 upward.
    const auto on = position() >= 0.5f;
    const auto& theme = lnf.theme;
    const auto key = getLocalBounds().toFloat().reduced (0.5f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1e1f23), key.getY(), juce::Colour (0xff0b0c0d), key.getBottom()));
    g.fillRoundedRectangle (key, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (key, 4.0f, 1.0f);
    // The LED sits 10 points in from the left and gets a soft halo when on. The caption is centred
    // in the space from 17 points onward.
    const auto led = juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ key.getX() + 10.0f, key.getCentreY() });
    if (on)
    {
        g.setColour (theme.accent.withAlpha (0.35f));
        g.fillEllipse (led.withSizeKeepingCentre (10.0f, 10.0f));
    }
    g.setColour (on ? theme.accent : juce::Colour (0xff3a3e44));
    g.fillEllipse (led);
    g.setColour (juce::Colour (0xffd9dde1).withAlpha (on ? 0.95f : 0.7f));
    g.setFont (theme.font (8.0f, true).withExtraKerningFactor (0.14f));
    g.drawText (caption.toUpperCase(), key.withTrimmedLeft (17.0f).withTrimmedRight (5.0f), juce::Justification::centred);
}

void FaceControl::paintSegmentKey (juce::Graphics& g)
{
    const auto& theme = lnf.theme;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0b0c0d));
    g.fillRoundedRectangle (bounds, 4.0f);
    // Segment count comes from the labels, with at least 1, while the current index comes from the
    // detents. For example, three detents at p 0.5 give index 1. An index at or past the label
    // count highlights no segment.
    const auto count = juce::jmax (1, spec.labels.size());
    const auto n = numPositions();
    const auto current = juce::roundToInt (position() * static_cast<float> (juce::jmax (1, n - 1)));
    const auto width = bounds.getWidth() / static_cast<float> (count);
    g.setFont (theme.font (8.4f, true));
    for (int i = 0; i < count; ++i)
    {
        const auto segment = bounds.withX (bounds.getX() + width * static_cast<float> (i)).withWidth (width);
        if (i == current)
        {
            g.setColour (theme.accent);
            g.fillRoundedRectangle (segment.reduced (1.0f), 3.0f);
        }
        g.setColour (i == current ? juce::Colour (0xff111214) : juce::Colour (0xffb8bec5));
        g.drawText (spec.labels[i], segment, juce::Justification::centred);
    }
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

} // namespace quillmoor::hw
