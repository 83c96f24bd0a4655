/*
 * Turns a unit's controls.json text into a FaceLayout, accepting either the tagged current format
 * or an untagged older dialect. parse decides which dialect applies: the older dialect is read
 * here, one control at a time (kind first, then geometry, then settings), and the current format
 * is handed to readArtPass together with the unit's bindings. Both paths end in validate. Every
 * error becomes a sentence in problems instead of stopping the read. The file also holds
 * ControlSpec's extent and binding helpers and the linear lookup of a control by id.
 */
#include "HwFaceLayout.h"

#include "HwFaceJson.h"
#include "HwTheme.h"

namespace quillmoor::hw
{

const char* const faceLayoutFormat = "qm.hw.controls/1";

namespace
{
using Kind = ControlSpec::Kind;

// The match is exact and case-sensitive. An unknown name leaves kind untouched and returns false.
bool kindFromName (const juce::String& name, Kind& kind)
{
    static const std::pair<const char*, Kind> names[] = {
        { "knob", Kind::knob }, { "selector", Kind::selector }, { "lever", Kind::lever }, { "toggle", Kind::toggle },
        { "vu", Kind::vu },     { "lamp", Kind::lamp },         { "display", Kind::display },
    };
    for (const auto& [n, k] : names)
        if (name == n)
        {
            kind = k;
            return true;
        }
    return false;
}

// The older dialect's "art" object.
void readOlderArt (FaceLayout& layout, const juce::var& art)
{
    // Every field has a fallback, so a missing or non-object art entry still gives a 0-by-0 art at
    // scale 2.
    layout.art = json::text (art, "file", "art.png");
    layout.width = json::num (art, "width", 0.0f);
    layout.height = json::num (art, "height", 0.0f);
    layout.scale = json::num (art, "scale", 2.0f);
}

void readOlderGeometry (ControlSpec& c, const juce::var& o)
{
    // The box is read before the pivot and needle defaults below, because those defaults are
    // computed from it.
    c.cx = json::num (o, "cx", 0.0f);
    c.cy = json::num (o, "cy", 0.0f);
    c.r = json::num (o, "r", 0.0f);
    c.x = json::num (o, "x", 0.0f);
    c.y = json::num (o, "y", 0.0f);
    c.w = json::num (o, "w", 0.0f);
    c.h = json::num (o, "h", 0.0f);

    const bool vu = c.kind == Kind::vu;
    // Meters default to a ±48 degree sweep and other controls to ±135 degrees. This is why the
    // kind must be set before geometry is read.
    c.minAngle = json::num (o, "minAngle", vu ? -48.0f : -135.0f);
    c.maxAngle = json::num (o, "maxAngle", vu ? 48.0f : 135.0f);
    // The default pivot sits at the horizontal centre of the box, 95% of the way down. For a box
    // at y=10 with h=100, that puts it at 105.
    c.pivotX = json::num (o, "pivotX", c.x + c.w / 2.0f);
    c.pivotY = json::num (o, "pivotY", c.y + 0.95f * c.h);
    c.needle = json::num (o, "needle", 0.85f * c.h);
    c.refDbfs = json::num (o, "refDbfs", -18.0f);
}

void readOlderSettings (ControlSpec& c, const juce::var& o)
{
    c.filmstrip = json::text (o, "filmstrip");
    c.cap = json::text (o, "cap");
    c.frames = json::whole (o, "frames", 0);
    c.positions = json::whole (o, "positions", 2);
    c.invert = static_cast<bool> (o.getProperty ("invert", false));
    c.defaultPosition = json::whole (o, "default", 0);
    c.angles = json::numbersOf (o, "angles");
    c.labels = json::stringsOf (o, "labels");
    // Lamps and meters both read their source from the same "source" key, parsed by their own
    // kind's parser.
    if (c.kind == Kind::lamp)
        c.lamp = LampSource::parse (json::text (o, "source"));
    if (c.kind == Kind::vu)
        c.meter = MeterSource::parse (json::text (o, "source"), json::stringsOf (o, "modes"));
    // More than one angle overrides "positions": three angles give three detents, whatever
    // positions said.
    if (c.angles.size() > 1)
        c.positions = static_cast<int> (c.angles.size());
}

void readOlderControls (FaceLayout& layout, const juce::Array<juce::var>& controls)
{
    for (const auto& o : controls)
    {
        ControlSpec c;
        c.id = json::text (o, "id");
        c.bindTo (json::text (o, "param"));
        c.label = json::text (o, "label");
        const auto type = json::text (o, "type");
        // A control of unknown type is reported and dropped, so it never reaches controls or
        // validate.
        if (! kindFromName (type, c.kind))
        {
            layout.problems.add ("control \"" + c.id + "\": unknown type \"" + type + "\"");
            continue;
        }
        readOlderGeometry (c, o);
        readOlderSettings (c, o);
        layout.controls.push_back (std::move (c));
    }
}

// The untagged dialect: flat controls with their own parameter names.
void readOlderDialect (FaceLayout& layout, const juce::var& root, const juce::StringArray& paramIds)
{
    layout.version = json::whole (root, "version", 0);
    // A wrong version is only reported; reading carries on as if it were version 1.
    if (layout.version != 1)
        layout.problems.add ("version is " + juce::String (layout.version) + "; this layer reads version 1");

    readOlderArt (layout, root["art"]);

    const auto* controls = root["controls"].getArray();
    if (controls == nullptr)
    {
        layout.problems.add ("no controls array");
        // Without controls, validate is skipped.
        return;
    }
    readOlderControls (layout, *controls);
    layout.validate (paramIds);
}
} // namespace

bool Strip::isUsable() const noexcept
{
    return image.isNotEmpty() && count > 0 && frameSize.x > 0.0f && frameSize.y > 0.0f;
}

juce::Rectangle<float> ControlSpec::extent() const
{
    if (strip.isUsable())
    {
        const juce::Rectangle<float> box (strip.drawSize.x, strip.drawSize.y);
        // Non-knob strips sit at their own top-left position.
        if (kind != Kind::knob)
            return box.withPosition (strip.position);

        // The strip's frames are cut round the knob, which need not sit in their middle.
        const auto k = strip.drawSize.x / strip.frameSize.x;
        return box.withPosition (juce::Point<float> (cx, cy) - strip.centreInFrame * k);
    }
    // Fallback order: explicit bounds, then the box for meters and displays, then the circle of
    // radius r round the centre.
    if (! bounds.isEmpty())
        return bounds;
    if (kind == Kind::vu || kind == Kind::display)
        return { x, y, w, h };
    return { cx - r, cy - r, 2.0f * r, 2.0f * r };
}

void ControlSpec::bindTo (const juce::String& text)
{
    view = viewBindingOf (text);
    // A view binding leaves param empty, so a control never holds both.
    param = view ? juce::String() : text;
}

FaceLayout FaceLayout::parse (const juce::String& text, const juce::StringArray& paramIds, const Bindings& bindings)
{
    FaceLayout layout;
    juce::var root;
    const auto parsed = parseJsonText (text, root);
    // Input that parses but is not an object, such as an array, is rejected as well. The layout
    // then keeps version 0 and no controls.
    if (parsed.failed() || root.getDynamicObject() == nullptr)
    {
        layout.problems.add ("controls.json is not a JSON object: " + parsed.getErrorMessage());
        return layout;
    }

    const auto tag = json::text (root, "format");
    // A missing or empty format tag selects the older dialect, which keeps format empty.
    if (tag.isEmpty())
    {
        readOlderDialect (layout, root, paramIds);
        return layout;
    }
    if (tag != faceLayoutFormat)
    {
        layout.problems.add ("format is " + tag + "; this layer reads " + faceLayoutFormat);
        return layout;
    }

    layout.format = tag;
    // Version 1 is set before reading, so it marks the accepted format even when reading or
    // validation adds problems.
    layout.version = 1;
    readArtPass (layout, root, bindings);
    layout.validate (paramIds);
    return layout;
}

const ControlSpec* FaceLayout::find (const juce::String& id) const
{
    // Returns the first control with that id. The pointer points into controls and is only valid
    // while that vector is unchanged.
    for (const auto& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

} // namespace quillmoor::hw
