/*
 * Rebuilds the panel as the plug-in draws it, from the files the render step leaves in the
 * resources folder. controls.json is parsed and the background it names is drawn. Then each
 * control's strip frame for its default setting is drawn, and finally the badges. Badge sizes are
 * worked out in editor points and turned back into art pixels with editorScale. Badge colours
 * follow the brightness of the bare art under each badge.
 */
#include "Preview.h"

#include "Geometry.h"
#include "Type.h"

namespace artgen
{

namespace
{
// The faceplate's scale at the editor's base size: 1152 points across the
// panel once the plug-in has cropped 17 mm of rack ear from each side.
float editorScale()
{
    // crop is the rack ear in art pixels. For a sheet 1400 px wide over 470 mm it is round(50.6) =
    // 51, giving a scale of 1152 / 1298 ≈ 0.89.
    const float crop = std::round (17.0f * static_cast<float> (panelSize::width) / panelSize::widthMm);
    return 1152.0f / (static_cast<float> (panelSize::width) - 2.0f * crop);
}

juce::Point<float> pointOf (const juce::var& v)
{
    return { static_cast<float> (v[0]), static_cast<float> (v[1]) };
}

juce::Rectangle<float> rectOf (const juce::var& v)
{
    return { static_cast<float> (v[0]), static_cast<float> (v[1]), static_cast<float> (v[2]), static_cast<float> (v[3]) };
}

juce::Image load (const juce::File& folder, const juce::String& path)
{
    // Only the file name after the last slash is used, so layout paths are resolved flat inside
    // the folder.
    return juce::ImageFileFormat::loadFrom (folder.getChildFile (path.fromLastOccurrenceOf ("/", false, false)));
}

// Frame `index` of a strip object, drawn to its draw size with its top-left at `topLeft`.
void drawFrame (juce::Graphics& g, const juce::Image& strip, const juce::var& s, int index, juce::Point<float> topLeft)
{
    const auto frame = pointOf (s["frame_size"]);
    const auto draw = pointOf (s["draw_size"]);
    const int fw = juce::roundToInt (frame.x), fh = juce::roundToInt (frame.y);
    // Frames are stacked vertically in the strip, with frame n starting n frame heights down.
    const auto cell = strip.getClippedImage ({ 0, index * fh, fw, fh });
    g.drawImageTransformed (cell, juce::AffineTransform::scale (draw.x / frame.x, draw.y / frame.y).translated (topLeft));
}

float defaultDial (const juce::String& param)
{
    for (const auto& d : dials())
        if (d.param == param)
            return d.defaultValue;
    // A parameter with no matching dial falls back to 0, and defaultOn treats an unknown toggle as
    // off.
    return 0.0f;
}

bool defaultOn (const juce::String& id)
{
    for (const auto& t : panel().toggles)
        if (t.id == id)
            return t.defaultOn;
    return false;
}

void drawControl (juce::Graphics& g, const juce::var& c, const juce::var& strips, const juce::File& resources)
{
    const auto type = c["type"].toString();
    if (type == "knob")
    {
        const auto& s = strips[juce::Identifier (c["strip_kind"].toString())];
        const float angle = angleOfValue (defaultDial (c["param"].toString()));
        const float first = s["angle_first"], last = s["angle_last"];
        const int count = s["count"];
        // The default angle maps linearly onto the frames. With angles −135 to 135 over 101
        // frames, an angle of 0 gives frame 50.
        const int index = juce::roundToInt ((angle - first) / (last - first) * static_cast<float> (count - 1));
        const float k = static_cast<float> (s["draw_size"][0]) / static_cast<float> (s["frame_size"][0]);
        // centre_in_frame is in frame pixels, so it is scaled to draw size before being subtracted
        // from the control's centre.
        const auto topLeft = pointOf (c["centre"]) - pointOf (s["centre_in_frame"]) * k;
        drawFrame (g, load (resources, s["image"]), s, index, topLeft);
        return;
    }
    const auto& s = c["frames"];
    // A switch shows frame 1 when it is on by default. Every other non-knob control shows frame 0,
    // at the position its frames object gives.
    const int index = type == "switch" && defaultOn (c["id"].toString()) ? 1 : 0;
    drawFrame (g, load (resources, s["image"]), s, index, pointOf (s["position"]));
}

juce::Image wordmarkFor (const juce::Image& art, juce::Rectangle<float> rect, const juce::File& brand)
{
    const auto centre = rect.getCentre().toInt();
    // A light panel at the zone centre gets the ink wordmark, a dark panel the light one.
    const bool lightPanel = art.getPixelAt (centre.x, centre.y).getPerceivedBrightness() >= 0.5f;
    return juce::ImageFileFormat::loadFrom (brand.getChildFile (lightPanel ? "QuillmoorWordmarkInk.png" : "QuillmoorWordmark.png"));
}

void drawWordmarkBadge (juce::Graphics& g, const juce::var& b, const juce::Image& art, const juce::File& brand)
{
    const auto rect = rectOf (b["rect"]);
    const auto mark = wordmarkFor (art, rect, brand);
    if (! mark.isValid())
        return;
    const float e = editorScale();
    // The height is capped at 13 editor points, then converted back to art pixels. For example,
    // 0.5 of a 40 px zone at scale 0.9 gives 18, capped to 13, which is 14.4 px.
    float h = std::min (static_cast<float> (b["wordmark_frac"]) * rect.getHeight() * e, 13.0f) / e;
    float w = h * static_cast<float> (mark.getWidth()) / static_cast<float> (mark.getHeight());
    // A wordmark wider than the zone is shrunk uniformly to fit its width.
    if (w > rect.getWidth())
    {
        h *= rect.getWidth() / w;
        w = rect.getWidth();
    }
    g.setOpacity (0.86f);
    g.drawImage (mark, juce::Rectangle<float> (w, h).withCentre (rect.getCentre()));
    g.setOpacity (1.0f);
}

void drawTextBadge (juce::Graphics& g, const juce::var& b, const juce::Image& art)
{
    const auto rect = rectOf (b["rect"]);
    const float e = editorScale();
    // Only a badge whose text is desc shows its own text_value; all others show the fixed model
    // name.
    const auto text = (b["text"].toString() == "desc" ? b["text_value"].toString() : juce::String ("QM-K7")).toUpperCase();
    const float size = std::min (static_cast<float> (b["text_frac"]) * rect.getWidth() * e, 26.0f) * 1.3f / e;
    const auto centre = rect.getCentre();
    const bool lightPanel = art.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y)).getPerceivedBrightness() >= 0.5f;

