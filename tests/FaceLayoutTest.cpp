// The face layout reader: both dialects, the merge with the unit's bindings,
// and every authoring message, on small fixtures; then the product's own file.

#include "HwCorvaneCompUnit.h"
#include "HwFaceJson.h"
#include "HwFaceLayout.h"
#include "HwProcessor.h"
#include "HwViewIds.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using Kind = hw::ControlSpec::Kind;
using Badge = hw::FaceLayout::Badge;
using Lamp = hw::LampSource::Kind;
using Mode = hw::MeterMode::Kind;

namespace
{
// Parameter ids every fixture is checked against. A "param" outside this list is reported unless a
// binding resolves it, and the match is case-sensitive ("Gain" fails).
const juce::StringArray fixtureParams { "gain", "link", "active", "bypass" };

// A current-dialect file on a 400 x 200 art with the given controls (and any extra top-level keys).
juce::String layoutWith (const juce::String& controls, const juce::String& extra = {})
{
    // The extra text is pasted in before "controls", so any extra keys must end with their own
    // comma, as the strips fixtures do. The controls text is a comma-separated run of objects
    // placed inside the array.
    return R"({ "format": "qm.hw.controls/1", "image": { "width": 400, "height": 200, "scale": "2x" }, )" + extra
         + R"( "controls": [ )" + controls + " ] }";
}

// Every fixture parse goes through fixtureParams. With no bindings given, each control keeps
// whatever its file says.
hw::FaceLayout parse (const juce::String& text, const hw::FaceLayout::Bindings& bindings = {})
{
    return hw::FaceLayout::parse (text, fixtureParams, bindings);
}

// Only param and defaultPosition are set here. Every other Binding field keeps its default until a
// test sets it.
hw::FaceSpec::Binding bindTo (const juce::String& param, int defaultPosition = 0)
{
    hw::FaceSpec::Binding b;
    b.param = param;
    b.defaultPosition = defaultPosition;
    return b;
}

// Problems are joined in the order they were reported, so an expected string also pins that order.
juce::String joined (const juce::StringArray& problems)
{
    return problems.joinIntoString (" | ");
}
} // namespace

TEST (FaceLayout, TextThatIsNoLayoutObjectStopsWithOneProblem)
{
    // The first three inputs have no parser reason after the colon: empty text, blank text, and
    // valid JSON that is an array. The format cases show the tag must match exactly: a trailing
    // space, a capital letter, a near-miss word and a longer version number are each refused, and
    // the message repeats the text as given.
    const struct { const char* text; const char* problem; } cases[] = {
        { "", "controls.json is not a JSON object: " },
        { "   ", "controls.json is not a JSON object: " },
        { "[ 1, 2 ]", "controls.json is not a JSON object: " },
        { R"({ "format": "qm.hw.controls/2", "controls": [] })", "format is qm.hw.controls/2; this layer reads qm.hw.controls/1" },
        { R"({ "format": "qm.hw.controls/1 ", "controls": [] })", "format is qm.hw.controls/1 ; this layer reads qm.hw.controls/1" },
        { R"({ "format": "Qm.hw.controls/1", "controls": [] })", "format is Qm.hw.controls/1; this layer reads qm.hw.controls/1" },
        { R"({ "format": "qm.hw.control/1", "controls": [] })", "format is qm.hw.control/1; this layer reads qm.hw.controls/1" },
        { R"({ "format": "qm.hw.controls/11", "controls": [] })", "format is qm.hw.controls/11; this layer reads qm.hw.controls/1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto layout = parse (c.text);
        EXPECT_EQ (joined (layout.problems), c.problem);
        EXPECT_TRUE (layout.controls.empty());
        // A version of 0 marks a file whose dialect was never recognised, so nothing past the
        // first check ran.
        EXPECT_EQ (layout.version, 0);
    }
}

TEST (FaceLayout, UnparsableTextCarriesTheParsersReason)
{
    // The third input is 200000 opening brackets. Nesting that deep must still come back as a
    // single reported problem.
    const juce::String cases[] = { "{ \"format\": ", "{ oops }", juce::String::repeatedString ("[", 200000) };
    for (const auto& text : cases)
    {
        // The trace is cut to 20 characters so the long bracket case stays readable.
        SCOPED_TRACE (text.substring (0, 20));
        const auto layout = parse (text);
        ASSERT_EQ (layout.problems.size(), 1);
        EXPECT_TRUE (layout.problems[0].startsWith ("controls.json is not a JSON object: "));
        // Unlike the object-shape cases above, text that fails to parse has the parser's own
        // reason appended, so the message runs longer than the prefix.
        EXPECT_GT (layout.problems[0].length(), juce::String ("controls.json is not a JSON object: ").length());
    }
}

TEST (FaceLayout, OlderDialectIsReadEvenWithAnotherVersion)
{
    // The older dialect is keyed by "version" and "art" instead of "format" and "image". Knobs use
    // cx/cy/r, meters are "vu" with a "source", and a selector's count comes from its angles.
    const auto layout = parse (R"({ "version": 2, "art": { "file": "panel.png", "width": 400, "height": 200 },
        "controls": [
            { "id": "g", "type": "knob", "param": "gain", "cx": 50, "cy": 50, "r": 10, "filmstrip": "g.png", "frames": 31 },
            { "id": "m", "type": "vu", "source": "gr", "x": 100, "y": 20, "w": 80, "h": 40 },
            { "id": "s", "type": "selector", "param": "link", "cx": 300, "cy": 50, "r": 10, "angles": [ -30, 0, 30 ],
              "labels": [ "a", "b", "c" ], "default": 2, "invert": true } ] })");

    // A version other than 1 is reported, but parsing goes on. The version is still recorded and
    // all three controls are built.
    EXPECT_EQ (joined (layout.problems), "version is 2; this layer reads version 1");
    EXPECT_EQ (layout.version, 2);
    EXPECT_TRUE (layout.format.isEmpty());
    EXPECT_EQ (layout.art, "panel.png");
    // The older art block names no scale, so the scale falls to 2, the same default the current
    // dialect uses when "scale" is absent.
    EXPECT_EQ (layout.scale, 2.0f);
    ASSERT_EQ (layout.controls.size(), 3u);

    const auto& knob = *layout.find ("g");
    EXPECT_EQ (knob.filmstrip, "g.png");
    EXPECT_EQ (knob.frames, 31);
    // A knob that gives no angles starts at -135 degrees.
    EXPECT_EQ (knob.minAngle, -135.0f);

    const auto& meter = *layout.find ("m");
    EXPECT_EQ (meter.kind, Kind::vu);
    // In the older dialect a vu meter gets a swing of plus or minus 48 degrees. In the current
    // dialect the meter test below expects 42.
    EXPECT_EQ (meter.minAngle, -48.0f);
    EXPECT_EQ (meter.maxAngle, 48.0f);
    // The pivot and needle are derived from the 100, 20, 80, 40 box, because the file gives
    // neither. The pivot x of 140 is the box's horizontal centre.
    EXPECT_FLOAT_EQ (meter.pivotX, 140.0f);
    EXPECT_FLOAT_EQ (meter.pivotY, 58.0f);
    EXPECT_FLOAT_EQ (meter.needle, 34.0f);
    EXPECT_EQ (meter.refDbfs, -18.0f);
    // The file's "source": "gr" binds the meter and picks gain reduction, with no binding from the
    // unit needed.
    EXPECT_TRUE (meter.meter.isBound);
    EXPECT_EQ (meter.meter.mode.kind, Mode::gainReduction);

    const auto& selector = *layout.find ("s");
    // Three angles give three positions, and "default" and "invert" are read straight from the
    // file.
    EXPECT_EQ (selector.positions, 3);
    EXPECT_EQ (selector.defaultPosition, 2);
    EXPECT_TRUE (selector.invert);
    EXPECT_EQ (selector.labels, juce::StringArray ("a", "b", "c"));
}

