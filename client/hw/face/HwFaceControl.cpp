#include "HwFaceControl.h"

#include <cmath>

namespace quillmoor::hw
{
namespace
{
constexpr float wheelGestureMs = 650.0f;
constexpr float silentNeedle = -0.0685714f;   // -40 dB on the VU law: the needle's rest below the scale

bool isRound (ControlSpec::Kind kind)
{
    return kind == ControlSpec::Kind::knob || kind == ControlSpec::Kind::selector || kind == ControlSpec::Kind::lever
        || kind == ControlSpec::Kind::toggle || kind == ControlSpec::Kind::lamp;
}

juce::Image loadImage (const ImageLoader& loader, const juce::String& name)
{
    if (loader == nullptr || name.isEmpty())
        return {};
    return loader (name.fromLastOccurrenceOf ("/", false, false));
}

// A right click, or a Control click, asks for the learn menu on every platform.
bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

float vuLaw (float db)
{
    return (std::pow (10.0f, db / 20.0f) - 0.1f) / 1.3125f;
}
} // namespace

FaceControl::FaceControl (Processor& p, FaceHost& h, const LookAndFeel& faceLook, const ControlSpec& controlSpec,
                          bool controlOnArt, const ImageLoader& imageLoader)
    : processor (p), host (h), lnf (faceLook), spec (controlSpec), onArt (controlOnArt)
{
    if (spec.param.isNotEmpty())
        parameter = processor.parameterTree().getParameter (spec.param);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float)
        {
            repaint();
            if (isMouseOverOrDragging())
                refreshTooltip();
        });
        attachment->sendInitialUpdate();
    }

    filmstripImage = loadImage (imageLoader, spec.filmstrip);
    capImage = loadImage (imageLoader, spec.cap);
    stripImage = loadImage (imageLoader, spec.strip.image);

    if (spec.kind == ControlSpec::Kind::vu)
        needlePos = vuMode().kind == MeterMode::Kind::gainReduction ? restValue() : positionForDb (-40.0f);

    setInterceptsMouseClicks (isInteractive(), false);
    if (isInteractive())
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (false);
    litShown = isLit();
}

FaceControl::~FaceControl()
{
    endOpenGestures();
}

void FaceControl::endOpenGestures()
{
    stopTimer();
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
    return static_cast<int> (processor.getViewProperty (*spec.view, spec.defaultPosition));
}

int FaceControl::steps() const
{
    const auto count = parameter != nullptr ? parameter->getNumSteps() : 2;
    return count < 3 ? 2 : count;
}

float FaceControl::position() const
{
    if (parameter != nullptr && spec.bitMask > 0)
    {
        const auto index = juce::roundToInt (parameter->getValue() * static_cast<float> (steps() - 1));
        return (index & spec.bitMask) != 0 ? 1.0f : 0.0f;
    }
    if (isButton())
        return isLit() ? 1.0f : 0.0f;
    if (parameter != nullptr)
        return spec.invert ? 1.0f - parameter->getValue() : parameter->getValue();
    if (isViewControl())
    {
        const auto n = numPositions();
        return static_cast<float> (juce::jlimit (0, n - 1, viewIndex())) / static_cast<float> (juce::jmax (1, n - 1));
    }
    return 0.0f;
}

int FaceControl::numPositions() const
{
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

void FaceControl::setParameterValue (juce::RangedAudioParameter& p, float normalised)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}

