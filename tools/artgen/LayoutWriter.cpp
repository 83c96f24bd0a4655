/*
 * Builds the face layout and theme JSON text from a Panel as trees of JUCE vars. Each helper
 * returns a DynamicObject or array for one section or control, and layoutJson assembles them under
 * a root object before serialising. Coordinates pass through number(), so values carry at most
 * four decimals, matching the limit given to JSON::toString. Knob entries reuse the knobStrip
 * constants and angleOfValue, while switches and lamps point at per-control two-frame strips named
 * by stateStripName.
 */
#include "LayoutWriter.h"

#include <cmath>

namespace artgen
{

namespace
{
using Object = juce::DynamicObject;

// Numbers rounded to what the layout needs, so the file reads cleanly.
juce::var number (double v)
{
    // Rounds to four decimals; a float like 66.3f, which widens to 66.30000305, is written as
    // 66.3.
    return std::round (v * 10000.0) / 10000.0;
}

juce::var pair (double a, double b)
{
    return juce::Array<juce::var> { number (a), number (b) };
}

juce::var rect (juce::Rectangle<float> r)
{
    return juce::Array<juce::var> { number (r.getX()), number (r.getY()), number (r.getWidth()), number (r.getHeight()) };
}

juce::var imageSection()
{
    // DynamicObject is reference-counted, and the var that stores each raw object takes ownership
    // of it.
    auto* files = new Object();
    files->setProperty ("background", "art_bg.png");
    auto* image = new Object();
    image->setProperty ("width", panelSize::width);
    image->setProperty ("height", panelSize::height);
    image->setProperty ("scale", "2x");
    image->setProperty ("px_per_mm", number (panelSize::pxPerMm));
    image->setProperty ("files", files);
    return image;
}

// One strip is shared by all knobs. Its frames are stacked vertically, as renderKnobStrip
// composites them, and each 139 × 140 frame is drawn at 185 × 186 art pixels.
juce::var knobStripObject()
{
    auto* s = new Object();
    s->setProperty ("image", "strips/knob.png");
    s->setProperty ("count", knobStrip::frames);
    s->setProperty ("frame_size", pair (knobStrip::frameWidth, knobStrip::frameHeight));
    s->setProperty ("draw_size", pair (knobStrip::drawWidth, knobStrip::drawHeight));
    s->setProperty ("centre_in_frame", pair (knobStrip::centreX, knobStrip::centreY));
    s->setProperty ("angle_first", knobStrip::angleFirst);
    s->setProperty ("angle_last", knobStrip::angleLast);
    s->setProperty ("horizontal", false);
    return s;
}

// A two-frame state strip placed 1:1 on the art.
juce::var stateFrames (const juce::String& id, juce::Point<int> topLeft, int w, int h)
{
    // Frame size and draw size are equal, so the strip lands 1:1; position is the strip's top-left
    // corner on the art.
    auto* s = new Object();
    s->setProperty ("image", "states/" + stateStripName (id));
    s->setProperty ("count", 2);
    s->setProperty ("frame_size", pair (w, h));
    s->setProperty ("draw_size", pair (w, h));
    s->setProperty ("position", pair (topLeft.x, topLeft.y));
    s->setProperty ("horizontal", false);
    return s;
}

juce::var knobObject (const KnobPlace& k)
{
    // One entry per printed detent, carrying the same angleOfValue angle the legend printer uses,
    // so the scale in the file matches the printed dial.
    juce::Array<juce::var> scale;
    for (const auto& d : k.dial->detents)
    {
        auto* entry = new Object();
        entry->setProperty ("value", number (d.value));
        entry->setProperty ("angle", number (angleOfValue (d.value)));
        entry->setProperty ("label", d.text);
        scale.add (entry);
    }

    auto* o = new Object();
    o->setProperty ("id", k.id);
    o->setProperty ("type", "knob");
    o->setProperty ("label", k.dial->label);
    o->setProperty ("param", k.dial->param);
    o->setProperty ("centre", pair (k.centre.x, k.centre.y));
    o->setProperty ("radius", number (knobStrip::radius));
    o->setProperty ("strip_kind", "knob");
    o->setProperty ("angle_min", knobStrip::angleFirst);
    o->setProperty ("angle_max", knobStrip::angleLast);
    o->setProperty ("angle_default", 0);
    o->setProperty ("scale", scale);
    return o;
}

juce::var toggleObject (const TogglePlace& t)
{
    // Shifts by the bushing's place inside the frame, (44, 72); a toggle centred at (500, 300) has
    // its strip's top-left at (456, 228).
    const juce::Point<int> topLeft { t.centre.x - toggleStrip::centreX, t.centre.y - toggleStrip::centreY };
    // The lever and its washer take the clicks, not the shadow round them.
    const auto hit = juce::Rectangle<float> (static_cast<float> (t.centre.x) - 28.0f, static_cast<float> (t.centre.y) - 64.0f, 56.0f, 128.0f);

    auto* o = new Object();
    o->setProperty ("id", t.id);
    o->setProperty ("type", "switch");
    o->setProperty ("label", t.label);
    o->setProperty ("param", t.param);
    o->setProperty ("centre", pair (t.centre.x, t.centre.y));
    o->setProperty ("radius", number (toggleStrip::radius));
    // The hit box is 56 × 128 centred on the bushing, from x − 28 to x + 28 and from y − 64 to y +
    // 64.
    o->setProperty ("bounds", rect (hit));
    o->setProperty ("states", juce::Array<juce::var> { "off", "on" });
    o->setProperty ("default", 1);
    o->setProperty ("mech", "custom");
    o->setProperty ("frames", stateFrames (t.id, topLeft, toggleStrip::frameWidth, toggleStrip::frameHeight));
    return o;
}

juce::var lampObject (const LampPlace& l)
{
    // Lamp frames are square with the lens in the middle, so the strip's top-left is the centre
    // minus 28 on each axis.
    const int half = lampStrip::frameSize / 2;
    const auto c = l.centre.toFloat();
    const float r = lampStrip::bezelRadius;

    auto* o = new Object();
    o->setProperty ("id", l.id);
    o->setProperty ("type", "lamp");
    o->setProperty ("label", l.label);
    o->setProperty ("centre", pair (c.x, c.y));
    o->setProperty ("radius", number (lampStrip::radius));
    // The bounds are the bezel's square of side 31, larger than the lens radius written above.
    o->setProperty ("bounds", rect ({ c.x - r, c.y - r, 2.0f * r, 2.0f * r }));
    // Amber and non-amber lamps each get one fixed colour string.
    o->setProperty ("colour", l.amber ? "#e8a020" : "#f54550");
    o->setProperty ("frames", stateFrames (l.id, { l.centre.x - half, l.centre.y - half }, lampStrip::frameSize, lampStrip::frameSize));
    return o;
}

juce::var zoneObject (const ZonePlace& z)
{
    auto* o = new Object();
    o->setProperty ("id", z.id);
    o->setProperty ("was", z.was);
    o->setProperty ("rect", rect (z.rect));
    return o;
}

// Each zone also yields a badge over the same rect. The logo zone becomes a wordmark, ring_left
// becomes upward code text, and any other zone becomes downward desc text with a fixed text_value.
juce::var badgeObject (const ZonePlace& z)
{
    auto* o = new Object();
    o->setProperty ("id", z.id);
    o->setProperty ("ink", "auto");
    o->setProperty ("rect", rect (z.rect));
    if (z.id == "logo")
    {
        o->setProperty ("kind", "wordmark");
        o->setProperty ("align", "center");
        o->setProperty ("wordmark_frac", 0.22);
        return o;
    }
    const bool up = z.id == "ring_left";
    o->setProperty ("kind", "vtext");
    o->setProperty ("align", "center");
    o->setProperty ("direction", up ? "up" : "down");
    o->setProperty ("text", up ? "code" : "desc");
    if (! up)
        o->setProperty ("text_value", "Corvane");
    o->setProperty ("text_frac", up ? 0.5 : 0.42);
    return o;
}
} // namespace

// stateFrames prefixes this name with states/, so each strip image must sit in that folder under
// the control's id, for example link.png.
juce::String stateStripName (const juce::String& controlId)
{
    return controlId + ".png";
}

juce::String layoutJson (const Panel& p)
{
    // zones and badges are filled in the same loop, so their entries stay index-aligned. controls
    // lists all knobs, then all toggles, then all lamps.
    juce::Array<juce::var> zones, badges, controls;
    for (const auto& z : p.zones)
    {
        zones.add (zoneObject (z));
        badges.add (badgeObject (z));
    }
    for (const auto& k : p.knobs)
        controls.add (knobObject (k));
    for (const auto& t : p.toggles)
        controls.add (toggleObject (t));
    for (const auto& l : p.lamps)
        controls.add (lampObject (l));

    auto* strips = new Object();
    strips->setProperty ("knob", knobStripObject());

    auto* root = new Object();
    root->setProperty ("format", "qm.hw.controls/1");
    root->setProperty ("image", imageSection());
    root->setProperty ("panel_mm", pair (panelSize::widthMm, panelSize::heightMm));
    root->setProperty ("brand_zones", zones);
    root->setProperty ("badges", badges);
    root->setProperty ("strips", strips);
    root->setProperty ("controls", controls);
    // false keeps the text multi-line, and 4 caps the decimal places; a trailing newline ends the
    // file.
    return juce::JSON::toString (juce::var (root), false, 4) + "\n";
}

juce::String themeJson()
{
    // Only these two colour tokens are written; the note is free text carried into the file.
    auto* colours = new Object();
    colours->setProperty ("accent", "#6F8FD8");
    colours->setProperty ("traceA", "#6F8FD8");
    auto* root = new Object();
    root->setProperty ("note", "QM-K7 Corvane Comp: a cool steel blue for highlights and the first display trace, "
                               "to sit with the blue-grey anodised panel; every other token keeps the framework default.");
    root->setProperty ("colours", colours);
    return juce::JSON::toString (juce::var (root), false, 4) + "\n";
}

} // namespace artgen