TEST (FaceLayout, MissingControlsArraySkipsChecksOnlyInTheOlderDialect)
{
    // With no controls array the older dialect stops at that one message. The current dialect also
    // goes on to check the art, and here it finds no image block.
    EXPECT_EQ (joined (parse (R"({ "version": 1 })").problems), "no controls array");
    EXPECT_EQ (joined (parse (R"({ "format": "qm.hw.controls/1" })").problems),
               "no controls array | art needs a width, a height and a scale");
}

TEST (FaceLayout, UnknownTypesAreDroppedWithTheirName)
{
    // A control of unknown type is left out of controls, but the controls after it are still read.
    const auto layout = parse (layoutWith (R"({ "id": "x", "type": "slider" },
        { "id": "k", "type": "knob", "param": "gain", "centre": [ 50, 50 ], "radius": 10 })"));
    EXPECT_EQ (joined (layout.problems), "control \"x\": unknown type \"slider\"");
    ASSERT_EQ (layout.controls.size(), 1u);
    EXPECT_EQ (layout.controls[0].id, "k");

    // "meter" is a known type only in the current dialect. The older one calls it "vu", so here it
    // counts as unknown.
    const auto older = parse (R"({ "version": 1, "art": { "width": 100, "height": 100 },
        "controls": [ { "id": "y", "type": "meter" } ] })");
    EXPECT_EQ (joined (older.problems), "control \"y\": unknown type \"meter\"");
}

TEST (FaceLayout, ArtPassReadsImagePanelZonesAndBadges)
{
    // "image.files.background" takes precedence over the top-level "art" string. "px_per_mm" and
    // the mask file are accepted without any problem. Of the three badges, the one without a rect
    // is dropped.
    const auto layout = parse (R"({ "format": "qm.hw.controls/1", "art": "fallback.png",
        "image": { "width": 3200, "height": 584, "scale": "2x", "px_per_mm": 6.6, "files": { "background": "art_bg.png", "mask": "m.png" } },
        "panel_mm": [ 482.6, 88.1 ],
        "brand_zones": [ { "id": "logo", "was": "old logo", "rect": [ 10, 20, 300, 60 ] } ],
        "badges": [
            { "id": "logo", "kind": "wordmark", "wordmark_frac": 0.22, "ink": "auto", "align": "center", "rect": [ 10, 20, 300, 60 ] },
            { "id": "ring_left", "direction": "up", "text": "code", "text_frac": 0.5, "ink": "#80102030", "tagline": true, "rect": [ 1, 2, 3, 4 ] },
            { "id": "no_rect", "kind": "text" } ],
        "controls": [] })");

    EXPECT_TRUE (layout.problems.isEmpty()) << joined (layout.problems);
    EXPECT_EQ (layout.format, "qm.hw.controls/1");
    EXPECT_EQ (layout.version, 1);
    EXPECT_EQ (layout.art, "art_bg.png");
    EXPECT_EQ (layout.width, 3200.0f);
    EXPECT_EQ (layout.height, 584.0f);
    EXPECT_EQ (layout.panelMm, juce::Point<float> (482.6f, 88.1f));
    ASSERT_EQ (layout.zones.size(), 1u);
    EXPECT_EQ (layout.zones[0].was, "old logo");
    EXPECT_EQ (layout.zones[0].rect, juce::Rectangle<float> (10, 20, 300, 60));

    // The dropped "no_rect" badge leaves two. The first badge shows the defaults: direction down,
    // tagline off, and a textFrac of -1 when no "text_frac" is given.
    ASSERT_EQ (layout.badges.size(), 2u);
    const auto& wordmark = layout.badges[0];
    EXPECT_TRUE (wordmark.inkAuto);
    EXPECT_EQ (wordmark.kind, Badge::Kind::wordmark);
    // The word "center" maps to centred. A badge with no "align" gets centredLeft, as the second
    // badge shows.
    EXPECT_EQ (wordmark.align, juce::Justification (juce::Justification::centred));
    EXPECT_EQ (wordmark.direction, Badge::Direction::down);
    EXPECT_EQ (wordmark.tagline, Badge::Tagline::off);
    EXPECT_FLOAT_EQ (wordmark.wordmarkFrac, 0.22f);
    EXPECT_EQ (wordmark.textFrac, -1.0f);
    const auto& flank = layout.badges[1];
    EXPECT_FALSE (flank.inkAuto);
    // An eight-digit "#" colour maps directly onto the juce::Colour value of the same hex digits.
    EXPECT_EQ (flank.ink, juce::Colour (0x80102030));
    // A badge with no "kind" key gets Kind::none. A "text" other than "desc" leaves textIsDesc
    // false.
    EXPECT_EQ (flank.kind, Badge::Kind::none);
    EXPECT_EQ (flank.align, juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (flank.direction, Badge::Direction::up);
    EXPECT_EQ (flank.tagline, Badge::Tagline::on);
    EXPECT_FALSE (flank.textIsDesc);

    // This file has neither controls nor an image block, yet its badges are still read. Only the
    // badge and the art name are checked here, not the problems.
    const auto plainInk = parse (R"({ "format": "qm.hw.controls/1", "badges": [ { "id": "b", "rect": [ 0, 0, 1, 1 ] } ] })");
    // A badge with no "ink" gets a fixed default colour, and the art name falls back to "art.png".
    EXPECT_EQ (plainInk.badges[0].ink, juce::Colour (0xffe6e7e8));
    EXPECT_EQ (plainInk.art, "art.png");
}

