// The reader of the current layout dialect: the photograph, its brand zones
// and badges, named film strips, and controls merged with the unit's bindings.

#include "HwFaceJson.h"
#include "HwFaceLayout.h"
#include "HwProcessor.h"

#include <algorithm>
#include <cmath>

namespace quillmoor::hw
{

namespace
{
using Binding = FaceSpec::Binding;
using Kind = ControlSpec::Kind;

// Inks are written "#RRGGBB" or "#AARRGGBB"; the "ff" in front makes the first opaque.
juce::Colour inkOf (const juce::String& text)
{
    // Trimming removes any leading '#', so the default "#E6E7E8" becomes "ffE6E7E8", with alpha ff
    // in front.
    return juce::Colour::fromString ("ff" + text.trimCharactersAtStart ("#"));
}

// Fallback radius for controls and lamps; a 40 by 30 rectangle gives 20.
float halfLargerSide (const juce::Rectangle<float>& r)
{
    return juce::jmax (r.getWidth(), r.getHeight()) / 2.0f;
}

// The background file comes from image.files.background. If that is absent, it comes from a root
// "art" string, and then from "art.png". Width and height are 0 when the file leaves them out.
void readImage (FaceLayout& layout, const juce::var& root)
{
    const auto& image = root["image"];
    const auto& rootArt = root["art"];
    const auto fallbackArt = rootArt.isString() ? rootArt.toString() : juce::String ("art.png");
    layout.art = json::text (image["files"], "background", fallbackArt);
    layout.width = json::num (image, "width", 0.0f);
    layout.height = json::num (image, "height", 0.0f);

    // "2x" is two art pixels per design point; there is never less than one.
    const auto scale = json::text (image, "scale", "2x").getFloatValue();
    // getFloatValue reads the leading number, so "2x" gives 2 and "0.5x" gives 0.5, which is
    // raised to 1. Text that parses to infinity or NaN also falls back to 1.
    layout.scale = std::isfinite (scale) ? juce::jmax (1.0f, scale) : 1.0f;
}

void readZones (FaceLayout& layout, const juce::var& root)
{
    // Without a "brand_zones" array no zones are added; each entry keeps its id, its "was" text
    // and its rect.
    if (const auto* zones = root["brand_zones"].getArray())
        for (const auto& o : *zones)
            layout.zones.push_back ({ json::text (o, "id"), json::text (o, "was"), json::rectOf (o, "rect") });
}

using Badge = FaceLayout::Badge;

// A string tagline is "auto", "true" or off; a boolean one is on or off.
Badge::Tagline taglineOf (const juce::var& tagline)
{
    // Any other string, "false" included, is off. A missing property is a void var, which converts
    // to false and so is also off.
    if (tagline.isString())
        return tagline == "auto" ? Badge::Tagline::whenTall : tagline == "true" ? Badge::Tagline::on : Badge::Tagline::off;
    return static_cast<bool> (tagline) ? Badge::Tagline::on : Badge::Tagline::off;
}

Badge::Kind badgeKindOf (const juce::String& name)
{
    using K = Badge::Kind;
    // A linear, case-sensitive lookup of exact names; an empty or unknown kind gives none rather
    // than failing the badge.
    static const std::pair<const char*, K> kinds[] = {
        { "wordmark", K::wordmark }, { "nameplate", K::nameplate }, { "name", K::name },     { "text", K::text },
        { "desc", K::desc },         { "inline", K::inlineName },   { "vtext", K::vtext },   { "emblem", K::emblem },
    };
    for (const auto& [n, k] : kinds)
        if (name == n)
            return k;
    return K::none;
}

// Anything other than "center" or "right", including an empty value, left-aligns. All three
// choices centre vertically.
juce::Justification alignOf (const juce::String& align)
{
    return align == "center" ? juce::Justification::centred
         : align == "right"  ? juce::Justification::centredRight
                             : juce::Justification::centredLeft;
}

Badge::VAlign valignOf (const juce::String& valign)
{
    // Both an absent and an unknown valign centre the badge.
    return valign == "top" ? Badge::VAlign::top : valign == "bottom" ? Badge::VAlign::bottom : Badge::VAlign::centre;
}

Badge badgeOf (const juce::var& o)
{
    Badge b;
    b.id = json::text (o, "id");
    b.kind = badgeKindOf (json::text (o, "kind"));
    b.align = alignOf (json::text (o, "align", "left"));
    b.valign = valignOf (json::text (o, "valign"));
    b.text = json::text (o, "text");
    // The flag is set only when the text is exactly "desc".
    b.textIsDesc = b.text == "desc";
    b.taglineText = json::text (o, "tagline_text");
    b.tagline = taglineOf (o["tagline"]);
    b.font = json::text (o, "font");
    b.direction = json::text (o, "direction", "down") == "up" ? Badge::Direction::up : Badge::Direction::down;
    b.textValue = json::text (o, "text_value");
    b.inkAuto = json::text (o, "ink") == "auto";
    // The fractions, spacing and opacity stay -1 when the file omits them, which keeps an absent
    // value apart from an explicit zero.
    b.wordmarkFrac = json::num (o, "wordmark_frac", -1.0f);
    b.nameFrac = json::num (o, "name_frac", -1.0f);
    b.textFrac = json::num (o, "text_frac", -1.0f);
    b.descFrac = json::num (o, "desc_frac", -1.0f);
    b.spacing = json::num (o, "spacing", -1.0f);
    b.opacity = json::num (o, "opacity", -1.0f);
    // An absent ink falls back to "#E6E7E8"; inkAuto is recorded separately from this colour.
    b.ink = inkOf (json::text (o, "ink", "#E6E7E8"));
    b.rect = json::rectOf (o, "rect");
    return b;
}

void readBadges (FaceLayout& layout, const juce::var& root)
{
    // A badge without a "rect" is skipped entirely; the others keep the file's order.
    if (const auto* badges = root["badges"].getArray())
        for (const auto& o : *badges)
            if (o.hasProperty ("rect"))
                layout.badges.push_back (badgeOf (o));
}

// A binding is found by the control's id first, then by the parameter name the file gives.
const Binding* bindingFor (const FaceLayout::Bindings& bindings, const juce::String& id, const juce::String& fileParam)
{
    // The id is tried first. Empty keys are skipped, so an empty id can never match. For example,
    // id "drive" with no binding and param "gain" with one resolves to gain's binding.
    for (const auto& key : { id, fileParam })
        if (key.isNotEmpty())
            if (const auto it = bindings.find (key); it != bindings.end())
                return &it->second;
    return nullptr;
}

void applyBinding (ControlSpec& c, const Binding* binding, const juce::String& bound)
{
    // Runs even without a binding, so an unbound control keeps the file's own param name. The
    // other fields then keep ControlSpec's defaults.
    c.bindTo (bound);
    if (binding == nullptr)
        return;
    c.invert = binding->invert;
    c.onValue = binding->onValue;
    c.companion = binding->companion;
    c.mirrored = binding->mirrored;
    c.bitMask = binding->bitMask;
}

void readAngleDefault (ControlSpec& c, const juce::var& o)
{
    // Presence is kept apart from the value because 0 is both the fallback and a valid angle.
    c.hasAngleDefault = o.hasProperty ("angle_default");
    c.angleDefault = json::num (o, "angle_default", 0.0f);
}

Strip namedStrip (const juce::var& o, const juce::var& strips)
{
    // "strip_kind" takes precedence over "strip". The name is looked up as a key of the file's
    // strips object, and an empty name gives a default Strip.
    const auto name = o.hasProperty ("strip_kind") ? json::text (o, "strip_kind") : json::text (o, "strip");
    return name.isEmpty() ? Strip {} : json::stripOf (strips[juce::Identifier (name)]);
}

// The printed scale: its end labels, and the (value, angle) pairs that place a legend.
void readLegend (ControlSpec& c, const juce::var& o)
{
    const auto* scale = o["scale"].getArray();
    // A scale with fewer than two entries leaves both labels and legend untouched.
    if (scale == nullptr || scale->size() < 2)
        return;

    // The end labels come from the first and last entries in file order, before the legend is
    // sorted.
    c.labels = juce::StringArray (json::text (scale->getFirst(), "label"), json::text (scale->getLast(), "label"));
    for (const auto& entry : *scale)
        if (json::isNum (entry, "value") && json::isNum (entry, "angle"))
            c.legend.emplace_back (json::num (entry, "value", 0.0f), json::num (entry, "angle", 0.0f));

    // Pairs sort by value, then by angle. If fewer than two numeric pairs remain, the legend is
    // dropped, but the labels stay.
    std::sort (c.legend.begin(), c.legend.end());
    if (c.legend.size() < 2)
        c.legend.clear();
}

void readKnob (ControlSpec& c, const juce::var& o, const juce::var& strips)
{
    c.kind = Kind::knob;
    // The default sweep runs from -135 to 135 degrees, 270 in all.
    c.minAngle = json::num (o, "angle_min", -135.0f);
    c.maxAngle = json::num (o, "angle_max", 135.0f);
    readAngleDefault (c, o);
    c.strip = namedStrip (o, strips);
    readLegend (c, o);
    // Bounds are cleared only after readControl has already derived the radius from them.
    c.bounds = {};
}

int switchDefault (const juce::var& o, const Binding* binding)
{
    // A binding with a non-negative onValue overrides the file's "default". For example, onValue 1
    // with defaultPosition 2 yields 2 even if the file says 0. Otherwise the file's value wins,
    // falling back to the binding's default or 0.
    const int bound = binding != nullptr ? binding->defaultPosition : 0;
    if (binding != nullptr && binding->onValue >= 0.0f)
        return bound;
    return json::whole (o, "default", bound);
}

void readSwitch (ControlSpec& c, const juce::var& o, const Binding* binding)
{
    // Only "rotate" makes a selector; an absent or unknown mech is a lever.
    c.kind = json::text (o, "mech", "lever") == "rotate" ? Kind::selector : Kind::lever;
    c.labels = json::stringsOf (o, "states");
    // At least two positions, even with zero or one listed states.
    c.positions = juce::jmax (2, c.labels.size());
    c.defaultPosition = switchDefault (o, binding);
    c.angles = json::numbersOf (o, "angles");
    // A two-position lever without listed angles gets 0 and 180 degrees.
    if (c.kind == Kind::lever && c.positions == 2 && c.angles.empty())
        c.angles = { 0.0f, 180.0f };
    c.strip = json::stripOf (o["frames"]);
}

void readLamp (ControlSpec& c, const juce::var& o, const Binding* binding, const juce::String& bound, const juce::String& fileParam)
{
    c.kind = Kind::lamp;
    // Both the bypass binding and a file param of "power" feed the lamp from "power"; any other
    // lamp follows its bound name.
    c.lamp = LampSource::parse (bound == bypassId || fileParam == "power" ? juce::String ("power") : bound);
    if (o.hasProperty ("colour"))
        c.colour = inkOf (json::text (o, "colour"));
    // The lamp is bound to an empty name unless its binding sets keepParam.
    if (binding == nullptr || ! binding->keepParam)
        c.bindTo ({});
    c.strip = json::stripOf (o["frames"]);
    // A radius of zero or less from the file falls back to half the larger side of the bounds.
    if (c.r <= 0.0f)
        c.r = halfLargerSide (c.bounds);
}

// A mark label is a number of the scale (printed minus signs included); percentages
// and words name no value and are left out.
bool markValue (const juce::String& label, float& value)
{
    // U+2212 minus signs become ASCII '-', so "−10" reads as -10. "50%" fails containsOnly, and a
    // lone "-" has no digit, so both are rejected.
    const auto t = label.trim().replace (juce::String::charToString (0x2212), "-");
    if (! t.containsAnyOf ("0123456789") || ! t.containsOnly ("+-.0123456789"))
        return false;
    value = t.getFloatValue();
    return true;
}

void readMarks (ControlSpec& c, const juce::var& o)
{
    // A mark without an angle sits at 0 degrees; marks sort by value, then by angle.
    if (const auto* marks = o["marks"].getArray())
        for (const auto& m : *marks)
            if (float value = 0.0f; markValue (json::text (m, "label"), value))
                c.marks.emplace_back (value, json::num (m, "angle", 0.0f));
    std::sort (c.marks.begin(), c.marks.end());
}

void readMeter (ControlSpec& c, const juce::var& o, const Binding* binding, const juce::String& bound)
{
    c.kind = Kind::vu;
    // The bounds are copied into x, y, w and h before being cleared at the end.
    c.x = c.bounds.getX();
    c.y = c.bounds.getY();
    c.w = c.bounds.getWidth();
    c.h = c.bounds.getHeight();
    const auto pivot = json::pointOf (o, "pivot");
    c.pivotX = pivot.x;
    c.pivotY = pivot.y;
    // Example: bounds top 100 and pivot y 180 give a needle of 80 × 0.97 = 77.6.
    c.needle = (pivot.y - c.bounds.getY()) * 0.97f;
    // The default sweep is ±42 degrees.
    c.minAngle = json::num (o, "angle_lo", -42.0f);
    c.maxAngle = json::num (o, "angle_hi", 42.0f);
    readAngleDefault (c, o);
    readMarks (c, o);
    c.strip = json::stripOf (o["frames"]);
    c.meter = MeterSource::parse (bound, binding != nullptr ? binding->modes : juce::StringArray());
    // The meter's source is parsed from the bound name and the binding's modes, and then the
    // control itself is bound to an empty name. Its default position comes only from the binding.
    c.bindTo ({});
    c.defaultPosition = binding != nullptr ? binding->defaultPosition : 0;
    c.bounds = {};
}

// Reads the part that depends on the file's type; false for a type this reader does not know.
bool readByType (ControlSpec& c, const juce::String& type, const juce::var& o, const juce::var& strips,
                 const Binding* binding, const juce::String& bound, const juce::String& fileParam)
{
    // An unknown type returns false; readControl then logs it and drops the control.
    if (type == "knob")
        readKnob (c, o, strips);
    else if (type == "switch")
        readSwitch (c, o, binding);
    else if (type == "lamp")
        readLamp (c, o, binding, bound, fileParam);
    else if (type == "meter")
        readMeter (c, o, binding, bound);
    else
        return false;
    return true;
}

void readControl (FaceLayout& layout, const juce::var& o, const juce::var& strips, const FaceLayout::Bindings& bindings)
{
    // Shared fields are read first. Radius falls back to half the bounds' larger side before any
    // type reader clears the bounds.
    ControlSpec c;
    c.id = json::text (o, "id");
    c.label = json::text (o, "label");
    const auto fileParam = json::text (o, "param");
    const auto type = json::text (o, "type");
    const auto centre = json::pointOf (o, "centre");
    c.cx = centre.x;
    c.cy = centre.y;
    c.bounds = json::rectOf (o, "bounds");
    c.r = json::num (o, "radius", halfLargerSide (c.bounds));

    // The binding is applied before the type reader, so each reader can overwrite what it set.
    const auto* binding = bindingFor (bindings, c.id, fileParam);
    const auto bound = binding != nullptr ? binding->param : fileParam;
    applyBinding (c, binding, bound);
    if (! readByType (c, type, o, strips, binding, bound, fileParam))
    {
        layout.problems.add ("control \"" + c.id + "\": unknown type \"" + type + "\"");
        return;
    }

    // For non-meter controls, a non-zero binding default wins only when the file gives no
    // "default" of its own.
    if (c.kind != Kind::vu && binding != nullptr && binding->defaultPosition != 0 && ! o.hasProperty ("default"))
        c.defaultPosition = binding->defaultPosition;

    // Drawn but inert, like side-chain switches whose binding names no parameter.
    c.decorative = c.param.isEmpty() && ! c.view && c.kind != Kind::vu && c.kind != Kind::lamp;
    layout.controls.push_back (std::move (c));
}
} // namespace

// Reads in a fixed order: image, panel size in millimetres, zones, badges, then controls.
void readArtPass (FaceLayout& layout, const juce::var& root, const FaceLayout::Bindings& bindings)
{
    readImage (layout, root);
    layout.panelMm = json::pointOf (root, "panel_mm");
    readZones (layout, root);
    readBadges (layout, root);

    const auto* controls = root["controls"].getArray();
    // Without a controls array, the problem is logged but the image, zones and badges already read
    // are kept.
    if (controls == nullptr)
    {
        layout.problems.add ("no controls array");
        return;
    }
    const auto& strips = root["strips"];
    // Each control is read on its own, so an unknown type drops only that control.
    for (const auto& o : *controls)
        readControl (layout, o, strips, bindings);
}

} // namespace quillmoor::hw
