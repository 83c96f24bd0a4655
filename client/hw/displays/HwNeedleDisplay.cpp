/*
 * Draws a VU-style needle meter and drives its needle from the audio feed. feed picks a target
 * from the current mode, either the deepest gain reduction among unbypassed frames or the
 * sample-weighted RMS of the input or output level. It then moves pos toward that target with a
 * damped spring, and repaints only the swept area while the mode stays the same. pivot,
 * scaleRadius, needleArea and chipArea all derive from glass(), so painting, partial repaints and
 * mouse hits share one geometry. Clicking a chip writes the paneMeter view value, which mode()
 * reads back clamped to 0..2.
 */
#include "HwNeedleDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
/** The direction of an angle in degrees clockwise from straight up. */
juce::Point<float> direction (float degrees) noexcept
{
    // Zero degrees is straight up because screen y grows downward: 0 gives (0, -1) and 90 gives
    // (1, 0), matching the clockwise-from-top angles that addCentredArc uses below.
    const auto a = juce::degreesToRadians (degrees);
    return { std::sin (a), -std::cos (a) };
}

/** The needle's angle at a scale position. */
float angleAt (float position) noexcept { return 100.0f * position - 50.0f; }

// Indexed by mode: 0, 1 and 2 pick the chip and caption text.
const char* const chipTexts[] = { "IN", "GR", "OUT" };

// The mode chips take the glass's bottom 16 points; the needle's hub sits this far above them, and the
// scale's top labels this far under the glass's top.
constexpr float chipRowHeight = 16.0f;
// The needle's glow is 4 wide, so needleArea pads by max(3, hubRadius + 1) = 5 to cover both glow
// and hub.
constexpr float hubRadius = 4.0f;
constexpr float hubClearance = 3.0f;
constexpr float labelClearance = 6.0f;
// The top label's centre sits at 1.03 of the scale radius; scaleRadius divides by this so that
// label stays labelClearance under the glass top.
constexpr float labelRadius = 1.03f;
} // namespace

