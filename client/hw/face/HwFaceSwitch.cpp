/*
 * Maps a switch's 0–1 position to detents and a drawn angle, and turns clicks into button clicks,
 * flips or one-detent steps. detentOf is the rounding shared by angleFor, stepDetent and
 * paintLever, so drawing and stepping agree on the current detent.
 */
#include "HwFaceSwitch.h"

namespace quillmoor::hw
{
namespace
{
// A lever without printed angles throws this far either side of straight up; a toggle
// points up when on and down when off.
constexpr float leverThrowDegrees = 35.0f;
} // namespace

int FaceSwitch::detentOf (float p) const
{
    // Rounds to the nearest detent: with 5 positions, p = 0.6 gives round(2.4) = 2.
    return juce::roundToInt (p * static_cast<float> (numPositions() - 1));
}

float FaceSwitch::angleFor (float p) const
{
    auto degrees = sweepDegrees (p);
    if (spec.angles.size() >= 2)
    {
        const auto last = static_cast<int> (spec.angles.size()) - 1;
        // Printed angles take precedence over every kind; the index is clamped, so a p outside 0–1
        // still picks the first or last angle.
        degrees = spec.angles[static_cast<size_t> (juce::jlimit (0, last, juce::roundToInt (p * static_cast<float> (last))))];
    }
    else if (spec.kind == ControlSpec::Kind::lever)
    {
        const auto n = numPositions();
        degrees = n < 2 ? 0.0f
                        : static_cast<float> (detentOf (p)) * 2.0f * leverThrowDegrees / static_cast<float> (n - 1) - leverThrowDegrees;
    }
    else if (spec.kind == ControlSpec::Kind::toggle)
    {
        degrees = p >= 0.5f ? 0.0f : 180.0f;
    }
    return juce::degreesToRadians (degrees);
}

void FaceSwitch::stepDetent (bool up)
{
    const auto n = numPositions();
    const auto detent = detentOf (position());
    // Clamped at the ends, so a step past the first or last detent changes nothing and sets no
    // position.
    const auto next = juce::jlimit (0, n - 1, detent + (up ? 1 : -1));
    if (next != detent)
        setPosition (static_cast<float> (next) / static_cast<float> (n - 1), true);
}

void FaceSwitch::press (const juce::MouseEvent& e)
{
    if (isButton())
        click (e.mods.isShiftDown());
    else if (spec.kind == ControlSpec::Kind::toggle || numPositions() == 2)
        flip();
    else
        stepDetent (e.position.x >= static_cast<float> (getWidth()) * 0.5f);
}

void FaceSwitch::paint (juce::Graphics& g)
{
    const auto p = position();
    if (spec.kind == ControlSpec::Kind::selector)
        paintRotary (g, p, juce::roundToInt (p * static_cast<float> (spec.strip.count - 1)));
    else
        paintLever (g, p);
}

void FaceSwitch::paintLever (juce::Graphics& g, float p)
{
    // When paintFrame returns true, nothing is drawn in code.
    if (paintFrame (g, detentOf (p)))
        return;
    const auto centre = roundCentre();
    const auto radius = roundRadius();
    // Without art, a dim ring and a grey disc are drawn under the bat.
    if (! onArt)
    {
        g.setColour (lnf.theme.panelInk.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (1.2f * radius, 1.2f * radius).withCentre (centre));
        g.setColour (juce::Colour (0xffc9ccd0));
        g.fillEllipse (juce::Rectangle<float> (0.8f * radius, 0.8f * radius).withCentre (centre));
    }
    juce::Path bat;
    bat.startNewSubPath (centre);
    bat.lineTo (centre.getPointOnCircumference (0.92f * radius, angleFor (p)));
    const auto rounded = [] (float width)
    { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour (juce::Colour (0xff2b2c2e));
    // The wider dark stroke under a narrower light one leaves a dark outline around the bat.
    g.strokePath (bat, rounded (0.26f * radius));
    g.setColour (juce::Colour (0xffe9eaec));
    g.strokePath (bat, rounded (0.16f * radius));
}

} // namespace quillmoor::hw
