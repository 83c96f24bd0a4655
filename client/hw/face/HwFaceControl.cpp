/*
 * Turns one control spec into an on-screen control that reads and writes a host parameter through
 * a ParameterAttachment, or a view property of the model when the spec names no parameter.
 * Positions are kept in 0..1: position() maps the parameter into that range (inverted, masked to
 * one bit, or compared with an on value for buttons), and setPosition() maps back, either as one
 * complete write or as part of an open gesture. A drag and a wheel burst each open one host
 * gesture. A drag's gesture closes on mouse up; a wheel burst's gesture closes only when
 * endIdleGesture is called after 650 ms without wheel moves, and the destructor closes any gesture
 * still open. Painting tries a named strip frame first, then an older film strip, then a rotating
 * cap image, and finally a knob body drawn in code.
 */
#include "HwFaceControl.h"

#include <cmath>

namespace quillmoor::hw
{
namespace
{
// A wheel gesture ends this long after the last wheel move: one burst, one undo step.
constexpr double wheelGestureMs = 650.0;

// A drag of this many design points at scale 0.5 (2 × scale × 250) turns a knob over its whole range;
// horizontal travel counts a quarter, Shift a tenth. The wheel turns 0.12 of the range per unit, Shift 0.02.
constexpr float dragRange = 250.0f;
// Floor on 2 × turnScale. For example, turnScale 0.1 would give 0.2, which is raised to 0.25, so
// the full range then takes 62.5 points of drag.
constexpr float smallestDragScale = 0.25f;
constexpr float sidewaysShare = 0.25f;
constexpr float fineShare = 0.1f;
constexpr float wheelStep = 0.12f;
constexpr float fineWheelStep = 0.02f;

// A round control answers a little beyond its printed circle.
constexpr float hitSlack = 1.05f;

bool isRound (ControlSpec::Kind kind)
{
    // Meters are not round here, so they are never interactive.
    return kind == ControlSpec::Kind::knob || kind == ControlSpec::Kind::selector || kind == ControlSpec::Kind::lever
        || kind == ControlSpec::Kind::toggle || kind == ControlSpec::Kind::lamp;
}

juce::Image loadImage (const ImageLoader& loader, const juce::String& name)
{
    // With no loader or no name the result is an invalid image, and painting skips it. Only the
    // part after the last '/' is passed, so "knobs/big.png" asks for "big.png".
    if (loader == nullptr || name.isEmpty())
        return {};
    return loader (name.fromLastOccurrenceOf ("/", false, false));
}

// A right click, or a Control click, asks for the learn menu on every platform.
bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

void setParameterValue (juce::RangedAudioParameter& p, float normalised)
{
    // Wraps a single write in its own begin and end, so each companion or parameter write inside
    // an undo step is a complete host gesture.
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}

juce::Point<float> along (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}
} // namespace

FaceControl::FaceControl (FaceModel& m, FaceHost& h, const LookAndFeel& faceLook, const ControlSpec& controlSpec,
                          bool controlOnArt, const ImageLoader& imageLoader)
    : model (m), host (h), lnf (faceLook), spec (controlSpec), onArt (controlOnArt)
{
    // A parameter is looked up only for a non-empty name, while the companion is looked up whether
    // or not its name is empty.
    if (spec.param.isNotEmpty())
        parameter = model.parameter (spec.param);
    companion = model.parameter (spec.companion);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float)
        {
            repaint();
            if (isMouseOverOrDragging())
                refreshTooltip();
        });
        // Runs the callback once now, before any user change.
        attachment->sendInitialUpdate();
    }

    filmstripImage = loadImage (imageLoader, spec.filmstrip);
    capImage = loadImage (imageLoader, spec.cap);
    stripImage = loadImage (imageLoader, spec.strip.image);

    // Non-interactive controls let clicks pass to what lies beneath; hovering alone triggers no
    // repaint.
    setInterceptsMouseClicks (isInteractive(), false);
    if (isInteractive())
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (false);
}

FaceControl::~FaceControl()
{
    // Closes any drag or wheel gesture still open before the attachment member is destroyed.
    endOpenGestures();
}

void FaceControl::setArtScale (float designPointsPerArtPixel)
{
    scale = designPointsPerArtPixel;
}

void FaceControl::endOpenGestures()
{
    // A drag and a wheel burst can both be open at once, so each one gets its own endGesture.
    if (attachment == nullptr)
        return;
    if (dragging)
        attachment->endGesture();
    if (wheelGesture)
        attachment->endGesture();
    dragging = false;
    wheelGesture = false;
}

