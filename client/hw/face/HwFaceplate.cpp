/*
 * Builds and runs the faceplate. The constructor loads the art and picks automatic badge inks from
 * its pixels. It then makes one control per layout entry, skipping displays, and gives a meter a
 * branded face when a badged meter_face zone overlaps it. resized scales the layout extents by
 * component width over art width, and feed and endIdleGestures pass each editor tick to every
 * control in layout order. finish and inkFor sample the art to choose colours, and the free
 * functions draw and repaint the MIDI learn rings from the host's state.
 */
#include "HwFaceplate.h"

#include "HwBrand.h"
#include "HwFaceKnob.h"
#include "HwFaceLamp.h"
#include "HwFaceMeter.h"
#include "HwFaceSwitch.h"

#include <algorithm>
#include <cmath>

namespace quillmoor::hw
{
namespace
{
const juce::Colour darkInk { 0xff222326 };
const juce::Colour lightInk { 0xffe6e7e8 };
const juce::Colour autoDark { 0xff1e1e20 };
const juce::Colour autoLight { 0xffededea };

float luminance (juce::Colour c)
{
    // Applies Rec. 709 luma weights to 0–1 channels, so white is 1.0 and black is 0.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// Median by partial sort: the element at n / 2.
template <typename T, typename Less>
T medianOf (std::vector<T>& values, Less less)
{
    // values must not be empty and is reordered in place; for an even count this is the upper
    // middle, e.g. index 2 of 4.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end(), less);
    return *middle;
}
} // namespace

std::unique_ptr<FaceControl> makeFaceControl (FaceModel& model, FaceHost& host, const LookAndFeel& lnf, const ControlSpec& spec,
                                              bool onArt, const ImageLoader& imageLoader)
{
    using Kind = ControlSpec::Kind;
    switch (spec.kind)
    {
        case Kind::knob:     return std::make_unique<FaceKnob> (model, host, lnf, spec, onArt, imageLoader);
        case Kind::selector:
        case Kind::lever:
        case Kind::toggle:   return std::make_unique<FaceSwitch> (model, host, lnf, spec, onArt, imageLoader);
        case Kind::lamp:     return std::make_unique<FaceLamp> (model, host, lnf, spec, onArt, imageLoader);
        case Kind::vu:       return std::make_unique<FaceMeter> (model, host, lnf, spec, onArt, imageLoader);
        // A display gets no control, and the constructor skips the nullptr.
        case Kind::display:  return nullptr;
    }
    return nullptr;
}

Faceplate::Faceplate (Processor& p, FaceHost& h, const LookAndFeel& faceLook, const FaceSpec& face, const FaceLayout& faceLayout)
    : processor (p), host (h), lnf (faceLook), layout (faceLayout)
{
    // Without a loader or an art name, artImage stays invalid and the placeholder panel is
    // painted.
    if (face.image != nullptr && layout.art.isNotEmpty())
        artImage = face.image (layout.art);
    resolveBadgeInks();

    for (const auto& spec : layout.controls)
    {
        auto control = makeFaceControl (controlModel, host, lnf, spec, artImage.isValid(), face.image);
        if (control == nullptr)
            continue;
        if (auto* meter = dynamic_cast<FaceMeter*> (control.get()))
            attachMeterFace (*meter);
        addAndMakeVisible (*control);
        faceControls.push_back (std::move (control));
    }
}

Faceplate::~Faceplate()
{
    // Destroys the controls in the destructor body, before any other member of the faceplate.
    faceControls.clear();
}

void Faceplate::resolveBadgeInks()
{
    for (auto& badge : layout.badges)
    {
        if (! badge.inkAuto)
            continue;
        const auto r = badge.rect;
        // Frames the middle 40% of the badge: a 100×50 badge at (0,0) gives an inner box at 30,15
        // sized 40×20.
        const auto ix = juce::roundToInt (r.getX() + 0.3f * r.getWidth());
        const auto iy = juce::roundToInt (r.getY() + 0.3f * r.getHeight());
        const auto iw = juce::roundToInt (0.4f * r.getWidth());
        const auto ih = juce::roundToInt (0.4f * r.getHeight());
        std::vector<float> samples;
        if (artImage.isValid())
        {
            const juce::Image::BitmapData pixels (artImage, juce::Image::BitmapData::readOnly);
            // Collects the pixels in a 4-pixel band around the inner box but not inside it,
            // clipped to the image.
            for (int py = juce::jmax (0, iy - 4); py <= juce::jmin (artImage.getHeight() - 1, iy + ih + 4); ++py)
                for (int px = juce::jmax (0, ix - 4); px <= juce::jmin (artImage.getWidth() - 1, ix + iw + 4); ++px)
                    if (! (px >= ix && px < ix + iw && py >= iy && py < iy + ih))
                        samples.push_back (luminance (pixels.getPixelColour (px, py)));
        }
        // A light surround, with median luma above 0.5, gets dark ink, and a darker one gets light
        // ink; with no samples, because the art is missing or the badge is off the image, dark ink
        // is chosen.
        badge.ink = samples.empty() || medianOf (samples, std::less<float>()) > 0.5f ? autoDark : autoLight;
    }
}

void Faceplate::attachMeterFace (FaceMeter& meter)
{
    const auto extent = meter.controlSpec().extent();
    for (const auto& zone : layout.zones)
    {
        // Only a non-empty meter_face zone that overlaps the meter qualifies; with several such
        // zones, setFace is called once for each.
        if (zone.id != "meter_face" || zone.rect.isEmpty() || extent.isEmpty() || ! zone.rect.intersects (extent))
            continue;
        const auto hasBadge = std::any_of (layout.badges.begin(), layout.badges.end(),
                                           [&] (const auto& badge) { return badge.id == zone.id; });
        if (hasBadge)
            meter.setFace (brandWordmarkInk(), zone.rect);
    }
}

float Faceplate::scaleFactor() const
{
    // Gives component pixels per art unit: a 600-wide component over 1200-wide art gives 0.5, and
    // art without a width falls back to 1.
    return layout.width > 0.0f ? static_cast<float> (getWidth()) / layout.width : 1.0f;
}

const Faceplate* Faceplate::findIn (const juce::Component& window)
{
    // Searches depth-first, so the window itself comes first, then the first match in child order.
    if (const auto* face = dynamic_cast<const Faceplate*> (&window))
        return face;
    for (const auto* child : window.getChildren())
        if (const auto* face = findIn (*child))
            return face;
    return nullptr;
}

juce::Rectangle<float> Faceplate::areaOf (const ControlSpec& spec) const
{
    return spec.extent() * scaleFactor();
}

void Faceplate::resized()
{
    const auto e = scaleFactor();
    for (auto& control : faceControls)
    {
        control->setArtScale (e);
        control->setBounds (areaOf (control->controlSpec()).getSmallestIntegerContainer());
    }
}

void Faceplate::feed (const UiFeed& uiFeed)
{
    for (auto& control : faceControls)
        control->feed (uiFeed);
}

void Faceplate::endIdleGestures (double nowMs)
{
    for (auto& control : faceControls)
        control->endIdleGesture (nowMs);
}

FaceControl* Faceplate::control (const juce::String& id) const
{
    for (auto& control : faceControls)
        if (control->controlSpec().id == id)
            return control.get();
    return nullptr;
}

void Faceplate::paint (juce::Graphics& g)
{
    if (! artImage.isValid())
        return paintPlaceholder (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (artImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    paintBrand (g);
}

void Faceplate::paintOverChildren (juce::Graphics& g)
{
    std::vector<FaceControl*> all;
    for (auto& control : faceControls)
        all.push_back (control.get());
    paintLearnMarks (g, all, host, lnf.theme);
}

juce::Colour Faceplate::finish() const
{
    if (! artImage.isValid())
        return lnf.theme.panel;
    const auto w = artImage.getWidth();
    const auto h = artImage.getHeight();
    // With h = 800, rows 40 to 90 are read every 10 pixels; with w = 1280, columns are read every
    // 20 pixels from 160 to 1100 across the middle three quarters.
    const auto rowStep = juce::jmax (1, (h / 8 - h / 20) / 6);
    const auto columnStep = juce::jmax (1, w / 64);
    const juce::Image::BitmapData pixels (artImage, juce::Image::BitmapData::readOnly);
    std::vector<juce::Colour> kept;
    for (int y = h / 20; y < h / 8; y += rowStep)
        for (int x = w / 8; x < 7 * w / 8; x += columnStep)
            if (const auto c = pixels.getPixelColour (x, y); c.getAlpha() >= 201)
                kept.push_back (c.withAlpha (1.0f));
    if (kept.empty())
        return lnf.theme.panel;
    // Takes the median by perceived brightness, so the result is one actual pixel of the art.
    return medianOf (kept, [] (juce::Colour a, juce::Colour b) { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
}

juce::Colour Faceplate::inkFor (juce::Rectangle<float> rect) const
{
    if (! artImage.isValid())
        return lnf.theme.panelInk;
    // When rect lies entirely off the art, dark ink is returned.
    const auto area = rect.getSmallestIntegerContainer().getIntersection (artImage.getBounds());
    if (area.isEmpty())
        return darkInk;
    const juce::Image::BitmapData pixels (artImage, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int count = 0;
    // Reads at most about 8 rows by 16 columns, stepping by a fraction of the area; only pixels
    // that are at least half opaque are counted.
    for (int y = area.getY(); y < area.getBottom(); y += juce::jmax (1, area.getHeight() / 8))
        for (int x = area.getX(); x < area.getRight(); x += juce::jmax (1, area.getWidth() / 16))
            if (const auto c = pixels.getPixelColour (x, y); c.getAlpha() >= 128)
            {
                sum += c.getPerceivedBrightness();
                ++count;
            }
    // A mean brightness of 0.45 or less gets light ink, and so does nothing else; with no counted
    // pixel, dark ink is used.
    return count > 0 && sum / count <= 0.45 ? lightInk : darkInk;
}

namespace
{
// A learn ring stands this far outside its control; the armed ring's halo is this wide.
constexpr float ringOutset = 5.0f;
constexpr float haloWidth = 7.0f;
} // namespace

void repaintArmedRing (const FaceControl& control, const juce::String& armed)
{
    if (armed.isEmpty())
        return;
    if (auto* parameter = control.boundParameter(); parameter != nullptr && parameter->getParameterID() == armed)
        if (auto* parent = control.getParentComponent())
            parent->repaint (control.getBounds().expanded (juce::roundToInt (std::ceil (ringOutset + haloWidth / 2.0f))));
}

void paintLearnMarks (juce::Graphics& g, const std::vector<FaceControl*>& controls, const FaceHost& host, const Theme& theme)
{
    const auto armed = host.armedParam();
    const auto learning = host.isLearnMode();
    // The pulse swings between 0.5 and 1.0 with a period of about one second; fmod keeps the float
    // argument small.
    const auto pulse = 0.75f + 0.25f * std::sin (0.006f * static_cast<float> (std::fmod (juce::Time::getMillisecondCounterHiRes(), 1.0e6)));
    for (auto* control : controls)
    {
        auto* parameter = control->boundParameter();
        if (parameter == nullptr)
            continue;
        // Uses bounds in the faceplate's coordinates, since this paints over its children.
        const auto b = control->getBounds().toFloat();
        const juce::Rectangle<float> ring (b.getX() - ringOutset, b.getY() - ringOutset,
                                           juce::jmax (0.0f, b.getWidth() + 2.0f * ringOutset),
                                           juce::jmax (0.0f, b.getHeight() + 2.0f * ringOutset));
        // The armed control gets the pulsing halo and ring, other bound controls get a dashed ring
        // only in learn mode, and unbound controls get none.
        if (armed.isNotEmpty() && armed == parameter->getParameterID())
        {
            g.setColour (theme.learn.withAlpha (0.25f * pulse));
            g.drawEllipse (ring, haloWidth);
            g.setColour (theme.learn.withAlpha (0.95f * pulse));
            g.drawEllipse (ring, 2.0f);
        }
        else if (learning)
        {
            juce::Path outline, dashed;
            outline.addEllipse (ring);
            const float dashes[] = { 5.0f, 4.0f };
            // Dashes are 5 on and 4 off, and the stroked outline is filled as a path.
            juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
            g.setColour (theme.learn.withAlpha (0.7f));
            g.fillPath (dashed);
        }
    }
}

} // namespace quillmoor::hw
