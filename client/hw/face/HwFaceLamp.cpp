/*
 * Decides whether a faceplate lamp is lit, follows that state from the editor's feed and draws it.
 * A lamp bound to a parameter follows that parameter's position; any other lamp follows its
 * source, which reads power, the feed's gain reduction, a peak level or a parameter looked up once
 * at construction. feed stores the tick's reduction and level before comparing against litShown,
 * so isLit and paint always work from the latest feed. Drawing uses the strip frame when
 * paintFrame accepts it, otherwise code.
 */
#include "HwFaceLamp.h"

namespace quillmoor::hw
{
namespace
{
// "gr" lights beyond half a decibel of reduction, "above" and "below" split at a tenth.
constexpr float reducingDb = 0.5f;
constexpr float aboveDb = 0.1f;
// A continuous parameter counts as on as soon as it leaves zero.
constexpr float continuousOn = 0.0001f;
// The quietest level a level lamp reads.
constexpr float floorDb = -120.0f;
} // namespace

FaceLamp::FaceLamp (FaceModel& m, FaceHost& h, const LookAndFeel& faceLook, const ControlSpec& controlSpec, bool controlOnArt,
                    const ImageLoader& imageLoader)
    : FaceControl (m, h, faceLook, controlSpec, controlOnArt, imageLoader)
{
    // Only parameter-sourced lamps look up a parameter; every other kind leaves sourceParameter
    // null.
    if (spec.lamp.kind == LampSource::Kind::parameterOn)
        sourceParameter = model.parameter (spec.lamp.paramId);
    // Seeds the shown state so the first feed repaints only on a real change.
    litShown = isLit();
}

bool FaceLamp::litBySource() const
{
    using K = LampSource::Kind;
    const auto& source = spec.lamp;
    switch (source.kind)
    {
        case K::never:         return false;
        case K::power:         return model.isPowered();
        // Reduction is negative decibels, so -0.6 lights this lamp and -0.4 does not. This is the
        // only source kind past power that does not also need power.
        case K::reducing:      return reductionDb < -reducingDb;
        case K::above:         return model.isPowered() && reductionDb < -aboveDb;
        case K::below:         return model.isPowered() && reductionDb >= -aboveDb;
        // The threshold is a positive amount of reduction: a threshold of 3 lights at a reduction
        // of -3 dB or deeper.
        case K::reductionOver: return model.isPowered() && -reductionDb >= source.threshold;
        case K::inputOver:
        // hasLevel stays false until the first feed, so a level lamp starts dark.
        case K::outputOver:    return model.isPowered() && hasLevel && levelDb >= source.threshold;
        case K::parameterOn:
        {
            if (sourceParameter == nullptr || ! model.isPowered())
                return false;
            const auto value = sourceParameter->getValue();
            const auto stepped = sourceParameter->isBoolean() || sourceParameter->isDiscrete();
            // Boolean and discrete parameters count as on from the normalised middle; continuous
            // ones count as on just above zero.
            return stepped ? value >= 0.5f : value > continuousOn;
        }
    }
    return false;
}

bool FaceLamp::isLit() const
{
    // A parameter binding overrides the source entirely.
    if (boundParameter() != nullptr)
        return position() >= 0.5f;
    return litBySource();
}

bool FaceLamp::feed (const UiFeed& uiFeed)
{
    reductionDb = uiFeed.grDb;
    if (spec.lamp.readsLevel())
    {
        const auto isIn = spec.lamp.kind == LampSource::Kind::inputOver;
        float peak = 0.0f;
        // The peak is taken over every frame of the tick; with no frames it stays 0 and reads as
        // the -120 dB floor.
        for (int i = 0; i < uiFeed.frameCount; ++i)
            peak = juce::jmax (peak, isIn ? uiFeed.frames[i].inPeak : uiFeed.frames[i].outPeak);
        levelDb = juce::jmax (floorDb, juce::Decibels::gainToDecibels (peak, floorDb));
        hasLevel = true;
        // Level lamps repaint on every tick and always report a change, unlike the other kinds
        // below.
        repaint();
        litShown = isLit();
        return true;
    }

    // Reduction, parameter and power lamps change with the metering and the
    // bypass, not only with their own parameter: look at every tick.
    const auto lit = isLit();
    if (lit == litShown)
        return false;
    litShown = lit;
    repaint();
    return true;
}

void FaceLamp::press (const juce::MouseEvent& e)
{
    // Buttons pass Shift on to click; other lamps just toggle.
    if (isButton())
        click (e.mods.isShiftDown());
    else
        flip();
}

void FaceLamp::paint (juce::Graphics& g)
{
    const auto lit = isLit();
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();
    // Frame 1 is the lit image and frame 0 the dark one; a true result means the strip drew the
    // lamp.
    if (paintFrame (g, lit ? 1 : 0))
    {
        if (lit && spec.lamp.readsLevel() && ! spec.colour.isTransparent())
            paintGlow (g, centre);
        return;
    }
    // half is half the smaller side, so the dark ring below is 0.65 of that side across.
    const auto half = 0.5f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    if (! onArt)
    {
        g.setColour (juce::Colour (0xff3a0d0b));
        g.fillEllipse (juce::Rectangle<float> (1.3f * half, 1.3f * half).withCentre (centre));
    }
    if (lit)
    {
        // The radial fade reaches transparent at half, the edge of the filled ellipse.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff5a3c), centre, juce::Colours::transparentBlack,
                                                 centre.translated (half, 0.0f), true));
        g.fillEllipse (bounds);
        g.setColour (juce::Colour (0xffffc2a8));
        g.fillEllipse (juce::Rectangle<float> (0.5f * half, 0.5f * half).withCentre (centre));
    }
}

void FaceLamp::paintGlow (juce::Graphics& g, juce::Point<float> centre) const
{
    // Glow radius follows the control's radius in art pixels, at least 2 pixels. The gradient
    // radius of 2.2 times glow matches the 4.4-times-glow diameter, so the halo fades out exactly
    // at its edge.
    const auto glow = juce::jmax (2.0f, spec.r * artScale());
    g.setGradientFill (juce::ColourGradient (spec.colour.withAlpha (0.85f), centre, juce::Colours::transparentBlack,
                                             centre.translated (2.2f * glow, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (4.4f * glow, 4.4f * glow).withCentre (centre));
    g.setColour (spec.colour.brighter (0.6f));
    g.fillEllipse (juce::Rectangle<float> (0.9f * glow, 0.9f * glow).withCentre (centre));
}

} // namespace quillmoor::hw