int FaceControl::viewIndex() const
{
    // Falls back to the spec's default position, and the result is cast to int.
    return static_cast<int> (model.viewProperty (*spec.view, spec.defaultPosition));
}

int FaceControl::steps() const
{
    const auto count = parameter != nullptr ? parameter->getNumSteps() : 2;
    // Fewer than three steps count as 2, and a missing parameter also counts as 2.
    return count < 3 ? 2 : count;
}

float FaceControl::position() const
{
    if (parameter != nullptr && spec.bitMask > 0)
    {
        // Example: 8 steps and value 5/7 give index 5 (binary 101). Mask 4 reads as 1.0; mask 2
        // reads as 0.0.
        const auto index = juce::roundToInt (parameter->getValue() * static_cast<float> (steps() - 1));
        return (index & spec.bitMask) != 0 ? 1.0f : 0.0f;
    }
    if (isButton())
        return buttonLit() ? 1.0f : 0.0f;
    // Checks run in this order: bit mask, then button, then plain parameter, then view.
    if (parameter != nullptr)
        return spec.invert ? 1.0f - parameter->getValue() : parameter->getValue();
    if (spec.view)
    {
        const auto n = numPositions();
        // Example: 3 positions and view index 2 give 1.0. An index of 5 is clamped to 2 first.
        return static_cast<float> (juce::jlimit (0, n - 1, viewIndex())) / static_cast<float> (juce::jmax (1, n - 1));
    }
    return 0.0f;
}

int FaceControl::numPositions() const
{
    // A discrete parameter with 2 to 63 steps uses its own count. Anything else uses the spec's
    // positions if there are 3 or more, otherwise 2.
    if (isButton() || spec.bitMask > 0 || spec.kind == ControlSpec::Kind::toggle)
        return 2;
    if (parameter != nullptr && parameter->isDiscrete())
    {
        const auto count = parameter->getNumSteps();
        if (count >= 2 && count <= 63)
            return count;
    }
    return spec.positions >= 3 ? spec.positions : 2;
}

void FaceControl::setPosition (float p, bool complete)
{
    // The clamp limits drag and wheel overshoot before any mapping.
    p = juce::jlimit (0.0f, 1.0f, p);
    if (parameter != nullptr && attachment != nullptr)
    {
        auto normalised = spec.invert ? 1.0f - p : p;
        if (spec.bitMask > 0)
        {
            // Example: 8 steps, current index 1, mask 4 and p 0.8 give index 5, written as 5/7.
            // The other bits keep their state, and inversion is replaced by the masked value.
            auto index = juce::roundToInt (parameter->getValue() * static_cast<float> (steps() - 1));
            index = p >= 0.5f ? (index | spec.bitMask) : (index & ~spec.bitMask);
            normalised = static_cast<float> (index) / static_cast<float> (steps() - 1);
        }
        const auto value = parameter->convertFrom0to1 (normalised);
        if (complete)
            attachment->setValueAsCompleteGesture (value);
        else
            attachment->setValueAsPartOfGesture (value);
        return;
    }
    if (spec.view)
    {
        // Example: p 0.6 with 3 positions rounds 1.2 to index 1. The parent is repainted as well
        // as this control.
        model.setViewProperty (*spec.view, juce::roundToInt (p * static_cast<float> (numPositions() - 1)));
        repaint();
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

void FaceControl::flip()
{
    // Positions at or above 0.5 go to 0 and the rest to 1, each as one complete gesture.
    setPosition (position() >= 0.5f ? 0.0f : 1.0f, true);
}

bool FaceControl::buttonLit() const
{
    // A companion at or above 0.5 lights the button whatever the parameter holds. The parameter
    // must match onValue within 0.001 in normalised units.
    if (companion != nullptr && companion->getValue() >= 0.5f)
        return true;
    if (parameter != nullptr)
        return std::abs (parameter->getValue() - spec.onValue) < 0.001f;
    if (spec.view)
        return viewIndex() == juce::roundToInt (spec.onValue);
    return false;
}

bool FaceControl::isLit() const
{
    return isButton() ? buttonLit() : position() >= 0.5f;
}

bool FaceControl::isInteractive() const
{
    // Needs a round kind and something to drive, either a parameter or a view.
    return isRound (spec.kind) && (parameter != nullptr || spec.view);
}

bool FaceControl::feed (const UiFeed&)
{
    return false;
}

void FaceControl::click (bool shiftHeld)
{
    if (! isButton())
        return;
    // Shift only raises the companion to 1. A plain click sets the parameter to onValue and clears
    // the companion. Writes already at their target are skipped, and all of it is one undo step.
    if (companion != nullptr && parameter != nullptr)
    {
        model.asOneUndoStep ([this, shiftHeld]
        {
            if (shiftHeld)
            {
                if (companion->getValue() != 1.0f)
                    setParameterValue (*companion, 1.0f);
                return;
            }
            if (std::abs (parameter->getValue() - spec.onValue) >= 0.001f)
                setParameterValue (*parameter, spec.onValue);
            if (companion->getValue() != 0.0f)
                setParameterValue (*companion, 0.0f);
        });
    }
    else if (parameter != nullptr && attachment != nullptr)
    {
        attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (spec.onValue));
    }
    else if (spec.view)
    {
        model.setViewProperty (*spec.view, juce::roundToInt (spec.onValue));
    }
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void FaceControl::mouseDown (const juce::MouseEvent& e)
{
    // Popup clicks and learn mode are handled before press; without a parameter the click is
    // swallowed.
    if (isPopupClick (e.mods))
    {
        if (parameter != nullptr)
            host.showLearnMenu (spec);
        return;
    }
    if (host.isLearnMode())
    {
        if (parameter != nullptr)
            host.learnClicked (spec);
        return;
    }
    press (e);
}

// A plain press does nothing in this class.
void FaceControl::press (const juce::MouseEvent&) {}

void FaceControl::beginTurn (const juce::MouseEvent& e)
{
    if (attachment == nullptr)
        return;
    dragStartValue = position();
    dragStart = e.position;
    // Example: turnScale 0.5 gives 2 × 0.5 × 250 = 250 points for the full range. Without an
    // attachment no drag starts, so view-only controls cannot be turned.
    dragSpan = juce::jmax (2.0f * turnScale(), smallestDragScale) * dragRange;
    dragging = true;
    attachment->beginGesture();
}

void FaceControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || attachment == nullptr)
        return;
    const auto fine = e.mods.isShiftDown();
    // Upward motion counts fully and rightward motion a quarter. Example at span 250: 50 up and 40
    // right give 60 points, +0.24, or +0.024 with Shift.
    const auto travel = (e.position.x - dragStart.x) * sidewaysShare + (dragStart.y - e.position.y);
    auto p = dragStartValue + travel / dragSpan * (fine ? fineShare : 1.0f);
    if (fine)
    {
        // Fine moves accumulate from where the pointer is, not from where the drag began.
        p = juce::jlimit (0.0f, 1.0f, p);
        dragStartValue = p;
        dragStart = e.position;
    }
    // An out-of-range p from a coarse drag is clamped inside setPosition.
    setPosition (p, false);
}

