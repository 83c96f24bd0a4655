/*
 * Drives and draws a needle meter. On each feed it works out a target as a fraction of the sweep,
 * from the deepest gain reduction of the tick or from the sample-weighted mean-square level
 * against the reference, and then integrates a damped spring towards it. positionForDb maps
 * decibels to that fraction, through the printed (value, angle) marks when there are two or more
 * and the sweep is non-zero, otherwise through the VU law. Painting turns the fraction into
 * degrees, and from there picks a strip frame or draws the scale and needle in code. The only
 * state carried between ticks is the needle's position and velocity.
 */
#include "HwFaceMeter.h"

#include <cmath>

namespace quillmoor::hw
{
namespace
{
// The VU law without printed marks: amplitude 0.1 (-20 VU) is the left end of the scale and
// 1.4125 (+3 VU) the right, so 0 VU sits at 0.9 / 1.3125 = 0.6857 of the sweep.
constexpr float vuLeftEnd = 0.1f;
constexpr float vuSpan = 1.3125f;

float vuLaw (float db)
{
    // Examples: -20 dB gives 0, +3 dB gives about 1, and -40 dB gives (0.01 - 0.1) / 1.3125 ≈
    // -0.069. That last value is past lowPeg, so silence rests on the low peg.
    return (std::pow (10.0f, db / 20.0f) - vuLeftEnd) / vuSpan;
}

// Silence (and a meter switched off) reads -40 dB: the needle's rest below the scale.
constexpr float silenceDb = -40.0f;
constexpr float floorDb = -120.0f;

// The needle is a damped mass on a spring: natural frequency 2.1 Hz (stiffness ω² = (2π · 2.1)²)
// and damping ratio 0.81 (2ζω), so that a step settles with about one per cent of overshoot.
constexpr float needleStiffness = 174.0998f;
constexpr float needleDamping = 21.375397f;
// Integrated in steps of at most 2 ms; a tick longer than a quarter second (a stalled
// window) moves the needle as a quarter second does.
constexpr float integrationStep = 0.002f;
constexpr float longestTick = 0.25f;
// The pegs that stop the needle just outside the scale, as fractions of the sweep.
constexpr float lowPeg = -0.03f;
constexpr float highPeg = 1.08f;

// Ticks and labels of the code-drawn scale, in VU.
constexpr int scaleMarks[] = { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };

void strokeNeedle (juce::Graphics& g, juce::Point<float> pivot, float length, float angle)
{
    // The needle starts 18% of its length out from the pivot. Its shadow is offset 2 pixels
    // down-right and is drawn first, so it stays under the needle.
    const auto width = juce::jmax (1.2f, 0.008f * length);
    const juce::Line<float> line (pivot.getPointOnCircumference (0.18f * length, angle), pivot.getPointOnCircumference (length, angle));
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    const juce::Point<float> offset (2.0f, 2.0f);
    g.drawLine ({ line.getStart() + offset, line.getEnd() + offset }, width);
    g.setColour (juce::Colour (0xff141414));
    g.drawLine (line, width);
}
} // namespace

FaceMeter::FaceMeter (FaceModel& m, FaceHost& h, const LookAndFeel& faceLook, const ControlSpec& controlSpec, bool controlOnArt,
                      const ImageLoader& imageLoader)
    : FaceControl (m, h, faceLook, controlSpec, controlOnArt, imageLoader)
{
    // Gain-reduction meters start at their rest position, while level meters start at the silence
    // reading.
    needlePos = mode().kind == MeterMode::Kind::gainReduction ? restValue() : positionForDb (silenceDb);
}

void FaceMeter::setFace (const juce::Image& image, juce::Rectangle<float> area)
{
    faceImage = image;
    faceRect = area;
}

MeterMode FaceMeter::mode() const
{
    const auto& source = spec.meter;
    if (! source.view)
        return source.mode;
    // The view property's value, defaulting to the control's defaultPosition, is used as an index
    // for pick.
    return source.pick (static_cast<int> (model.viewProperty (*source.view, spec.defaultPosition)));
}

float FaceMeter::positionForDb (float db) const
{
    const auto& marks = spec.marks;
    if (marks.size() < 2 || spec.minAngle == spec.maxAngle)
        return vuLaw (db);
    // The marks must be sorted by value. The search stops at the first segment whose upper value
    // is at or above db, or at the last segment, so levels beyond either end extrapolate along the
    // end segments.
    size_t i = 1;
    while (i + 1 < marks.size() && db > marks[i].first)
        ++i;
    const auto& [v0, a0] = marks[i - 1];
    const auto& [v1, a1] = marks[i];
    // With marks (-20, -45), (0, 20), (3, 45) and a sweep of ±48, -10 dB falls in the first
    // segment and gives an angle of -12.5, which is (-12.5 + 48) / 96 ≈ 0.37 of the sweep. Two
    // marks with equal values give the upper angle rather than dividing by zero.
    const auto angle = v1 != v0 ? a0 + (db - v0) / (v1 - v0) * (a1 - a0) : a1;
    return (angle - spec.minAngle) / (spec.maxAngle - spec.minAngle);
}

float FaceMeter::restValue() const
{
    // The printed resting angle is in degrees; the needle moves in fractions of its sweep.
    if (spec.hasAngleDefault && spec.maxAngle != spec.minAngle)
        return (spec.angleDefault - spec.minAngle) / (spec.maxAngle - spec.minAngle);
    // Without a printed resting angle, the needle rests at 0 dB.
    if (spec.marks.size() >= 2)
        return positionForDb (0.0f);
    return vuLaw (0.0f);
}

float FaceMeter::silentPosition() const
{
    return spec.marks.size() >= 2 ? positionForDb (silenceDb) : vuLaw (silenceDb);
}

float FaceMeter::gainReductionTarget (const UiFeed& feed) const
{
    // smallest ends up as the most negative, that is the deepest, reduction of the non-bypassed
    // frames.
    bool any = false;
    float smallest = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        if (feed.frames[i].bypassed)
            continue;
        smallest = any ? juce::jmin (smallest, feed.frames[i].grDb) : feed.frames[i].grDb;
        any = true;
    }
    // With no frames, or every frame bypassed, the needle heads for its rest position.
    if (! any)
        return restValue();
    // A scale printed in positive decibels of reduction.
    if (! spec.marks.empty() && spec.marks.front().first >= 0.0f)
        smallest = -smallest;
    return positionForDb (smallest);
}

