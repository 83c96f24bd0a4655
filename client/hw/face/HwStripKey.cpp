/*
 * Keys for parameters that have no faceplate control, each built from a parameter id rather than
 * from faceplate art. pressStyleOf chooses a turn, toggle or segment style from the parameter's
 * kind; that one choice fixes both the synthesized ControlSpec and the pressStyle member, so the
 * two always agree. paint, press and hitTest all dispatch on the style. For segment keys, press
 * and paintSegments share segmentEdges, which in turn uses preferredWidth to share out any spare
 * width.
 */
#include "HwStripKey.h"
#include "HwFaceplate.h"

namespace quillmoor::hw
{
namespace
{
StripKey::PressStyle pressStyleOf (const ParamSpec* ps)
{
    // A missing spec, or any kind other than choice or toggle, gives a turned knob.
    if (ps != nullptr && ps->kind == ParamKind::choice)
        return StripKey::segments;
    if (ps != nullptr && ps->kind == ParamKind::toggle)
        return StripKey::toggle;
    return StripKey::turn;
}

// A strip key is laid out by the display area, not by the art: its description holds only what it draws from.
ControlSpec specOf (const juce::String& paramId, const ParamSpec* ps)
{
    ControlSpec spec;
    // The id carries an "advanced." prefix; the label is the parameter id when there is no spec,
    // and otherwise the short label, or the full name when the short label is empty, in upper
    // case.
    spec.id = "advanced." + paramId;
    spec.param = paramId;
    spec.label = (ps == nullptr ? paramId : ps->shortLabel.isNotEmpty() ? ps->shortLabel : ps->name).toUpperCase();
    const auto knob = pressStyleOf (ps) == StripKey::turn;
    spec.kind = knob ? ControlSpec::Kind::knob : ControlSpec::Kind::lever;
    // The centre and the radius are the same value, so the circle fills a square of its own size
    // at the key's origin: 30 across for a knob, 24 for the others.
    spec.cx = spec.cy = spec.r = knob ? 15.0f : 12.0f;
    if (ps != nullptr && ps->kind == ParamKind::choice)
        spec.labels = ps->choices;
    return spec;
}
} // namespace

StripKey::StripKey (FaceModel& m, FaceHost& h, const LookAndFeel& faceLook, const juce::String& paramId, const ParamSpec* ps,
                    juce::Colour arcInk)
    : FaceControl (m, h, faceLook, specOf (paramId, ps), false, ImageLoader()),
      pressStyle (pressStyleOf (ps)),
      ink (arcInk)
{
    // The key is drawn at its own size, with no art scaling.
    setArtScale (1.0f);
    // pressStyleOf returns toggle only for a non-null spec, so ps can be dereferenced here; the
    // caption is "ON" when the spec has no on text.
    if (pressStyle == toggle)
        toggleCaption = ps->onText.isNotEmpty() ? ps->onText : "ON";
}

void StripKey::setInk (juce::Colour newInk)
{
    ink = newInk;
    repaint();
}

// Each segment is as wide as its label needs, so "Unit" and "400 Hz" both read
// whole; spare width is shared out evenly.
juce::Font StripKey::segmentFont() const
{
    return lnf.theme.font (8.4f, true);
}

float StripKey::preferredWidth() const
{
    switch (pressStyle)
    {
        // A knob wants its diameter (30), a toggle a fixed 52.
        case turn:   return 2.0f * spec.r;
        case toggle: return 52.0f;
        case segments: break;
    }
    const auto font = segmentFont();
    float width = 0.0f;
    for (const auto& label : spec.labels)
        width += font.getStringWidthFloat (label) + segmentPadding;
    // Each label needs its text width plus 10 px of padding, and the row is at least 48 wide;
    // labels 20 and 30 wide want 70.
    return juce::jmax (48.0f, width);
}

juce::Array<float> StripKey::segmentEdges() const
{
    const auto font = segmentFont();
    // Counting at least one segment keeps the division below away from zero when there are no
    // labels.
    const auto count = juce::jmax (spec.labels.size(), 1);
    // Spare width may be negative when the key is narrower than its labels, and each segment is
    // still kept at least 1 px wide.
    const auto spare = (static_cast<float> (getWidth()) - preferredWidth()) / static_cast<float> (count);
    juce::Array<float> edges { 0.0f };
    for (int i = 0; i < count; ++i)
    {
        const auto label = i < spec.labels.size() ? font.getStringWidthFloat (spec.labels[i]) + segmentPadding : 0.0f;
        edges.add (edges.getLast() + juce::jmax (1.0f, label + spare));
    }
    // Rounding and a key narrower than its labels: the last edge is the key's.
    edges.set (count, static_cast<float> (getWidth()));
    return edges;
}

int StripKey::segmentAt (float x) const
{
    const auto edges = segmentEdges();
    // Only the interior edges are tested: an x left of the first of them, negative x included,
    // gives segment 0, and an x past them all gives the last segment.
    for (int i = 1; i < edges.size() - 1; ++i)
        if (x < edges[i])
            return i - 1;
    return edges.size() - 2;
}

void StripKey::press (const juce::MouseEvent& e)
{
    if (pressStyle == turn)
        return beginTurn (e);
    if (pressStyle == toggle)
        return flip();
    const auto n = numPositions();
    const auto segment = segmentAt (e.position.x);
    // A click changes nothing when there are fewer than two positions or when the clicked segment
    // is already chosen; otherwise segment i of n positions sets i/(n−1), so segment 2 of 3 sets
    // 1.0.
    if (n >= 2 && segment != juce::roundToInt (position() * static_cast<float> (n - 1)))
        setPosition (static_cast<float> (segment) / static_cast<float> (n - 1), true);
}

float StripKey::turnScale() const
{
    // The faceplate is looked up in the top-level window on each call; without one, the base
    // class's scale is used.
    if (const auto* face = Faceplate::findIn (*getTopLevelComponent()))
        return face->scaleFactor();
    return FaceControl::turnScale();
}

bool StripKey::hitTest (int x, int y)
{
    if (pressStyle == turn)
        return FaceControl::hitTest (x, y);
    // Toggle and segment keys take clicks anywhere only while bound to a parameter or given a
    // view; otherwise they take none.
    return boundParameter() != nullptr || spec.view.has_value();
}

void StripKey::paint (juce::Graphics& g)
{
    switch (pressStyle)
    {
        case turn:     return paintKnob (g);
        case toggle:   return paintToggle (g);
        case segments: return paintSegments (g);
    }
}

void StripKey::paintKnob (juce::Graphics& g)
{
    const auto centre = roundCentre();
    const auto radius = roundRadius();
    const auto angle = angleFor (position());
    // The arc is drawn only for a bound key: a faint track over the whole sweep, then the accent
    // arc from the sweep's start to the current angle.
    if (boundParameter() != nullptr)
    {
        // The key has bounds of its own size, so its arc runs just inside the edge, round the cap.
        const auto arcR = radius - 1.0f;
        const auto from = juce::degreesToRadians (spec.minAngle);
        juce::Path track, value;
        track.addCentredArc (centre.x, centre.y, arcR, arcR, 0.0f, from, juce::degreesToRadians (spec.maxAngle), true);
        value.addCentredArc (centre.x, centre.y, arcR, arcR, 0.0f, from, angle, true);
        g.setColour (ink.withAlpha (0.14f));
        g.strokePath (track, juce::PathStrokeType (2.0f));
        g.setColour (lnf.theme.accent);
        g.strokePath (value, juce::PathStrokeType (2.0f));
    }
    paintKnobBody (g, lnf.theme, centre, radius, angle);
}

void StripKey::paintToggle (juce::Graphics& g)
{
    // Any position of one half or more counts as on.
    const auto on = position() >= 0.5f;
    const auto& theme = lnf.theme;
    const auto key = getLocalBounds().toFloat().reduced (0.5f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1e1f23), key.getY(), juce::Colour (0xff0b0c0d), key.getBottom()));
    g.fillRoundedRectangle (key, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (key, 4.0f, 1.0f);
    // The 5 px lamp sits 10 px from the left edge; when the key is on it gets a 10 px accent halo,
    // and the caption is centred in the width left after 17 px on the left and 5 px on the right.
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
    g.drawText (toggleCaption.toUpperCase(), key.withTrimmedLeft (17.0f).withTrimmedRight (5.0f), juce::Justification::centred);
}

void StripKey::paintSegments (juce::Graphics& g)
{
    const auto& theme = lnf.theme;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff0b0c0d));
    g.fillRoundedRectangle (bounds, 4.0f);
    const auto count = juce::jmax (1, spec.labels.size());
    const auto n = numPositions();
    // The chosen segment is the position rounded to the nearest step; the jmax stops n − 1 from
    // going below 1 when there are fewer than two positions.
    const auto current = juce::roundToInt (position() * static_cast<float> (juce::jmax (1, n - 1)));
    const auto edges = segmentEdges();
    g.setFont (segmentFont());
    for (int i = 0; i < count; ++i)
    {
        const auto segment = bounds.withX (edges[i]).withRight (edges[i + 1]);
        if (i == current)
        {
            g.setColour (theme.accent);
            g.fillRoundedRectangle (segment.reduced (1.0f), 3.0f);
        }
        // The chosen segment is filled with the accent colour and labelled in dark ink; the others
        // get light ink on the dark key.
        g.setColour (i == current ? juce::Colour (0xff111214) : juce::Colour (0xffb8bec5));
        g.drawText (spec.labels[i], segment, juce::Justification::centred);
    }
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

} // namespace quillmoor::hw
