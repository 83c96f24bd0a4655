// Every control of the face layout hit at its centre, as a user tries each
// one: it moves its own parameter, everything bound to that parameter shows
// it, and nothing else on the panel changes.

#include "StandaloneApp.h"

#include "HwCorvaneCompResources.h"
#include "HwCorvaneCompUnit.h"

namespace e2e
{
namespace
{
constexpr float artToFace = 1152.0f / 3200.0f;

struct Control
{
    juce::String id, type;
    juce::String moves;           // the parameter a gesture on it moves, or empty
    juce::String shows;           // the parameter it shows, or empty
    juce::Rectangle<float> area;  // in art pixels, with room for what moves
};

// The controls as the layout places them, each with the parameter the product binds it to. Lamps move
// nothing; one shows a parameter ("param:" and its id), the others the gain reduction ("gr:" and a level).
std::vector<Control> controls()
{
    const auto unit = hwcorvanecomp::makeUnit();
    std::vector<Control> list;
    const auto layout = juce::JSON::parse (hwcorvanecomp::resource ("controls.json"));
    for (const auto& c : *layout["controls"].getArray())
    {
        Control control { c["id"].toString(), c["type"].toString(), {}, c["param"].toString(), {} };
        // The product binds layout elements by the name the layout gives the parameter, or by the control's id.
        if (const auto bound = unit.face.bindings.find (control.shows); bound != unit.face.bindings.end())
            control.shows = bound->second.param;
        else if (const auto boundById = unit.face.bindings.find (control.id); boundById != unit.face.bindings.end())
            control.shows = boundById->second.param;
        control.shows = control.shows.startsWith ("param:") ? control.shows.fromFirstOccurrenceOf ("param:", false, false)
                        : control.shows.containsChar (':') ? juce::String()
                                                           : control.shows;
        control.moves = control.type == "lamp" ? juce::String() : control.shows;
        const juce::Point<float> centre (c["centre"][0], c["centre"][1]);
        const auto& frames = c["frames"];
        control.area = frames.isObject() ? juce::Rectangle<float> (frames["position"][0], frames["position"][1],
                                                                   frames["draw_size"][0], frames["draw_size"][1])
                                         : juce::Rectangle<float> (200.0f, 200.0f).withCentre (centre);
        list.push_back (control);
    }
    return list;
}

// Pixels of the two faceplate pictures that differ clearly outside the area.
int changedOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<float>& allowed)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (allowed.containsPoint ({ (float) x + 0.5f, (float) y + 0.5f }))
                continue;
            count += channelsApart (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 40 ? 1 : 0;
        }
    return count;
}
} // namespace

using FaceControls = StandaloneApp;

TEST_F (FaceControls, EachChangesItsOwnParameterAndNothingElse)
{
    const auto all = controls();
    auto expected = defaults();
    constexpr int dragUp = 16;
    for (const auto& control : all)
    {
        SCOPED_TRACE (control.id.toStdString());
        const auto before = grabFace();
        const auto centre = controlCentre (control.id);
        const auto isKnob = control.type == "knob";
        ASSERT_TRUE (isKnob ? drag (centre, centre - juce::Point<int> (0, dragUp)) : click (centre));

        const auto live = expected.count (control.moves) > 0;
        if (! live)
        {
            ASSERT_TRUE (waitForStill());
            EXPECT_LE (pixelsApart (grabFace(), before), samePanel) << "an inert control changed the panel";
            continue;
        }
        ASSERT_TRUE (waitUntil ([&] { return pixelsApart (grabFace(), before) > samePanel; }, 5000))
            << "the panel did not show the change";
        ASSERT_TRUE (waitForStill());

        juce::RectangleList<float> allowed;
        for (const auto& other : all)
            if (other.shows == control.moves)
                allowed.add ((other.area.expanded (6.0f)) * artToFace);
        const auto after = grabFace();
        EXPECT_LE (changedOutside (before, after, allowed), samePanel)
            << "something else on the panel changed; see " << keepPicture (before, control.id + "-before").getFullPathName()
            << " and " << keepPicture (after, control.id + "-after").getFullPathName();

        expected[control.moves] = isKnob ? expected[control.moves] + dragUp * 11.0f / 180.0f
                                         : 1.0f - expected[control.moves];
    }

    closeWindow();
    const auto saved = savedValues();
    ASSERT_FALSE (saved.empty()) << "the application saved no settings";
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (saved.at (id), value, 0.03f) << id;
}

} // namespace e2e
