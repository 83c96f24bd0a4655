// The authoring checks of a face layout. Each check is a small question about
// one control; validate asks them in a fixed order so that the report reads
// the same every time.

#include "HwFaceLayout.h"

#include <set>

namespace quillmoor::hw
{

namespace
{
using Kind = ControlSpec::Kind;

// How far a control may overhang the art: rounding in the art tools, not a mistake.
constexpr float artTolerance = 0.5f;

juce::String nameOf (const ControlSpec& c)
{
    // Quotes the id for every report line, e.g. control "gain".
    return "control \"" + c.id + "\"";
}

bool movesAParameter (Kind k)
{
    return k == Kind::knob || k == Kind::selector || k == Kind::lever || k == Kind::toggle;
}

bool isRound (Kind k)
{
    return movesAParameter (k) || k == Kind::lamp;
}

bool isBoxed (Kind k)
{
    return k == Kind::vu || k == Kind::display;
}

bool needsRadius (const ControlSpec& c)
{
    // Explicit bounds stand in for a radius, so only a round control with neither is reported.
    return isRound (c.kind) && c.r <= 0.0f && c.bounds.isEmpty();
}

bool needsBox (const ControlSpec& c)
{
    // A usable frame strip supplies the size, so a missing w or h is reported only when no such
    // strip exists.
    return isBoxed (c.kind) && (c.w <= 0.0f || c.h <= 0.0f) && ! c.strip.isUsable();
}

bool liesOutside (const ControlSpec& c, float artWidth, float artHeight)
{
    const auto e = c.extent();
    // Allows half a pixel past each edge: an extent ending at width + 0.4 passes, while one ending
    // at width + 0.6 is reported.
    return e.getX() < -artTolerance || e.getY() < -artTolerance
        || e.getRight() > artWidth + artTolerance || e.getBottom() > artHeight + artTolerance;
}

bool namesNoParam (const ControlSpec& c)
{
    // A control bound to a view property, or marked decorative, needs no parameter.
    return movesAParameter (c.kind) && c.param.isEmpty() && ! c.view && ! c.decorative;
}

bool namesUnknownParam (const ControlSpec& c, const juce::StringArray& paramIds)
{
    // An empty param is left to namesNoParam, so it is never also reported as unknown.
    return c.param.isNotEmpty() && ! paramIds.contains (c.param);
}

bool hasTooFewPositions (const ControlSpec& c)
{
    return (c.kind == Kind::selector || c.kind == Kind::lever) && c.positions < 2;
}

bool isMeterWithoutSource (const ControlSpec& c)
{
    return c.kind == Kind::vu && ! c.meter.isBound;
}

bool artHasSize (const FaceLayout& layout)
{
    return layout.width > 0.0f && layout.height > 0.0f;
}

void checkIdentity (const ControlSpec& c, std::set<juce::String>& seen, juce::StringArray& problems)
{
    if (c.id.isEmpty())
        problems.add ("a control has no id");
    else if (! seen.insert (c.id).second)
        problems.add (nameOf (c) + ": id used twice");
}

void checkControl (const ControlSpec& c, const FaceLayout& layout, const juce::StringArray& paramIds,
                   juce::StringArray& problems)
{
    const auto name = nameOf (c);
    if (needsRadius (c))
        problems.add (name + ": needs r > 0");
    if (needsBox (c))
        problems.add (name + ": needs w and h > 0");
    // Without an art size there is nothing to lie outside, and validate already reports the
    // missing size once.
    if (artHasSize (layout) && liesOutside (c, layout.width, layout.height))
        problems.add (name + ": lies outside the art");
    if (namesNoParam (c))
        problems.add (name + ": names no param");
    if (namesUnknownParam (c, paramIds))
        problems.add (name + ": param \"" + c.param + "\" is not a parameter of this unit (bind it in FaceSpec::bindings)");
    if (hasTooFewPositions (c))
        problems.add (name + ": a lever or selector needs two or more positions");
    if (isMeterWithoutSource (c))
        problems.add (name + ": a meter needs a source (bind it)");
}
} // namespace

void FaceLayout::validate (const juce::StringArray& paramIds)
{
    // Reported once, ahead of every control's problems; problems is appended to, not cleared, so a
    // second call repeats the reports.
    if (! artHasSize (*this) || scale <= 0.0f)
        problems.add ("art needs a width, a height and a scale");

    std::set<juce::String> seen;
    for (const auto& c : controls)
    {
        checkIdentity (c, seen, problems);
        checkControl (c, *this, paramIds, problems);
    }
}

} // namespace quillmoor::hw
