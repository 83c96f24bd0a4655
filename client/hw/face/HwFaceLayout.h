#pragma once

// The face layout: where each knob, switch, lamp and meter sits on the panel
// photograph, how far it turns, which film strip draws it and what it moves.
// Read once from the unit's controls.json, merged with the unit's bindings
// and checked, so that authoring errors come back as readable sentences.

#include "HwFaceSources.h"
#include "HwUnitSpec.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

/** A film strip cut from the photograph: one frame per position of a control. */
struct Strip
{
    juce::String image;                ///< resource path of the strip image
    int count = 0;                     ///< number of frames
    juce::Point<float> frameSize;      ///< one frame in the strip image
    juce::Point<float> drawSize;       ///< what one frame covers on the art (frameSize where the file gives none)
    juce::Point<float> position;       ///< top-left on the art
    juce::Point<float> centreInFrame;  ///< the control's centre inside a frame
    float angleFirst = 0.0f;           ///< angle shown by the first frame
    float angleLast = 0.0f;            ///< angle shown by the last frame
    bool horizontal = false;           ///< frames side by side; stacked when false

    /** True when the strip names an image and has frames of a real size; otherwise code draws the control. */
    bool isUsable() const noexcept;
};

/** One control of the faceplate, as the layout file and the unit's bindings describe it. */
struct ControlSpec
{
    /** What the control is; the order is that of the layout file's older dialect. */
    enum class Kind
    {
        knob,
        selector,
        lever,
        toggle,
        vu,
        lamp,
        display
    };

    juce::String id;                                ///< unique name of the control
    juce::String param;                             ///< parameter id; empty when the control moves none or a view property
    std::optional<juce::Identifier> view;           ///< the view property a "view:NAME" binding moves
    juce::String label;                             ///< human name
    Kind kind = Kind::knob;
    float cx = 0.0f, cy = 0.0f, r = 0.0f;           ///< centre and radius in art pixels
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;   ///< box in art pixels (meters and displays)
    float minAngle = -135.0f, maxAngle = 135.0f;    ///< sweep, degrees clockwise from twelve o'clock
    std::vector<std::pair<float, float>> legend;    ///< printed (value, angle) scale of a knob, by value
    juce::String filmstrip, cap;                    ///< image names of the older dialect
    int frames = 0;                                 ///< frame count of filmstrip
    int positions = 2;                              ///< detents of a switch
    std::vector<float> angles;                      ///< angle of each detent
    juce::StringArray labels;                       ///< position names, or a knob's first and last legend label
    bool invert = false;                            ///< the control runs against its parameter
    int defaultPosition = 0;                        ///< starting position of a view-property control
    float onValue = -1.0f;                          ///< normalised value at which a button is on; negative: no button
    juce::String companion;                         ///< second parameter of a button
    bool mirrored = false;                          ///< carried from the binding
    int bitMask = 0;                                ///< bits of a stepped parameter this switch sets and clears
    float pivotX = 0.0f, pivotY = 0.0f, needle = 0.0f;  ///< meter needle pivot and length
    LampSource lamp;                                ///< what lights a lamp
    MeterSource meter;                              ///< what a meter shows
    float refDbfs = -18.0f;                         ///< meter reference level (older dialect)
    juce::Colour colour;                            ///< lamp colour
    Strip strip;                                    ///< the film strip that draws the control
    std::vector<std::pair<float, float>> marks;     ///< meter scale (value, angle) marks, by value
    bool hasAngleDefault = false;                   ///< the panel prints a resting angle
    float angleDefault = 0.0f;                      ///< that resting angle
    juce::Rectangle<float> bounds;                  ///< clickable box in art pixels
    bool decorative = false;                        ///< drawn, but moves nothing

    /** The box the control covers on the art: its strip, else its bounds, else its box or circle. */
    juce::Rectangle<float> extent() const;

    /** Binds the control to what a layout or binding names: a parameter id, or "view:NAME" for a view property. */
    void bindTo (const juce::String& text);
};

/** The parsed face layout of a unit, with every complaint about it. */
struct FaceLayout
{
    /** The unit's bindings, keyed by control id or by a file parameter name. */
    using Bindings = std::map<juce::String, FaceSpec::Binding>;

    /** A brand area of the photograph. */
    struct Zone
    {
        juce::String id;
        juce::String was;             ///< what the photograph showed there; a note, never drawn
        juce::Rectangle<float> rect;
    };

    /** A brand badge drawn over a zone; -1 marks a fraction that the file does not give. */
    struct Badge
    {
        /** What the badge draws; none for a kind this reader does not know. */
        enum class Kind
        {
            none,
            wordmark,
            nameplate,
            name,
            text,
            desc,
            inlineName,   ///< "inline": name and tagline on one line
            vtext,
            emblem
        };

        /** Whether a name carries the tagline under it; whenTall: when the badge is 28 or more high. */
        enum class Tagline
        {
            off,
            on,
            whenTall
        };

        /** Where the badge's pieces sit in its height. */
        enum class VAlign
        {
            centre,
            top,
            bottom
        };

        /** Which way a vertical text reads. */
        enum class Direction
        {
            down,
            up
        };

        juce::String id;
        Kind kind = Kind::none;
        juce::Justification align = juce::Justification::centredLeft;   ///< centred-left, centred or centred-right
        VAlign valign = VAlign::centre;
        juce::String text;
        bool textIsDesc = false;      ///< "text" is "desc": a vtext badge prints the description (or textValue)
        juce::String taglineText;
        Tagline tagline = Tagline::off;
        juce::String font;
        Direction direction = Direction::down;
        juce::String textValue;
        bool inkAuto = false;
        float wordmarkFrac = -1.0f;
        float nameFrac = -1.0f;
        float textFrac = -1.0f;
        float descFrac = -1.0f;
        float spacing = -1.0f;
        float opacity = -1.0f;
        juce::Colour ink;
        juce::Rectangle<float> rect;
    };

    int version = 0;                  ///< 1 once a file was accepted
    juce::String format;              ///< the file's format tag; empty for the older dialect
    std::vector<Zone> zones;
    std::vector<Badge> badges;
    juce::Point<float> panelMm;       ///< physical panel size in millimetres
    juce::String art;                 ///< resource name of the panel photograph
    float width = 0.0f;               ///< art width in art pixels
    float height = 0.0f;              ///< art height in art pixels
    float scale = 2.0f;               ///< art pixels per design point
    std::vector<ControlSpec> controls;
    juce::StringArray problems;       ///< every message from reading and checking, in order

    /** Reads either dialect of controls.json; never fails, complaints land in problems.
        paramIds are the unit's parameter ids plus the bypass id. */
    static FaceLayout parse (const juce::String& text, const juce::StringArray& paramIds, const Bindings& bindings);

    /** Checks the layout as read and appends what is wrong to problems. */
    void validate (const juce::StringArray& paramIds);

    /** The control with that id, or nullptr. */
    const ControlSpec* find (const juce::String& id) const;
};

/** The tag of the current layout dialect. */
extern const char* const faceLayoutFormat;

/** Reads the current dialect from the parsed JSON root into layout, merging the unit's bindings. */
void readArtPass (FaceLayout& layout, const juce::var& root, const FaceLayout::Bindings& bindings);

} // namespace quillmoor::hw