void FaceControl::setPosition (float p, bool complete)
{
    p = juce::jlimit (0.0f, 1.0f, p);
    if (parameter != nullptr && attachment != nullptr)
    {
        auto normalised = spec.invert ? 1.0f - p : p;
        if (spec.bitMask > 0)
        {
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
    if (isViewControl())
    {
        processor.setViewProperty (*spec.view, juce::roundToInt (p * static_cast<float> (numPositions() - 1)));
        repaint();
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

float FaceControl::legendDegrees (float value) const
{
    const auto& legend = spec.legend;
    if (legend.empty())
        return spec.minAngle;
    if (value <= legend.front().first)
        return legend.front().second;
    if (value >= legend.back().first)
        return legend.back().second;
    for (size_t i = 1; i < legend.size(); ++i)
    {
        const auto& [v1, a1] = legend[i];
        if (value > v1)
            continue;
        const auto& [v0, a0] = legend[i - 1];
        return v1 > v0 ? a0 + (value - v0) / (v1 - v0) * (a1 - a0) : a1;
    }
    return legend.back().second;
}

float FaceControl::angleFor (float p) const
{
    float degrees = spec.minAngle + p * (spec.maxAngle - spec.minAngle);
    const auto isSwitch = spec.kind == ControlSpec::Kind::selector || spec.kind == ControlSpec::Kind::lever
                       || spec.kind == ControlSpec::Kind::toggle;
    if (isSwitch && spec.angles.size() >= 2)
    {
        const auto last = static_cast<int> (spec.angles.size()) - 1;
        degrees = spec.angles[static_cast<size_t> (juce::jlimit (0, last, juce::roundToInt (p * static_cast<float> (last))))];
    }
    else if (spec.kind == ControlSpec::Kind::knob && spec.legend.size() >= 2 && parameter != nullptr)
    {
        degrees = legendDegrees (parameter->convertFrom0to1 (spec.invert ? 1.0f - p : p));
    }
    else if (spec.kind == ControlSpec::Kind::knob && parameter == nullptr && spec.decorative && spec.hasAngleDefault)
    {
        degrees = spec.angleDefault;
    }
    else if (spec.kind == ControlSpec::Kind::lever)
    {
        const auto n = numPositions();
        degrees = n < 2 ? 0.0f
                        : static_cast<float> (juce::roundToInt (p * static_cast<float> (n - 1))) * 70.0f / static_cast<float> (n - 1) - 35.0f;
    }
    else if (spec.kind == ControlSpec::Kind::toggle)
    {
        degrees = p >= 0.5f ? 0.0f : 180.0f;
    }
    return juce::degreesToRadians (degrees);
}

int FaceControl::stripFrameFor (float p) const
{
    const auto& strip = spec.strip;
    const auto last = static_cast<float> (strip.count - 1);
    if (spec.kind == ControlSpec::Kind::selector || strip.angleFirst == strip.angleLast)
        return juce::roundToInt (p * last);
    float degrees = juce::radiansToDegrees (angleFor (p));
    if (spec.kind == ControlSpec::Kind::vu)
        degrees = spec.minAngle + needlePos * (spec.maxAngle - spec.minAngle);
    return juce::roundToInt ((degrees - strip.angleFirst) / (strip.angleLast - strip.angleFirst) * last);
}

int FaceControl::segmentAt (float x) const
{
    const auto count = juce::jmax (spec.labels.size(), 1);
    const auto width = static_cast<float> (juce::jmax (getWidth(), 1));
    return juce::jlimit (0, count - 1, static_cast<int> (static_cast<float> (count) * x / width));
}

bool FaceControl::isPowered() const
{
    auto* bypass = processor.parameterTree().getParameter (bypassId);
    return bypass != nullptr && bypass->getValue() < 0.5f;
}

bool FaceControl::lampLitBySource() const
{
    using K = LampSource::Kind;
    const auto& source = spec.lamp;
    const auto gr = reductionDb;
    switch (source.kind)
    {
        case K::never:         return false;
        case K::power:         return isPowered();
        case K::reducing:      return gr < -0.5f;
        case K::above:         return isPowered() && gr < -0.1f;
        case K::below:         return isPowered() && gr >= -0.1f;
        case K::reductionOver: return isPowered() && -gr >= source.threshold;
        case K::inputOver:
        case K::outputOver:    return isPowered() && hasLampLevel && lampLevel >= source.threshold;
        case K::parameterOn:
        {
            auto* other = processor.parameterTree().getParameter (source.paramId);
            if (other == nullptr || ! isPowered())
                return false;
            const auto stepped = other->isBoolean() || other->isDiscrete();
            return stepped ? other->getValue() >= 0.5f : other->getValue() > 0.0001f;
        }
    }
    return false;
}

bool FaceControl::isLit() const
{
    if (spec.kind == ControlSpec::Kind::lamp)
        return parameter != nullptr ? position() >= 0.5f : lampLitBySource();
    if (! isButton())
        return position() >= 0.5f;
    if (auto* companion = processor.parameterTree().getParameter (spec.companion); companion != nullptr && companion->getValue() >= 0.5f)
        return true;
    if (parameter != nullptr)
        return std::abs (parameter->getValue() - spec.onValue) < 0.001f;
    if (isViewControl())
        return viewIndex() == juce::roundToInt (spec.onValue);
    return false;
}

bool FaceControl::isInteractive() const
{
    return isRound (spec.kind) && (parameter != nullptr || isViewControl());
}

void FaceControl::click (bool shiftHeld)
{
    if (! isButton())
        return;
    auto* companion = processor.parameterTree().getParameter (spec.companion);
    if (companion != nullptr && parameter != nullptr)
    {
        auto& undo = processor.undoHistory();
        undo.checkpoint();
        const ScopedUndoSuppression quiet (undo);
        if (shiftHeld)
        {
            if (companion->getValue() != 1.0f)
                setParameterValue (*companion, 1.0f);
        }
        else
        {
            if (std::abs (parameter->getValue() - spec.onValue) >= 0.001f)
                setParameterValue (*parameter, spec.onValue);
            if (companion->getValue() != 0.0f)
                setParameterValue (*companion, 0.0f);
        }
    }
    else if (parameter != nullptr && attachment != nullptr)
    {
        attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (spec.onValue));
    }
    else if (isViewControl())
    {
        processor.setViewProperty (*spec.view, juce::roundToInt (spec.onValue));
    }
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void FaceControl::stepDetent (bool up)
{
    const auto n = numPositions();
    const auto detent = juce::roundToInt (position() * static_cast<float> (n - 1));
    const auto next = juce::jlimit (0, n - 1, detent + (up ? 1 : -1));
    if (next != detent)
        setPosition (static_cast<float> (next) / static_cast<float> (n - 1), true);
}

void FaceControl::mouseDown (const juce::MouseEvent& e)
{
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
    if (spec.kind == ControlSpec::Kind::knob && pressStyle == 0)
    {
        if (attachment != nullptr)
        {
            dragStartValue = position();
            dragStart = e.position;
            dragging = true;
            attachment->beginGesture();
        }
        return;
    }
    if (isButton())
    {
        click (e.mods.isShiftDown());
        return;
    }
    if (pressStyle == 1 || spec.kind == ControlSpec::Kind::toggle || spec.kind == ControlSpec::Kind::lamp)
    {
        setPosition (position() >= 0.5f ? 0.0f : 1.0f, true);
        return;
    }
    const auto n = numPositions();
    if (pressStyle == 2)
    {
        const auto segment = segmentAt (e.position.x);
        if (n >= 2 && segment != juce::roundToInt (position() * static_cast<float> (n - 1)))
            setPosition (static_cast<float> (segment) / static_cast<float> (n - 1), true);
        return;
    }
    if (spec.kind == ControlSpec::Kind::selector || spec.kind == ControlSpec::Kind::lever)
    {
        if (n == 2)
            setPosition (position() >= 0.5f ? 0.0f : 1.0f, true);
        else
            stepDetent (e.position.x >= static_cast<float> (getWidth()) * 0.5f);
    }
}

void FaceControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || attachment == nullptr)
        return;
    const auto fine = e.mods.isShiftDown();
    const auto travel = (e.position.x - dragStart.x) * 0.25f + (dragStart.y - e.position.y);
    const auto range = juce::jmax (2.0f * artScale, 0.25f) * 250.0f;
    auto p = dragStartValue + travel / range * (fine ? 0.1f : 1.0f);
    if (fine)
    {
        p = juce::jlimit (0.0f, 1.0f, p);
        dragStartValue = p;
        dragStart = e.position;
    }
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
    if (isPopupClick (e.mods) || host.isLearnMode() || spec.kind != ControlSpec::Kind::knob || parameter == nullptr)
        return;
    const auto normalised = parameter->getDefaultValue();
    setPosition (spec.invert ? 1.0f - normalised : normalised, ! dragging);
}

void FaceControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (spec.kind != ControlSpec::Kind::knob || attachment == nullptr || host.isLearnMode())
        return;
    auto delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (delta == 0.0f)
        return;
    if (wheel.isReversed)
        delta = -delta;
    if (! wheelGesture)
    {
        attachment->beginGesture();
        wheelGesture = true;
    }
    const auto fine = e.mods.isShiftDown();
    setPosition (position() + delta * (fine ? 0.02f : 0.12f), false);
    startTimer (static_cast<int> (wheelGestureMs));
}

void FaceControl::timerCallback()
{
    stopTimer();
    if (wheelGesture && attachment != nullptr)
        attachment->endGesture();
    wheelGesture = false;
}

void FaceControl::refreshTooltip()
{
    setTooltip (host.tooltipFor (spec));
}

void FaceControl::mouseEnter (const juce::MouseEvent&)
{
    refreshTooltip();
}

juce::Point<float> FaceControl::roundCentre() const
{
    const auto origin = spec.extent().getTopLeft();
    return (juce::Point<float> (spec.cx, spec.cy) - origin) * artScale;
}

float FaceControl::roundRadius() const
{
    return spec.r > 0.0f ? spec.r * artScale : static_cast<float> (juce::jmin (getWidth(), getHeight())) * 0.5f;
}

bool FaceControl::hitTest (int x, int y)
{
    if (spec.kind == ControlSpec::Kind::vu || spec.kind == ControlSpec::Kind::display)
        return false;
    if (parameter == nullptr && ! isViewControl())
        return false;
    if (pressStyle != 0)
        return true;
    if (spec.kind != ControlSpec::Kind::knob && ! spec.bounds.isEmpty())
        return true;
    const auto point = juce::Point<float> (static_cast<float> (x), static_cast<float> (y));
    return point.getDistanceFrom (roundCentre()) <= 1.05f * roundRadius();
}

float FaceControl::positionForDb (float db) const
{
    const auto& marks = spec.marks;
    if (marks.size() < 2 || spec.minAngle == spec.maxAngle)
        return vuLaw (db);
    size_t i = 1;
    while (i + 1 < marks.size() && db > marks[i].first)
        ++i;
    const auto& [v0, a0] = marks[i - 1];
    const auto& [v1, a1] = marks[i];
    const auto angle = v1 != v0 ? a0 + (db - v0) / (v1 - v0) * (a1 - a0) : a1;
    return (angle - spec.minAngle) / (spec.maxAngle - spec.minAngle);
}

float FaceControl::restValue() const
{
    // The printed resting angle is in degrees; the needle moves in fractions of its sweep.
    if (spec.hasAngleDefault && spec.maxAngle != spec.minAngle)
        return (spec.angleDefault - spec.minAngle) / (spec.maxAngle - spec.minAngle);
    if (spec.marks.size() >= 2)
        return positionForDb (0.0f);
    return vuLaw (0.0f);
}

MeterMode FaceControl::vuMode() const
{
    const auto& source = spec.meter;
    if (! source.view)
        return source.mode;
    return source.pick (static_cast<int> (processor.getViewProperty (*source.view, spec.defaultPosition)));
}

float FaceControl::vuDeflectionTarget (const UiFeed& feed) const
{
    const auto mode = vuMode();
    const auto silent = spec.marks.size() >= 2 ? positionForDb (-40.0f) : silentNeedle;
    if (mode.kind == MeterMode::Kind::gainReduction)
    {
        bool any = false;
        float smallest = 0.0f;
        for (int i = 0; i < feed.frameCount; ++i)
        {
            if (feed.frames[i].bypassed)
                continue;
            smallest = any ? juce::jmin (smallest, feed.frames[i].grDb) : feed.frames[i].grDb;
            any = true;
        }
        if (! any)
            return restValue();
        if (! spec.marks.empty() && spec.marks.front().first >= 0.0f)
            smallest = -smallest;
        return positionForDb (smallest);
    }
    if (mode.kind == MeterMode::Kind::off || feed.frameCount <= 0)
        return silent;
    double weighted = 0.0, samples = 0.0;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        const auto& frame = feed.frames[i];
        weighted += static_cast<double> (mode.kind == MeterMode::Kind::input ? frame.inMeanSquare : frame.outMeanSquare) * frame.numSamples;
        samples += frame.numSamples;
    }
    if (samples <= 0.0)
        return silent;
    const auto level = juce::jmax (-120.0f, static_cast<float> (10.0 * std::log10 (juce::jmax (weighted / samples, 1.0e-30))));
    return positionForDb (level - spec.refDbfs - mode.offsetDb);
}