TEST (FaceLayout, ImageScaleIsReadByItsLeadingNumberAndNeverBelowOne)
{
    // Scale is read from the leading number of a string, or from a plain number. Anything under 1,
    // a string with no number, or a value too large for a float gives 1. A missing key gives 2.
    const struct { const char* image; float scale; } cases[] = {
        { R"("scale": "2x")", 2.0f }, { R"("scale": "0.5x")", 1.0f }, { R"("scale": "3")", 3.0f },
        { R"("scale": 4)", 4.0f },    { R"("scale": "x")", 1.0f },    { R"("scale": "1e999x")", 1.0f },
        { R"("unused": 0)", 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.image);
        const auto layout = parse (juce::String (R"({ "format": "qm.hw.controls/1", "image": { "width": 10, "height": 10, )")
                                   + c.image + " }, \"controls\": [] }");
        EXPECT_EQ (layout.scale, c.scale);
    }
}

TEST (FaceLayout, KnobTakesItsStripFromStripKindElseStrip)
{
    // Two named strips are shared by the fixtures below, so a knob can point at either one by
    // name.
    const auto strips = R"("strips": { "knob": { "image": "strips/knob.png", "count": 64, "frame_size": [ 139, 140 ] },
                                      "small": { "image": "strips/small.png", "count": 32, "frame_size": [ 40, 40 ] } },)";
    // "strip_kind" wins over "strip". An unknown "strip_kind" leaves the knob with no strip even
    // when "strip" names a real one. A knob naming neither has an empty image.
    const struct { const char* keys; const char* image; } cases[] = {
        { R"("strip_kind": "knob", "strip": "small")", "strips/knob.png" },
        { R"("strip": "small")", "strips/small.png" },
        { R"("strip_kind": "missing", "strip": "small")", "" },
        { R"("radius": 10)", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys);
        const auto layout = parse (layoutWith (juce::String (R"({ "id": "k", "type": "knob", "param": "gain",
            "centre": [ 100, 100 ], "radius": 10, )") + c.keys + " }", strips));
        ASSERT_EQ (layout.controls.size(), 1u);
        EXPECT_EQ (layout.controls[0].strip.image, c.image);
    }
}