void FaceControl::mouseUp (const juce::MouseEvent&)
{
    if (dragging && attachment != nullptr)
        attachment->endGesture();
    dragging = false;
}

void FaceControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Resets to the parameter's default. The invert here cancels the one in setPosition, so the
    // parameter lands on its default. Mid-drag, the write joins the open drag gesture.
    if (isPopupClick (e.mods) || host.isLearnMode() || ! turns() || parameter == nullptr)
        return;
    const auto normalised = parameter->getDefaultValue();
    setPosition (spec.invert ? 1.0f - normalised : normalised, ! dragging);
}

void FaceControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! turns() || attachment == nullptr || host.isLearnMode())
        return;
    // The larger axis wins, and horizontal motion is negated. Example: deltaY 0.5 moves 0.06 of
    // the range, or 0.01 with Shift.
    auto delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (delta == 0.0f)
        return;
    if (wheel.isReversed)
        delta = -delta;
    // The first wheel move opens the gesture; later moves reuse it until endIdleGesture closes it.
    if (! wheelGesture)
    {
        attachment->beginGesture();
        wheelGesture = true;
    }
    const auto fine = e.mods.isShiftDown();
    setPosition (position() + delta * (fine ? fineWheelStep : wheelStep), false);
    lastWheelMs = juce::Time::getMillisecondCounterHiRes();
}

void FaceControl::endIdleGesture (double nowMs)
{
    // Example: last move at 1000 ms keeps the gesture open at 1600 and closes it at 1650 or later.
    if (! wheelGesture || nowMs - lastWheelMs < wheelGestureMs)
        return;
    if (attachment != nullptr)
        attachment->endGesture();
    wheelGesture = false;
}

void FaceControl::refreshTooltip()
{
    // Called on enter and on each parameter change while hovered, so the text follows the value.
    setTooltip (host.tooltipFor (spec));
}

void FaceControl::mouseEnter (const juce::MouseEvent&)
{
    refreshTooltip();
}

