#pragma once

// The one description of the front panel. Everything the generator draws and
// everything it writes into controls.json is placed from here, so the art and
// the layout file cannot drift apart.
//
// Units: art pixels of the 3200 × 584 panel picture (6.63 per millimetre);
// angles in degrees clockwise from twelve o'clock.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artgen
{

/** Size of the panel picture and of the panel itself. */
namespace panelSize
{
    constexpr int width = 3200;
    constexpr int height = 584;
    constexpr float widthMm = 482.6f;
    constexpr float heightMm = 88.1f;
    constexpr float pxPerMm = static_cast<float> (width) / widthMm;
}

/** The knob film strip: 64 frames of one knob turning under fixed light. */
namespace knobStrip
{
    constexpr int frames = 64;
    constexpr int frameWidth = 139;
    constexpr int frameHeight = 140;
    constexpr float drawWidth = 185.0f;
    constexpr float drawHeight = 186.0f;
    constexpr float centreX = 56.09f;     ///< knob axis inside a frame
    constexpr float centreY = 56.67f;
    constexpr float angleFirst = -165.0f;
    constexpr float angleLast = 165.0f;
    constexpr float radius = 66.3f;        ///< knob skirt radius on the art

    /** Art pixels per frame pixel. */
    constexpr float scale = drawWidth / static_cast<float> (frameWidth);

    /** Pointer angle of a frame. */
    inline float angleOf (int frame) { return angleFirst + (angleLast - angleFirst) * static_cast<float> (frame) / static_cast<float> (frames - 1); }
}

/** A toggle's two-frame strip: the bushing sits at (centreX, centreY) in a frame. */
namespace toggleStrip
{
    constexpr int frameWidth = 100;
    constexpr int frameHeight = 172;
    constexpr int centreX = 44;
    constexpr int centreY = 72;
    constexpr float radius = 26.0f;     ///< washer radius
}

/** A lamp's two-frame strip: the lens sits in the middle of a square frame. */
namespace lampStrip
{
    constexpr int frameSize = 56;
    constexpr float radius = 10.3f;     ///< lens radius
    constexpr float bezelRadius = 15.5f;
}

/** One printed detent of a dial: its value (0 to 11) and its legend. */
struct Detent
{
    float value = 0.0f;
    juce::String text;
};

/** A kind of knob: what it sets and how its dial is printed. */
struct Dial
{
    juce::String key;          ///< id suffix, e.g. "eq_gain"
    juce::String param;
    juce::String label;        ///< human name
    juce::String caption;      ///< printed name
    juce::String unit;         ///< printed after the name
    float defaultValue = 0.0f;
    std::vector<Detent> detents;
};

/** A knob on the panel. */
struct KnobPlace
{
    juce::String id;
    const Dial* dial = nullptr;
    juce::Point<float> centre;
};

/** A toggle switch on the panel. */
struct TogglePlace
{
    juce::String id;
    juce::String param;        ///< name written to the file ("" for the dead side-chain switches)
    juce::String label;
    juce::String caption;
    bool defaultOn = false;
    juce::Point<int> centre;   ///< bushing axis, whole pixels so the strip lands 1:1
};

/** A gain-reduction lamp. */
struct LampPlace
{
    juce::String id;
    juce::String label;
    bool amber = false;
    bool labelOnLeft = true;
    juce::Point<int> centre;
};

/** A brand zone the faceplate paints, and its badge. */
struct ZonePlace
{
    juce::String id;
    juce::String was;
    juce::Rectangle<float> rect;
};

/** A rack-ear slot with its screw. */
struct EarSlot
{
    juce::Point<float> centre;
    float screwOffset = 0.0f;   ///< where in the slot the screw sits, across its length
};

/** The whole panel. */
struct Panel
{
    std::vector<KnobPlace> knobs;
    std::vector<TogglePlace> toggles;
    std::vector<LampPlace> lamps;
    std::vector<ZonePlace> zones;
    std::vector<EarSlot> slots;
    juce::Point<float> ringCentre;
    float ringOuter = 0.0f;
    float ringInner = 0.0f;
};

/** The eight dials, in parameter order. */
const std::vector<Dial>& dials();

/** The panel layout (built once). */
const Panel& panel();

/** The angle at which a dial value is printed. */
inline float angleOfValue (float value) { return -165.0f + 30.0f * value; }

/** Colour of a lamp's light. */
juce::Colour lampColour (bool amber);

} // namespace artgen