void FaceControl::stepNeedle (float target, float dt)
{
    dt = juce::jlimit (0.0f, 0.25f, dt);
    const auto n = juce::jmax (1, static_cast<int> (std::ceil (dt / 0.002f)));
    const auto h = dt / static_cast<float> (n);
    for (int i = 0; i < n; ++i)
    {
        needleVelocity += h * (174.0998f * (target - needlePos) - 21.375397f * needleVelocity);
        needlePos += h * needleVelocity;
        if (needlePos < -0.03f)
        {
            needlePos = -0.03f;
            needleVelocity = juce::jmax (needleVelocity, 0.0f);
        }
        else if (needlePos > 1.08f)
        {
            needlePos = 1.08f;
            needleVelocity = juce::jmin (needleVelocity, 0.0f);
        }
    }
}

bool FaceControl::feed (const UiFeed& uiFeed)
{
    if (spec.kind == ControlSpec::Kind::vu)
    {
        stepNeedle (vuDeflectionTarget (uiFeed), uiFeed.dt);
        repaint();
        return true;
    }
    if (spec.kind != ControlSpec::Kind::lamp)
        return false;
    reductionDb = uiFeed.grDb;

    const auto isIn = spec.lamp.kind == LampSource::Kind::inputOver;
    if (spec.lamp.readsLevel())
    {
        float peak = 0.0f;
        for (int i = 0; i < uiFeed.frameCount; ++i)
            peak = juce::jmax (peak, isIn ? uiFeed.frames[i].inPeak : uiFeed.frames[i].outPeak);
        lampLevel = juce::jmax (-120.0f, juce::Decibels::gainToDecibels (peak, -120.0f));
        hasLampLevel = true;
        repaint();
        litShown = isLit();
        return true;
    }

    // Gain-reduction, parameter and power lamps change with the metering and
    // the bypass, not only with their own parameter: look at every tick.
    const auto lit = isLit();
    if (lit == litShown)
        return false;
    litShown = lit;
    repaint();
    return true;
}

} // namespace quillmoor::hw