float FaceMeter::deflectionTarget (const UiFeed& feed) const
{
    const auto current = mode();
    if (current.kind == MeterMode::Kind::gainReduction)
        return gainReductionTarget (feed);
    if (current.kind == MeterMode::Kind::off || feed.frameCount <= 0)
        return silentPosition();
    // The mean squares are weighted by sample count, so longer frames count for more. The result
    // is a power level: 10·log10 of the mean square.
    double weighted = 0.0, samples = 0.0;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        const auto& frame = feed.frames[i];
        weighted += static_cast<double> (current.kind == MeterMode::Kind::input ? frame.inMeanSquare : frame.outMeanSquare) * frame.numSamples;
        samples += frame.numSamples;
    }
    if (samples <= 0.0)
        return silentPosition();
    // The 1e-30 clamp keeps log10 away from zero, and the result is floored at -120 dB.
    const auto level = juce::jmax (floorDb, static_cast<float> (10.0 * std::log10 (juce::jmax (weighted / samples, 1.0e-30))));
    // The reading is relative to the reference and the mode's offset. A mean square of 0.0158 is
    // about -18 dBFS, which against refDbfs -18 reads 0 VU, about 0.686 of the sweep without
    // marks.
    return positionForDb (level - spec.refDbfs - current.offsetDb);
}

void FaceMeter::stepNeedle (float target, float dt)
{
    dt = juce::jlimit (0.0f, longestTick, dt);
    // The tick is split into equal substeps of at most 2 ms. A 16.7 ms tick becomes 9 steps of
    // about 1.85 ms. At least one step is always taken, so a tick of zero leaves the needle where
    // it is.
    const auto n = juce::jmax (1, static_cast<int> (std::ceil (dt / integrationStep)));
    const auto h = dt / static_cast<float> (n);
    for (int i = 0; i < n; ++i)
    {
        // Semi-implicit Euler: velocity is updated first, then the new velocity moves the
        // position.
        needleVelocity += h * (needleStiffness * (target - needlePos) - needleDamping * needleVelocity);
        needlePos += h * needleVelocity;
        if (needlePos < lowPeg)
        {
            needlePos = lowPeg;
            // At a peg, only motion away from it is kept, so the needle lies on the peg instead of
            // bouncing off it.
            needleVelocity = juce::jmax (needleVelocity, 0.0f);
        }
        else if (needlePos > highPeg)
        {
            needlePos = highPeg;
            needleVelocity = juce::jmin (needleVelocity, 0.0f);
        }
    }
}

bool FaceMeter::feed (const UiFeed& uiFeed)
{
    // The needle moves and repaints on every tick, even when its target is unchanged, because it
    // may still be settling.
    stepNeedle (deflectionTarget (uiFeed), uiFeed.dt);
    repaint();
    return true;
}

bool FaceMeter::hitTest (int, int)
{
    // Returning false lets clicks reach whatever lies under the meter.
    return false;
}