NeedleDisplay::NeedleDisplay (const DisplayContext& context) : Display (context, "Meter")
{
    const auto& source = face().needleSource;
    defaultMode = source == "in" ? 0 : source == "out" ? 2 : 1;
    // In gain-reduction mode 0.6857 is the 0 VU mark, which is where no reduction rests; the level
    // modes start at the bottom of the scale.
    pos = defaultMode == 1 ? 0.6857143f : 0.0f;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

float NeedleDisplay::scalePosition (float vu) noexcept
{
    // Linear in amplitude, not in dB: -3 VU gives (0.7079 - 0.1) / 1.3125 = 0.463, so the top of
    // the scale is spread wider than the bottom.
    return (std::pow (10.0f, vu / 20.0f) - 0.1f) / 1.3125f;
}

int NeedleDisplay::mode() const
{
    // A stored value outside 0..2 is clamped, so chipTexts is never indexed out of range.
    return juce::jlimit (0, 2, static_cast<int> (viewValue (view::paneMeter, defaultMode)));
}

void NeedleDisplay::feed (const UiFeed& feed)
{
    const int m = mode();
    float target = 0.0f;
    if (m == 1)
    {
        // Starts at 0 and keeps only the minimum, so positive grDb values are ignored and the
        // needle shows the deepest reduction in the batch, e.g. -4 over -1.
        float g = 0.0f;
        for (int i = 0; i < feed.frameCount; ++i)
            if (! feed.frames[i].bypassed)
                g = std::min (g, feed.frames[i].grDb);
        target = scalePosition (g);
    }
    else if (feed.frameCount > 0)
    {
        // Each frame's mean square is weighted by its sample count, so a long frame counts more
        // than a short one.
        double n = 0.0, sum = 0.0;
        for (int i = 0; i < feed.frameCount; ++i)
        {
            const auto& f = feed.frames[i];
            n += f.numSamples;
            sum += static_cast<double> (m == 0 ? f.inMeanSquare : f.outMeanSquare) * f.numSamples;
        }
        if (n > 0.0)
        {
            const auto rms = std::sqrt (sum / n);
            // The +18 makes -18 dBFS RMS read 0 VU. The level is floored at -120 dBFS, and silence
            // gives -102 VU, whose position of about -0.076 is held at the -0.03 stop below.
            const auto vu = rms > 0.0 ? std::max (-120.0f, static_cast<float> (20.0 * std::log10 (rms))) + 18.0f : -102.0f;
            target = scalePosition (vu);
        }
    }

    // A damped spring: 2.1 Hz natural frequency, damping ratio 0.81, integrated in steps of at most 2 ms.
    const float d = juce::jlimit (0.0f, 0.25f, feed.dt);
    // For example, dt 0.0167 s gives ceil(8.35) = 9 steps of 1.85 ms. A dt of 0 still gives one
    // step, but h is 0, so nothing moves.
    const int steps = std::max (1, static_cast<int> (std::ceil (d / 0.002f)));
    const float h = d / static_cast<float> (steps);
    for (int s = 0; s < steps; ++s)
    {
        // Velocity is updated first, then position from the new velocity. 174.1 is (2π·2.1)² and
        // 21.375 is 2·0.81·2π·2.1.
        vel += (174.09981f * (target - pos) - 21.375397f * vel) * h;
        pos += h * vel;
        // The stops at -0.03 and 1.08 only cancel velocity pointing further out, so the needle can
        // still spring back from a stop.
        if (pos < -0.03f)
        {
            pos = -0.03f;
            vel = std::max (vel, 0.0f);
        }
        if (pos > 1.08f)
        {
            pos = 1.08f;
            vel = std::min (vel, 0.0f);
        }
    }
    // A needle that settled moves by less than a tenth of a pixel at its tip, even at zoom 2.
    if (m == shownMode && std::abs (pos - shownPos) < 0.0002f)
        return;
    // A moving needle repaints only what it sweeps; a new mode changes the chips and the caption too.
    if (m == shownMode && shownPos >= 0.0f)
        repaint (needleArea (shownPos).getUnion (needleArea (pos)).getSmallestIntegerContainer());
    else
        repaint();
    // Positions below zero, including the initial -1, fall through to the full repaint above.
    shownMode = m;
    shownPos = pos;
}

// The needle's box at a position, with room for its glow and the hub it turns on.
juce::Rectangle<float> NeedleDisplay::needleArea (float position) const
{
    const auto centre = pivot();
    const auto tip = centre + direction (angleAt (position)) * (0.95f * scaleRadius());
    // A box spanning the centre and the tip covers the straight needle at any angle; only the
    // padding for the glow and hub is added.
    return juce::Rectangle<float> (centre, tip).expanded (std::max (3.0f, hubRadius + 1.0f));
}

juce::Rectangle<float> NeedleDisplay::chipArea (int i) const
{
    const auto g = glass();
    // Three 30-wide chips 36 apart centred on the glass: offsets -51, -15 and +21 from the centre,
    // leaving 6-point gaps.
    return { g.getCentreX() - 51.0f + 36.0f * static_cast<float> (i), g.getBottom() - 16.0f, 30.0f, 14.0f };
}

juce::Point<float> NeedleDisplay::pivot() const
{
    const auto g = glass();
    // The pivot sits 23 points above the glass bottom, but never above the glass top on a very
    // short glass.
    return { g.getCentreX(), std::max (g.getY(), g.getBottom() - chipRowHeight - hubClearance - hubRadius) };
}

float NeedleDisplay::scaleRadius() const
{
    const auto g = glass();
    // Example: a 200x100 glass has its pivot 77 under the top, so (77 - 6) / 1.03 = 68.9 wins over
    // 0.62 x 200 = 124.
    return std::max (0.0f, std::min (0.62f * g.getWidth(), (pivot().y - g.getY() - labelClearance) / labelRadius));
}

void NeedleDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const float faceH = std::max (0.0f, glassArea.getHeight() - 22.0f);
    const auto pivot = this->pivot();
    const float radius = scaleRadius();
    const auto at = [&] (float degrees, float r) { return pivot + direction (degrees) * r; };

    for (const int v : { -20, -10, -7, -5, -3, -1, 0, 1, 2, 3 })
    {
        const auto colour = v > 0 ? theme().overRed : theme().displayValue.withAlpha (0.75f);
        const auto a = angleAt (scalePosition (static_cast<float> (v)));
        g.setColour (colour);
        g.drawLine ({ at (a, 0.86f * radius), at (a, 0.94f * radius) }, v == 0 ? 1.6f : 1.0f);
        if (v == -20 || v == -10 || v == -5 || v == -3 || v == 0 || v == 3)
        {
            // The end labels of a narrow meter would stick out of the display: keep them inside the glass.
            auto box = juce::Rectangle<float> (26.0f, 10.0f).withCentre (at (a, labelRadius * radius));
            // The upper bound is never below the lower one, so a glass narrower than 26 pins the
            // box at its left edge instead of making jlimit's range invalid.
            box.setX (juce::jlimit (glassArea.getX(), std::max (glassArea.getX(), glassArea.getRight() - box.getWidth()), box.getX()));
            g.setFont (font (8.0f, true));
            g.drawText ((v > 0 ? "+" : "") + juce::String (v), box, juce::Justification::centred, false);
        }
    }

    const float zeroDegrees = angleAt (scalePosition (0.0f));
    juce::Path under, over;
    // The scale arc turns red from the 0 VU angle onward and is drawn thicker there, matching the
    // red ticks above 0.
    under.addCentredArc (pivot.x, pivot.y, 0.86f * radius, 0.86f * radius, 0.0f, juce::degreesToRadians (-50.0f),
                         juce::degreesToRadians (zeroDegrees), true);
    over.addCentredArc (pivot.x, pivot.y, 0.86f * radius, 0.86f * radius, 0.0f, juce::degreesToRadians (zeroDegrees),
                        juce::degreesToRadians (50.0f), true);
    g.setColour (theme().displayValue.withAlpha (0.5f));
    g.strokePath (under, juce::PathStrokeType (1.0f));
    g.setColour (theme().overRed);
    g.strokePath (over, juce::PathStrokeType (2.0f));

    g.setColour (theme().displayInk);
    g.setFont (font (11.0f, true));
    g.drawText ("VU", juce::Rectangle<float> (glassArea.getX() + 6.0f, glassArea.getY() + faceH - 19.0f, 40.0f, 14.0f),
                juce::Justification::centred, false);

    {
        // The saved state restores the clip after the needle, so the hub and chips drawn next are
        // not clipped.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (glassArea.getSmallestIntegerContainer());
        const juce::Line<float> needle (pivot, at (angleAt (pos), 0.95f * radius));
        g.setColour (theme().traceA.withAlpha (0.25f));
        g.drawLine (needle, 4.0f);
        g.setColour (theme().traceA);
        g.drawLine (needle, 1.6f);
    }
    // The hub is drawn after the needle so it covers the needle's root.
    const auto hub = juce::Rectangle<float> (2.0f * hubRadius, 2.0f * hubRadius).withCentre (pivot);
    g.setColour (theme().displayBezel);
    g.fillEllipse (hub);
    g.setColour (theme().traceA);
    g.drawEllipse (hub.reduced (0.5f), 1.0f);

    const int m = mode();
    g.setColour (theme().displayInk);
    g.setFont (font (8.0f, true, 0.14f));
    g.drawText (chipTexts[m], juce::Rectangle<float> (static_cast<float> (getWidth()) - 50.0f, 4.0f, 46.0f, 12.0f),
                juce::Justification::centredRight, true);

    for (int i = 0; i < 3; ++i)
    {
        const auto chip = chipArea (i);
        if (i == m)
        {
            g.setColour (theme().traceA);
            g.fillRoundedRectangle (chip, 4.0f);
            g.setColour (theme().onAccent);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawRoundedRectangle (chip, 4.0f, 1.0f);
            g.setColour (theme().displayInk);
        }
        g.setFont (font (7.4f, true, 0.14f));
        g.drawText (chipTexts[i], chip, juce::Justification::centred, false);
    }
}

void NeedleDisplay::mouseDown (const juce::MouseEvent& event)
{
    for (int i = 0; i < 3; ++i)
    {
        // The 3-point margins meet halfway across the 6-point gaps, so a click picks at most one
        // chip.
        if (chipArea (i).expanded (3.0f).contains (event.position))
        {
            setViewValue (view::paneMeter, i);
            repaint();
        }
    }
}

} // namespace quillmoor::hw