juce::Point<float> FaceControl::roundCentre() const
{
    const auto origin = spec.extent().getTopLeft();
    // Design coordinates become local pixels. Example: extent at (100, 50), centre (120, 70) and
    // scale 2 give (40, 40).
    return (juce::Point<float> (spec.cx, spec.cy) - origin) * scale;
}

float FaceControl::roundRadius() const
{
    // Without a spec radius, the radius is half the smaller side of the component.
    return spec.r > 0.0f ? spec.r * scale : static_cast<float> (juce::jmin (getWidth(), getHeight())) * 0.5f;
}

bool FaceControl::hitTest (int x, int y)
{
    // Nothing to drive means no hit. Non-knobs with bounds answer over their whole rectangle;
    // knobs use the circle, so radius 20 answers to 21.
    if (parameter == nullptr && ! spec.view)
        return false;
    if (spec.kind != ControlSpec::Kind::knob && ! spec.bounds.isEmpty())
        return true;
    const auto point = juce::Point<float> (static_cast<float> (x), static_cast<float> (y));
    return point.getDistanceFrom (roundCentre()) <= hitSlack * roundRadius();
}

float FaceControl::sweepDegrees (float p) const
{
    // Example: p 0.5 over -135..135 gives 0 degrees.
    return spec.minAngle + p * (spec.maxAngle - spec.minAngle);
}

float FaceControl::angleFor (float p) const
{
    return juce::degreesToRadians (sweepDegrees (p));
}

int FaceControl::frameForDegrees (float degrees) const
{
    const auto& strip = spec.strip;
    // Example: a strip from -135 to 135 with 61 frames maps 0 degrees to 135/270 × 60 = frame 30.
    return juce::roundToInt ((degrees - strip.angleFirst) / (strip.angleLast - strip.angleFirst) * static_cast<float> (strip.count - 1));
}

bool FaceControl::paintFrame (juce::Graphics& g, int index) const
{
    const auto& strip = spec.strip;
    if (! stripImage.isValid() || ! strip.isUsable())
        return false;
    // The index is clamped; frames split the image along the strip's direction by integer
    // division.
    index = juce::jlimit (0, strip.count - 1, index);
    const auto frameW = strip.horizontal ? stripImage.getWidth() / strip.count : stripImage.getWidth();
    const auto frameH = strip.horizontal ? stripImage.getHeight() : stripImage.getHeight() / strip.count;
    const auto sx = strip.horizontal ? index * frameW : 0;
    const auto sy = strip.horizontal ? 0 : index * frameH;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (stripImage, 0, 0, getWidth(), getHeight(), sx, sy, frameW, frameH);
    return true;
}

void FaceControl::paintRotary (juce::Graphics& g, float p, int stripFrame)
{
    if (paintFrame (g, stripFrame))
        return;

    if (filmstripImage.isValid())
    {
        // The older dialect's film strips: frames along the image's long side, as many as it says or fit.
        const auto longSide = juce::jmax (filmstripImage.getWidth(), filmstripImage.getHeight());
        const auto shortSide = juce::jmax (1, juce::jmin (filmstripImage.getWidth(), filmstripImage.getHeight()));
        // Example: a 64 × 3200 image without a frame count is vertical, with 50 frames each 64
        // tall; p 0.25 picks frame round(12.25) = 12.
        const auto count = spec.frames > 0 ? spec.frames : juce::jmax (2, longSide / shortSide);
        const auto vertical = filmstripImage.getHeight() >= filmstripImage.getWidth();
        const auto frameW = vertical ? filmstripImage.getWidth() : filmstripImage.getWidth() / count;
        const auto frameH = vertical ? filmstripImage.getHeight() / count : filmstripImage.getHeight();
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
        // Scales the cap to 2r, moves its centre to the origin, rotates it by the angle, then
        // moves it to the centre, so it turns about its own middle.
        const auto transform = juce::AffineTransform::scale (size / static_cast<float> (capImage.getWidth()),
                                                             size / static_cast<float> (capImage.getHeight()))
                                   .translated (-radius, -radius)
                                   .rotated (angle)
                                   .translated (centre.x, centre.y);
        g.drawImageTransformed (capImage, transform);
        return;
    }
    paintKnobBody (g, lnf.theme, centre, radius, angle);
}

// Example at radius 20: outer disc radius 17.2, cap diameter 27.2, pointer from 4.3 to about 16.7,
// and width max(2, 1.4) = 2. Angle 0 points straight up.
void paintKnobBody (juce::Graphics& g, const Theme& theme, juce::Point<float> centre, float radius, float angle)
{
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

} // namespace quillmoor::hw