float FaceMeter::needleDegrees() const
{
    return spec.minAngle + needlePos * (spec.maxAngle - spec.minAngle);
}

void FaceMeter::paint (juce::Graphics& g)
{
    const auto& strip = spec.strip;
    const auto origin = spec.extent().getTopLeft();
    // A strip whose first and last angles match has nothing to map the needle to, so frame 0 is
    // shown.
    if (paintFrame (g, strip.angleFirst == strip.angleLast ? 0 : frameForDegrees (needleDegrees())))
        return paintFaceMark (g, origin);
    // The pivot is given in art pixels on the whole photograph; subtracting the extent's top-left
    // makes it local to this component before scaling.
    const auto pivot = (juce::Point<float> (spec.pivotX, spec.pivotY) - origin) * artScale();
    const auto length = spec.needle * artScale();
    // The code-drawn housing and scale appear only when the meter is not over the photograph.
    if (! onArt)
        paintScale (g, pivot, length);
    strokeNeedle (g, pivot, length, juce::degreesToRadians (needleDegrees()));
}

void FaceMeter::paintFaceMark (juce::Graphics& g, juce::Point<float> origin) const
{
    if (! faceImage.isValid() || faceRect.isEmpty())
        return;
    const auto face = (faceRect - origin) * artScale();
    const auto h = 0.24f * face.getHeight();
    // The wordmark keeps its aspect ratio at 24% of the face's height. The jmax guards against an
    // image of zero height.
    const auto w = h * static_cast<float> (faceImage.getWidth()) / static_cast<float> (juce::jmax (1, faceImage.getHeight()));
    g.setOpacity (0.75f);
    // The mark is centred horizontally, with its centre one mark height above the face's bottom.
    g.drawImage (faceImage, juce::Rectangle<float> (w, h).withCentre ({ face.getCentreX(), face.getBottom() - h }));
    // The opacity is restored so that later drawing is not dimmed.
    g.setOpacity (1.0f);
}

void FaceMeter::paintScale (juce::Graphics& g, juce::Point<float> pivot, float length)
{
    auto housing = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff2a2a2a));
    g.fillRoundedRectangle (housing, 4.0f);
    const auto face = housing.reduced (4.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff6e7b8), face.getY(), juce::Colour (0xffe2c98a), face.getBottom()));
    g.fillRoundedRectangle (face, 3.0f);
    const auto angleOf = [this] (float db)
    { return juce::degreesToRadians (spec.minAngle + juce::jlimit (0.0f, 1.0f, vuLaw (db)) * (spec.maxAngle - spec.minAngle)); };
    juce::Path red;
    // The red arc runs from 0 to +3 VU, just inside the ticks.
    red.addCentredArc (pivot.x, pivot.y, 0.92f * length, 0.92f * length, 0.0f, angleOf (0.0f), angleOf (3.0f), true);
    g.setColour (juce::Colour (0xffc0261d));
    g.strokePath (red, juce::PathStrokeType (3.0f));
    g.setFont (lnf.theme.font (juce::jmax (6.0f, 0.08f * length), false));
    for (const auto db : scaleMarks)
    {
        const auto a = angleOf (static_cast<float> (db));
        g.setColour (db > 0 ? juce::Colour (0xffc0261d) : juce::Colour (0xff1a1a1a));
        // Ticks run from 88% to 96% of the needle length, with 0 VU drawn heavier. Labels sit at
        // 104%.
        g.drawLine ({ pivot.getPointOnCircumference (0.88f * length, a), pivot.getPointOnCircumference (0.96f * length, a) },
                    db == 0 ? 2.0f : 1.2f);
        const auto label = db > 0 ? "+" + juce::String (db) : juce::String (db);
        g.drawText (label, juce::Rectangle<float> (24.0f, 12.0f).withCentre (pivot.getPointOnCircumference (1.04f * length, a)),
                    juce::Justification::centred);
    }
    const auto current = mode();
    using K = MeterMode::Kind;
    // Gain reduction takes precedence, then a raised output, then input, then output.
    const auto caption = current.kind == K::gainReduction ? juce::String ("GAIN REDUCTION")
                       : current.raised                   ? "OUTPUT +" + current.raise
                       : current.kind == K::input         ? juce::String ("INPUT")
                                                          : juce::String ("OUTPUT");
    g.setColour (juce::Colour (0xff1a1a1a));
    g.drawText ("VU", face.withTrimmedTop (face.getHeight() * 0.45f).withHeight (14.0f), juce::Justification::centred);
    g.drawText (caption, face.withTrimmedTop (face.getHeight() * 0.62f).withHeight (12.0f), juce::Justification::centred);
}

} // namespace quillmoor::hw