TEST (FaceLayout, KnobScaleBecomesASortedLegendOfTwoOrMorePairs)
{
    using Legend = std::vector<std::pair<float, float>>;
    // A legend needs two or more entries that each have a numeric value and an angle, and it is
    // sorted by value. An entry without an angle is dropped from both the legend and the labels. A
    // string value drops that pair from the legend, so the single remaining pair does not count,
    // yet the labels stay.
    const struct { const char* scale; Legend legend; juce::StringArray labels; } cases[] = {
        { R"([ { "value": 0, "angle": -165, "label": "16" } ])", {}, {} },
        { R"([ { "value": 11, "angle": 165, "label": "-18" }, { "value": 0, "angle": -165, "label": "16" } ])",
          { { 0.0f, -165.0f }, { 11.0f, 165.0f } }, { "-18", "16" } },
        { R"([ { "value": 0, "angle": -165, "label": "Lo" }, { "value": 5, "label": "?" }, { "value": 11, "angle": 165, "label": "Hi" } ])",
          { { 0.0f, -165.0f }, { 11.0f, 165.0f } }, { "Lo", "Hi" } },
        { R"([ { "value": 0, "angle": -165, "label": "a" }, { "value": "11", "angle": 165, "label": "b" } ])", {}, { "a", "b" } },
        { R"([ { "value": 5, "angle": 10 }, { "value": 5, "angle": -10 }, { "value": 1, "angle": 0 } ])",
          { { 1.0f, 0.0f }, { 5.0f, -10.0f }, { 5.0f, 10.0f } }, { "", "" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto layout = parse (layoutWith (juce::String (R"({ "id": "k", "type": "knob", "param": "gain",
            "centre": [ 100, 100 ], "radius": 10, "bounds": [ 90, 90, 20, 20 ], "angle_default": 0, "scale": )") + c.scale + " }"));
        ASSERT_EQ (layout.controls.size(), 1u);
        const auto& knob = layout.controls[0];
        EXPECT_EQ (knob.legend, c.legend);
        EXPECT_EQ (knob.labels, c.labels);
        // A knob drops the "bounds" it is given, while a switch keeps its bounds (see the next
        // test).
        EXPECT_TRUE (knob.bounds.isEmpty());
        // An "angle_default" of 0 still counts as present, so presence and value are tracked
        // separately.
        EXPECT_TRUE (knob.hasAngleDefault);
    }
}

TEST (FaceLayout, SwitchMechanicsDecideKindPositionsAndAngles)
{
    // With "rotate" the control becomes a selector with one position per state and no angles.
    // Otherwise it becomes a lever: file angles are used as given, and two positions with no
    // angles get 0 and 180. A single state is raised to two positions without any problem. Three
    // custom states get no angles.
    const struct { const char* keys; Kind kind; int positions; std::vector<float> angles; } cases[] = {
        { R"("mech": "rotate", "states": [ "a", "b", "c" ])", Kind::selector, 3, {} },
        { R"("mech": "custom", "states": [ "off", "on" ])", Kind::lever, 2, { 0.0f, 180.0f } },
        { R"("states": [ "off", "on" ], "angles": [ -30, 30 ])", Kind::lever, 2, { -30.0f, 30.0f } },
        { R"("mech": "rotate", "states": [ "off", "on" ])", Kind::selector, 2, {} },
        { R"("states": [ "only" ])", Kind::lever, 2, { 0.0f, 180.0f } },
        { R"("mech": "custom", "states": [ "a", "b", "c" ])", Kind::lever, 3, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys);
        const auto layout = parse (layoutWith (juce::String (R"({ "id": "s", "type": "switch", "param": "link",
            "centre": [ 100, 100 ], "bounds": [ 90, 90, 20, 20 ], )") + c.keys + " }"));
        EXPECT_TRUE (layout.problems.isEmpty()) << joined (layout.problems);
        ASSERT_EQ (layout.controls.size(), 1u);
        const auto& s = layout.controls[0];
        EXPECT_EQ (s.kind, c.kind);
        EXPECT_EQ (s.positions, c.positions);
        EXPECT_EQ (s.angles, c.angles);
        // No radius is given, so r comes out as 10 from the 20-wide bounds, and the bounds
        // themselves are kept.
        EXPECT_EQ (s.r, 10.0f);
        EXPECT_EQ (s.bounds, juce::Rectangle<float> (90, 90, 20, 20));
    }
}

TEST (FaceLayout, MeterMarksSkipPercentagesWordsAndBlanks)
{
    const auto layout = parse (layoutWith (R"({ "id": "m", "type": "meter", "bounds": [ 100, 20, 80, 40 ], "pivot": [ 140, 60 ],
        "marks": [ { "label": "+3", "angle": 40 }, { "label": "50%", "angle": 0 }, { "label": "  ", "angle": 5 },
                   { "label": "\u221220", "angle": -40 }, { "label": "VU", "angle": 1 }, { "label": "0", "angle": 25 },
                   { "label": -7, "angle": -10 } ] })"),
                               { { "m", bindTo ("gr") } });

    EXPECT_TRUE (layout.problems.isEmpty()) << joined (layout.problems);
    const auto& meter = layout.controls.at (0);
    const std::vector<std::pair<float, float>> marks { { -20.0f, -40.0f }, { -7.0f, -10.0f }, { 0.0f, 25.0f }, { 3.0f, 40.0f } };
    EXPECT_EQ (meter.marks, marks);
    EXPECT_EQ (meter.kind, Kind::vu);
    EXPECT_EQ (meter.meter.mode.kind, Mode::gainReduction);
    // A bound meter holds no param. Its bounds are moved into x, y, w and h, and the bounds field
    // is left empty.
    EXPECT_TRUE (meter.param.isEmpty());
    EXPECT_EQ (juce::Rectangle<float> (meter.x, meter.y, meter.w, meter.h), juce::Rectangle<float> (100, 20, 80, 40));
    EXPECT_TRUE (meter.bounds.isEmpty());
    // Here 40 is both the box height and the pivot's drop below the box top. The needle is
    // expected at 0.97 of that.
    EXPECT_FLOAT_EQ (meter.needle, 40.0f * 0.97f);
    // A current-dialect meter with no angles swings plus or minus 42 degrees, against 48 in the
    // older dialect.
    EXPECT_EQ (meter.minAngle, -42.0f);
    EXPECT_EQ (meter.maxAngle, 42.0f);
}

TEST (FaceLayout, BindingByIdWinsThenByFileParamElseTheFileParamStands)
{
    // Bindings are resolved in this order: a binding keyed by the control id, then one keyed by
    // the file's param, then the file param itself. A "view:" target becomes a view with an empty
    // param, and bare "view:" gives an empty view without any problem. Both the prefix and the
    // param names are case-sensitive, so "View:mode" and "Gain" are reported.
    const struct { const char* param; hw::FaceLayout::Bindings bindings; const char* expected; const char* view; const char* problem; } cases[] = {
        { "nothing", { { "sw", bindTo ("link") }, { "nothing", bindTo ("gain") } }, "link", nullptr, "" },
        { "active_l", { { "active_l", bindTo ("active") } }, "active", nullptr, "" },
        { "gain", {}, "gain", nullptr, "" },
        { "view:meterMode", {}, "", "meterMode", "" },
        { "gain", { { "sw", bindTo ("view:mode") } }, "", "mode", "" },
        { "view:", {}, "", "", "" },
        { "View:mode", {}, "View:mode", nullptr,
          "control \"sw\": param \"View:mode\" is not a parameter of this unit (bind it in FaceSpec::bindings)" },
        { "Gain", {}, "Gain", nullptr,
          "control \"sw\": param \"Gain\" is not a parameter of this unit (bind it in FaceSpec::bindings)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param);
        const auto layout = parse (layoutWith (juce::String (R"({ "id": "sw", "type": "switch", "states": [ "off", "on" ],
            "centre": [ 50, 50 ], "radius": 8, "param": ")") + c.param + "\" }"), c.bindings);
        ASSERT_EQ (layout.controls.size(), 1u);
        const auto& control = layout.controls[0];
        EXPECT_EQ (control.param, c.expected);
        EXPECT_EQ (control.view.has_value(), c.view != nullptr);
        // The guard keeps this line from dereferencing an empty optional after the check above has
        // already failed.
        if (c.view != nullptr && control.view)
        {
            EXPECT_EQ (control.view->toString(), c.view);
        }
        EXPECT_FALSE (control.decorative);
        EXPECT_EQ (joined (layout.problems), c.problem);
    }
}

TEST (FaceLayout, BindingFieldsReachTheControl)
{
    // Each field set on this binding should appear unchanged on the control it is bound to by id.
    hw::FaceSpec::Binding button = bindTo ("link");
    button.invert = true;
    button.onValue = 1.0f;
    button.companion = "active";
    button.mirrored = true;
    button.bitMask = 4;
    button.defaultPosition = 1;
    hw::FaceSpec::Binding meter = bindTo ("view:paneMeter", 1);
    meter.modes = { "gr", "out" };

    // The controls cover these cases. "b" is bound by id and has a file default of 0. "v" and "w"
    // are matched through their file param "view:mode", and only "w" has a file default. "k" has
    // no file param and is bound by id. "x" names an empty param and is bound to an empty one. "m"
    // is a meter bound to a view with two modes.
    const auto layout = parse (layoutWith (R"({ "id": "b", "type": "switch", "default": 0, "centre": [ 50, 50 ], "radius": 8 },
        { "id": "v", "type": "switch", "param": "view:mode", "centre": [ 80, 50 ], "radius": 8 },
        { "id": "w", "type": "switch", "param": "view:mode", "default": 2, "centre": [ 110, 50 ], "radius": 8 },
        { "id": "k", "type": "knob", "centre": [ 140, 50 ], "radius": 8 },
        { "id": "x", "type": "switch", "param": "", "centre": [ 170, 50 ], "radius": 8 },
        { "id": "m", "type": "meter", "bounds": [ 200, 20, 80, 40 ], "pivot": [ 240, 60 ] })"),
                               { { "b", button }, { "view:mode", bindTo ("view:mode", 3) }, { "k", bindTo ("gain", 2) },
                                 { "x", bindTo ("") }, { "m", meter } });

    EXPECT_TRUE (layout.problems.isEmpty()) << joined (layout.problems);
    const auto& b = *layout.find ("b");
    EXPECT_TRUE (b.invert);
    EXPECT_EQ (b.onValue, 1.0f);
    EXPECT_EQ (b.companion, "active");
    EXPECT_TRUE (b.mirrored);
    EXPECT_EQ (b.bitMask, 4);
    EXPECT_EQ (b.defaultPosition, 1) << "a button takes its binding's position over the file's";
    // "v" has no file default, so it takes the binding's 3. "w" keeps its file default of 2 over
    // that same binding.
    EXPECT_EQ (layout.find ("v")->defaultPosition, 3);
    EXPECT_EQ (layout.find ("w")->defaultPosition, 2);
    EXPECT_EQ (layout.find ("k")->defaultPosition, 2);
    EXPECT_FALSE (layout.find ("k")->decorative);
    // An empty param both in the file and in the binding makes the control decorative, and no
    // "names no param" problem is raised.
    EXPECT_TRUE (layout.find ("x")->decorative);
    const auto& m = *layout.find ("m");
    EXPECT_EQ (m.meter.view, std::optional<juce::Identifier> (hw::view::paneMeter));
    ASSERT_EQ (m.meter.modes.size(), 2u);
    // Binding mode texts are parsed in order, so "out" at index 1 becomes the output mode.
    EXPECT_EQ (m.meter.modes[1].kind, Mode::output);
    EXPECT_EQ (m.defaultPosition, 1);
    EXPECT_FALSE (m.view.has_value()) << "a meter's view property picks its mode; the meter moves nothing";
}

TEST (FaceLayout, LampsShowTheirSourceAndMoveNothing)
{
    // With keepParam the lamp keeps the bound parameter as its param instead of taking it as a
    // source.
    hw::FaceSpec::Binding kept = bindTo ("link");
    kept.keepParam = true;
    // The lamps cover these cases. "on" is bound to bypass. "pw" names "power" in the file, which
    // is not a unit parameter. "gr" has a threshold source and bounds instead of a radius. "lk" is
    // a kept binding with a colour written without "#".
    const auto layout = parse (layoutWith (R"(
        { "id": "on", "type": "lamp", "centre": [ 20, 20 ], "radius": 5 },
        { "id": "pw", "type": "lamp", "param": "power", "centre": [ 40, 20 ], "radius": 5 },
        { "id": "gr", "type": "lamp", "centre": [ 60, 20 ], "bounds": [ 50, 10, 20, 16 ], "colour": "#f54550" },
        { "id": "lk", "type": "lamp", "centre": [ 80, 20 ], "radius": 5, "colour": "e8a020" })"),
                               { { "on", bindTo ("bypass") }, { "gr", bindTo ("gr:1.5") }, { "lk", kept } });

    EXPECT_TRUE (layout.problems.isEmpty()) << joined (layout.problems);
    // Both the bypass binding and a file param of "power" give a power lamp with an empty param.
    // "gr:1.5" gives a reduction threshold of 1.5. The kept binding leaves the source as never and
    // the param as "link".
    const struct { const char* id; Lamp source; float threshold; const char* param; } cases[] = {
        { "on", Lamp::power, 0.0f, "" }, { "pw", Lamp::power, 0.0f, "" }, { "gr", Lamp::reductionOver, 1.5f, "" },
        { "lk", Lamp::never, 0.0f, "link" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& lamp = *layout.find (c.id);
        EXPECT_EQ (lamp.kind, Kind::lamp);
        EXPECT_EQ (lamp.lamp.kind, c.source);
        EXPECT_EQ (lamp.lamp.threshold, c.threshold);
        EXPECT_EQ (lamp.param, c.param);
        EXPECT_FALSE (lamp.decorative);
    }
    // The lamp's r is 10 from its 20 by 16 bounds. Six-digit colours come out opaque with or
    // without "#", and a lamp without a colour is transparent.
    EXPECT_EQ (layout.find ("gr")->r, 10.0f);
    EXPECT_EQ (layout.find ("gr")->colour, juce::Colour (0xfff54550));
    EXPECT_EQ (layout.find ("lk")->colour, juce::Colour (0xffe8a020));
    EXPECT_TRUE (layout.find ("on")->colour.isTransparent());
}

TEST (FaceLayout, SourceTextsAreReadIntoTheirKinds)
{
    // Threshold texts take the number after the colon, and "gr:" with nothing after it gives 0.
    // "param:" carries the parameter id. A wrong case, empty text or an unknown prefix such as
    // "view:" gives never.
    const struct { const char* text; Lamp kind; float threshold; const char* paramId; } lamps[] = {
        { "power", Lamp::power, 0.0f, "" },          { "gr", Lamp::reducing, 0.0f, "" },
        { "above", Lamp::above, 0.0f, "" },          { "below", Lamp::below, 0.0f, "" },
        { "gr:19.5", Lamp::reductionOver, 19.5f, "" }, { "in:-20", Lamp::inputOver, -20.0f, "" },
        { "out:-6", Lamp::outputOver, -6.0f, "" },   { "param:grLimitOn", Lamp::parameterOn, 0.0f, "grLimitOn" },
        { "gr:", Lamp::reductionOver, 0.0f, "" },    { "Power", Lamp::never, 0.0f, "" },
        { "", Lamp::never, 0.0f, "" },               { "view:x", Lamp::never, 0.0f, "" },
    };
    for (const auto& c : lamps)
    {
        SCOPED_TRACE (c.text);
        const auto source = hw::LampSource::parse (c.text);
        EXPECT_EQ (source.kind, c.kind);
        EXPECT_EQ (source.threshold, c.threshold);
        EXPECT_EQ (source.paramId, c.paramId);
    }

    // An unknown mode text, including "In" in the wrong case, falls to output. A "+" suffix marks
    // the mode raised and keeps the text after it in raise. Of these cases only "+10" gives a
    // non-zero offsetDb.
    const struct { const char* text; Mode kind; bool raised; float offsetDb; const char* raise; } modes[] = {
        { "gr", Mode::gainReduction, false, 0.0f, "" }, { "in", Mode::input, false, 0.0f, "" },
        { "out", Mode::output, false, 0.0f, "" },       { "off", Mode::off, false, 0.0f, "" },
        { "out+10", Mode::output, true, 6.0f, "10" },   { "out+2", Mode::output, true, 0.0f, "2" },
        { "out+", Mode::output, true, 0.0f, "" },       { "In", Mode::output, false, 0.0f, "" },
    };
    for (const auto& c : modes)
    {
        SCOPED_TRACE (c.text);
        const auto mode = hw::MeterMode::parse (c.text);
        EXPECT_EQ (mode.kind, c.kind);
        EXPECT_EQ (mode.raised, c.raised);
        EXPECT_EQ (mode.offsetDb, c.offsetDb);
        EXPECT_EQ (mode.raise, c.raise);
    }

    // A view-driven meter keeps its mode list, and pick chooses an entry by index.
    const auto picked = hw::MeterSource::parse ("view:paneMeter", { "in", "out+6" });
    ASSERT_TRUE (picked.view.has_value());
    EXPECT_EQ (*picked.view, hw::view::paneMeter);
    EXPECT_EQ (picked.pick (0).kind, Mode::input);
    EXPECT_TRUE (picked.pick (1).raised);
    // An index past either end of the list gives gain reduction. An empty source is unbound and
    // reads the output.
    EXPECT_EQ (picked.pick (2).kind, Mode::gainReduction) << "past the list: gain reduction";
    EXPECT_EQ (picked.pick (-1).kind, Mode::gainReduction);
    EXPECT_FALSE (hw::MeterSource::parse ("", {}).isBound);
    EXPECT_EQ (hw::MeterSource::parse ("", {}).mode.kind, Mode::output) << "an unbound meter reads the output";
}

TEST (FaceLayout, BadgeFlagsAreReadIntoValues)
{
    // Tagline "auto" gives whenTall and the string "true" gives on, while "yes" and false give
    // off. Unknown aligns such as "middle" give centredLeft. Valign, kind and "desc" are
    // case-sensitive, so "Top", "Wordmark" and "Desc" fall to their defaults. "inline" maps to
    // inlineName.
    const struct { const char* keys; Badge::Kind kind; int align; Badge::VAlign valign; Badge::Tagline tagline; bool textIsDesc; } cases[] = {
        { R"("kind": "nameplate", "tagline": "auto")", Badge::Kind::nameplate, juce::Justification::centredLeft,
          Badge::VAlign::centre, Badge::Tagline::whenTall, false },
        { R"("kind": "name", "tagline": "true", "align": "right", "valign": "top")", Badge::Kind::name,
          juce::Justification::centredRight, Badge::VAlign::top, Badge::Tagline::on, false },
        { R"("kind": "name", "tagline": "yes", "align": "middle", "valign": "bottom")", Badge::Kind::name,
          juce::Justification::centredLeft, Badge::VAlign::bottom, Badge::Tagline::off, false },
        { R"("kind": "inline", "tagline": false, "align": "center")", Badge::Kind::inlineName, juce::Justification::centred,
          Badge::VAlign::centre, Badge::Tagline::off, false },
        { R"("kind": "vtext", "text": "desc", "valign": "Top")", Badge::Kind::vtext, juce::Justification::centredLeft,
          Badge::VAlign::centre, Badge::Tagline::off, true },
        { R"("kind": "emblem")", Badge::Kind::emblem, juce::Justification::centredLeft, Badge::VAlign::centre, Badge::Tagline::off, false },
        { R"("kind": "desc")", Badge::Kind::desc, juce::Justification::centredLeft, Badge::VAlign::centre, Badge::Tagline::off, false },
        { R"("kind": "text", "text": "Desc")", Badge::Kind::text, juce::Justification::centredLeft, Badge::VAlign::centre,
          Badge::Tagline::off, false },
        { R"("kind": "Wordmark")", Badge::Kind::none, juce::Justification::centredLeft, Badge::VAlign::centre, Badge::Tagline::off, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys);
        // The fixture has no controls key, because only the badge read is under test.
        const auto layout = parse (juce::String (R"({ "format": "qm.hw.controls/1", "badges": [ { "rect": [ 0, 0, 10, 10 ], )")
                                   + c.keys + " } ] }");
        ASSERT_EQ (layout.badges.size(), 1u);
        const auto& badge = layout.badges[0];
        EXPECT_EQ (badge.kind, c.kind);
        EXPECT_EQ (badge.align, juce::Justification (c.align));
        EXPECT_EQ (badge.valign, c.valign);
        EXPECT_EQ (badge.tagline, c.tagline);
        EXPECT_EQ (badge.textIsDesc, c.textIsDesc);
    }
}

TEST (FaceLayout, HalfAPixelOutsideTheArtIsTolerated)
{
    // The art is 400 by 200, and a control may reach up to half a pixel past any edge. For
    // example, centre 10 with radius 10.4 reaches -0.4 and passes, while radius 10.6 reaches -0.6
    // and is reported. The bounds and frame cases test the right edge at 400.4 against 400.6.
    const struct { const char* control; bool outside; } cases[] = {
        { R"("centre": [ 10, 100 ], "radius": 10.4)", false },
        { R"("centre": [ 10, 100 ], "radius": 10.6)", true },
        { R"("centre": [ 200, 10 ], "radius": 10.4)", false },
        { R"("centre": [ 200, 10 ], "radius": 10.6)", true },
        { R"("centre": [ 390, 100 ], "radius": 10.4)", false },
        { R"("centre": [ 390, 100 ], "radius": 10.6)", true },
        { R"("centre": [ 200, 190 ], "radius": 10.4)", false },
        { R"("centre": [ 200, 190 ], "radius": 10.6)", true },
        { R"("centre": [ 200, 100 ], "bounds": [ 380.4, 0, 20, 20 ])", false },
        { R"("centre": [ 200, 100 ], "bounds": [ 380.6, 0, 20, 20 ])", true },
        { R"("centre": [ 200, 100 ], "radius": 5, "frames": { "image": "s.png", "count": 2, "frame_size": [ 10, 10 ], "draw_size": [ 20.6, 0 ], "position": [ 380, 0 ] })", true },
        { R"("centre": [ 200, 100 ], "radius": 5, "frames": { "image": "s.png", "count": 2, "frame_size": [ 10, 10 ], "draw_size": [ 20.4, 0 ], "position": [ 380, 0 ] })", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        const auto layout = parse (layoutWith (juce::String (R"({ "id": "s", "type": "switch", "param": "link", )") + c.control + " }"));
        // A control outside the art gets exactly one message, whichever edge it crosses.
        EXPECT_EQ (joined (layout.problems), c.outside ? "control \"s\": lies outside the art" : "");
    }
}

TEST (FaceLayout, KnobStripIsPlacedByItsCentreInFrame)
{
    // Frames 100 wide drawn 200 wide: the knob's centre, 40 px into a frame, lands 80 px into the drawing.
    const auto at = [] (float cx)
    {
        return parse (layoutWith ("{ \"id\": \"k\", \"type\": \"knob\", \"param\": \"gain\", \"strip_kind\": \"knob\", "
                                  "\"radius\": 5, \"centre\": [ " + juce::String (cx) + ", 80 ] }",
                                  R"("strips": { "knob": { "image": "k.png", "count": 64, "frame_size": [ 100, 100 ],
                                     "draw_size": [ 200, 100 ], "centre_in_frame": [ 40, 40 ] } },)"));
    };
    // On x, the centre at 80 minus the scaled centre-in-frame of 80 puts the drawing's left edge
    // at 0. At 79.6 the edge is at -0.4, inside the half-pixel allowance. At 79.4 it is at -0.6,
    // which is reported.
    EXPECT_EQ (at (80.0f).controls[0].extent(), juce::Rectangle<float> (0, 0, 200, 100));
    EXPECT_TRUE (at (79.6f).problems.isEmpty()) << joined (at (79.6f).problems);
    EXPECT_EQ (joined (at (79.4f).problems), "control \"k\": lies outside the art");
}

TEST (FaceLayout, DuplicateIdsAreBothBuiltAndTheSecondReported)
{
    // Five controls are given: three that share the id "k", one with an empty id and one with no
    // id.
    const auto layout = parse (layoutWith (R"(
        { "id": "k", "type": "knob", "param": "gain", "centre": [ 50, 50 ], "radius": 10 },
        { "id": "k", "type": "knob", "param": "gain", "centre": [ 100, 50 ], "radius": 10 },
        { "id": "k", "type": "knob", "param": "gain", "centre": [ 150, 50 ], "radius": 10 },
        { "id": "", "type": "knob", "param": "gain", "centre": [ 200, 50 ], "radius": 10 },
        { "type": "knob", "param": "gain", "centre": [ 250, 50 ], "radius": 10 })"));
    // Every control is still built. Each repeat after the first is reported, and both the empty
    // and the missing id read "a control has no id" rather than counting as duplicates.
    EXPECT_EQ (layout.controls.size(), 5u);
    EXPECT_EQ (joined (layout.problems),
               "control \"k\": id used twice | control \"k\": id used twice | a control has no id | a control has no id");
    // find returns the first control with that id, and a null pointer when no control has it.
    EXPECT_EQ (layout.find ("k")->cx, 50.0f);
    EXPECT_EQ (layout.find ("nothing"), nullptr);
}

TEST (FaceLayout, EachCheckHasItsMessage)
{
    // The helper wraps one control in a 400 by 200 older-dialect file whose art names no scale.
    const auto older = [] (const juce::String& control)
    {
        return R"({ "version": 1, "art": { "width": 400, "height": 200 }, "controls": [ )" + control + " ] }";
    };
    const struct { juce::String text; const char* problems; } cases[] = {
        { R"({ "version": 1, "art": { "width": 400, "height": 0 }, "controls": [] })", "art needs a width, a height and a scale" },
        { R"({ "version": 1, "art": { "width": 400, "height": 200, "scale": 0 }, "controls": [] })", "art needs a width, a height and a scale" },
        { older (R"({ "id": "k", "type": "knob", "param": "gain", "cx": 50, "cy": 50 })"), "control \"k\": needs r > 0" },
        { older (R"({ "id": "l", "type": "lamp", "cx": 50, "cy": 50 })"), "control \"l\": needs r > 0" },
        { older (R"({ "id": "m", "type": "vu", "source": "gr", "x": 10, "y": 10, "w": 50 })"), "control \"m\": needs w and h > 0" },
        { older (R"({ "id": "d", "type": "display", "x": 10, "y": 10, "h": 50 })"), "control \"d\": needs w and h > 0" },
        { older (R"({ "id": "k", "type": "knob", "cx": 50, "cy": 50, "r": 5 })"), "control \"k\": names no param" },
        { older (R"({ "id": "t", "type": "toggle", "param": "volume", "cx": 50, "cy": 50, "r": 5 })"),
          "control \"t\": param \"volume\" is not a parameter of this unit (bind it in FaceSpec::bindings)" },
        { older (R"({ "id": "s", "type": "lever", "param": "link", "cx": 50, "cy": 50, "r": 5, "positions": 1 })"),
          "control \"s\": a lever or selector needs two or more positions" },
        { older (R"({ "id": "m", "type": "vu", "x": 10, "y": 10, "w": 50, "h": 20 })"), "control \"m\": a meter needs a source (bind it)" },
        { layoutWith (R"({ "id": "m", "type": "meter", "bounds": [ 10, 10, 50, 20 ] })"), "control \"m\": a meter needs a source (bind it)" },
        { layoutWith (R"({ "id": "m", "type": "meter", "frames": { "image": "n.png", "count": 9, "frame_size": [ 50, 20 ] } })"),
          "control \"m\": a meter needs a source (bind it)" },
        { older (R"({ "id": "k", "type": "knob", "cx": 500, "cy": 50 })"),
          "control \"k\": needs r > 0 | control \"k\": lies outside the art | control \"k\": names no param" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (joined (parse (c.text).problems), c.problems);
    }
}

TEST (FaceLayout, JsonHelpersFallBackOnWrongShapes)
{
    // One object holds each wrong shape the helpers are tested against.
    const auto o = juce::JSON::parse (R"({ "n": 2, "s": "2", "big": 1e300, "p1": [ 1 ], "p2": [ 3, "x", 9 ],
        "r3": [ 1, 2, 3 ], "r4": [ 1, 2, 3, 4 ],
        "strip": { "image": "a.png", "count": 4, "frame_size": [ 10, 20 ], "draw_size": [ 0, 40 ], "horizontal": true } })");

    // num accepts only a JSON number that fits a float. A numeric string, 1e300, a missing key or
    // a non-object value each give the fallback.
    EXPECT_EQ (hw::json::num (o, "n", -1.0f), 2.0f);
    EXPECT_EQ (hw::json::num (o, "s", -1.0f), -1.0f);
    EXPECT_EQ (hw::json::num (o, "big", -1.0f), -1.0f);
    EXPECT_EQ (hw::json::num (o, "missing", -1.0f), -1.0f);
    EXPECT_EQ (hw::json::num (juce::var ("text"), "n", -1.0f), -1.0f);
    // pointOf needs two or more elements. A one-element array gives the zero point. A non-number
    // second element reads as 0, and any element past the second is ignored.
    EXPECT_EQ (hw::json::pointOf (o, "p1"), juce::Point<float>());
    EXPECT_EQ (hw::json::pointOf (o, "p2"), juce::Point<float> (3.0f, 0.0f));
    // rectOf gives an empty rectangle unless the array has four elements.
    EXPECT_TRUE (hw::json::rectOf (o, "r3").isEmpty());
    EXPECT_EQ (hw::json::rectOf (o, "r4"), juce::Rectangle<float> (1, 2, 3, 4));

    const auto strip = hw::json::stripOf (o["strip"]);
    EXPECT_TRUE (strip.isUsable());
    // A zero draw width is replaced by the frame width of 10, while the non-zero draw height of 40
    // is kept.
    EXPECT_EQ (strip.drawSize, juce::Point<float> (10.0f, 40.0f));
    EXPECT_TRUE (strip.horizontal);
    // A strip read from a number instead of an object is not usable.
    EXPECT_FALSE (hw::json::stripOf (o["n"]).isUsable());
}

TEST (FaceLayout, ProductLayoutParsesCleanly)
{
    // The product's unit carries its embedded layout and its bindings, which are parsed here as a
    // whole.
    const auto unit = hwcorvanecomp::makeUnit();
    ASSERT_TRUE (unit.face.layoutJson.isNotEmpty()) << "the product's controls.json is not embedded";

    juce::StringArray ids;
    for (const auto& p : unit.params)
        ids.add (p.id);
    // The bypass id is added to the unit's parameter ids, so bindings that name it resolve without
    // a problem.
    ids.add (hw::bypassId);
    const auto layout = hw::FaceLayout::parse (unit.face.layoutJson, ids, unit.face.bindings);

    EXPECT_TRUE (layout.problems.isEmpty()) << joined (layout.problems);
    EXPECT_EQ (layout.format, "qm.hw.controls/1");
    EXPECT_EQ (layout.width, 3200.0f);
    EXPECT_EQ (layout.height, 584.0f);
    EXPECT_EQ (layout.scale, 2.0f);
    // The count pins the product layout to exactly 59 controls, so adding or removing one fails
    // here.
    ASSERT_EQ (layout.controls.size(), 59u);

    for (const auto& c : layout.controls)
    {
        SCOPED_TRACE (c.id);
        EXPECT_FALSE (c.decorative);
        if (c.id.endsWith ("sc_extern"))
        {
            EXPECT_EQ (c.param, "sideChain");
        }
        if (c.kind == Kind::knob)
        {
            // Every product knob has an 11-point legend lying on one line, where the angle is -165
            // plus 30 times the value, and uses a 64-frame strip.
            EXPECT_EQ (c.legend.size(), 11u);
            for (const auto& [value, angle] : c.legend)
                EXPECT_NEAR (angle, -165.0f + 30.0f * value, 1.0e-3f);
            EXPECT_EQ (c.strip.count, 64);
        }
        if (c.kind == Kind::lamp)
        {
            // Each product lamp shows either a gain-reduction threshold or the grLimitOn
            // parameter, never power.
            EXPECT_TRUE (c.lamp.kind == Lamp::reductionOver || (c.lamp.kind == Lamp::parameterOn && c.lamp.paramId == "grLimitOn"));
        }
    }
    // The product switches "left" and "right" must both resolve to the "active" parameter.
    for (const auto* id : { "left", "right" })
    {
        const auto* inSwitch = layout.find (id);
        ASSERT_NE (inSwitch, nullptr) << id;
        EXPECT_EQ (inSwitch->param, "active") << id;
    }
}