    juce::Graphics::ScopedSaveState state (g);
    const float turn = b["direction"].toString() == "up" ? -juce::MathConstants<float>::halfPi : juce::MathConstants<float>::halfPi;
    // Turning about the zone centre is why the text box swaps the zone's width and height: it then
    // runs along the zone's long side.
    g.addTransform (juce::AffineTransform::rotation (turn, centre.x, centre.y));
    g.setColour ((lightPanel ? juce::Colour (0xff1e1e20) : juce::Colour (0xffededea)).withAlpha (0.9f));
    g.setFont (typeface (size, true, 0.18f));
    const auto box = juce::Rectangle<float> (rect.getHeight(), rect.getWidth()).withCentre (centre);
    g.drawFittedText (text, box.toNearestInt(), juce::Justification::centred, 1, 0.6f);
}
} // namespace

juce::Image composePreview (const juce::File& resources, const juce::File& brand, juce::String& error)
{
    const auto layout = juce::JSON::parse (resources.getChildFile ("controls.json"));
    const auto art = load (resources, layout["image"]["files"]["background"]);
    if (! art.isValid() || layout["controls"].getArray() == nullptr)
    {
        error = "no art or layout in " + resources.getFullPathName() + "; run the render command first";
        return {};
    }

    juce::Image out (juce::Image::ARGB, art.getWidth(), art.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageAt (art, 0, 0);

    for (const auto& c : *layout["controls"].getArray())
        drawControl (g, c, layout["strips"], resources);

    // Badges are drawn last, over the controls. Kinds other than wordmark and vtext are skipped.
    for (const auto& b : *layout["badges"].getArray())
    {
        if (b["kind"].toString() == "wordmark")
            drawWordmarkBadge (g, b, art, brand);
        else if (b["kind"].toString() == "vtext")
            drawTextBadge (g, b, art);
    }
    return out.convertedToFormat (juce::Image::RGB);
}

} // namespace artgen
