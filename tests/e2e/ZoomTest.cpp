// The window at every size a user can pick from the settings menu: the
// faceplate on screen shows the panel art at that scale, outside the live
// controls and the badges drawn over it, with nothing black or blank.

#include "StandaloneApp.h"

#include "HwCorvaneCompResources.h"

namespace e2e
{
namespace
{
// The art's rectangles that the editor draws over: every live control with room
// for its moving part, and the badges.
juce::RectangleList<float> liveArt()
{
    juce::RectangleList<float> live;
    const auto layout = juce::JSON::parse (hwcorvanecomp::resource ("controls.json"));
    const auto rect = [] (const juce::var& v)
    { return juce::Rectangle<float> (v[0], v[1], v[2], v[3]); };
    for (const auto& control : *layout["controls"].getArray())
    {
        const juce::Point<float> centre (control["centre"][0], control["centre"][1]);
        if (const auto& frames = control["frames"]; frames.isObject())
            live.add (juce::Rectangle<float> (frames["position"][0], frames["position"][1], frames["draw_size"][0],
                                              frames["draw_size"][1])
                          .expanded (4.0f));
        else
            live.add (juce::Rectangle<float> (200.0f, 200.0f).withCentre (centre));
    }
    for (const auto& badge : *layout["badges"].getArray())
        live.add (rect (badge["rect"]).expanded (4.0f));
    return live;
}

// The panel art drawn at the given size, as a reference.
juce::Image artAt (juce::Rectangle<int> size)
{
    juce::Image scaled (juce::Image::RGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (scaled);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (hwcorvanecomp::image ("art_bg.png"), size.toFloat());
    return scaled;
}

struct Comparison
{
    double meanApart = 0.0;  // mean of the largest channel difference, 0 to 255
    double farApart = 0.0;   // share of pixels more than 64 apart
    double dark = 0.0;       // share of pixels darker than 4 in every channel
};

// Compares the shot with the art outside the live parts, both at the same size.
Comparison compareWithArt (const juce::Image& shot, const juce::Image& art, float artToShot)
{
    const auto live = liveArt();
    Comparison c;
    int counted = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            if (live.containsPoint (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) / artToShot))
                continue;
            const auto a = shot.getPixelAt (x, y), b = art.getPixelAt (x, y);
            const auto apart = channelsApart (a, b);
            c.meanApart += apart;
            c.farApart += apart > 64 ? 1.0 : 0.0;
            c.dark += std::max ({ a.getRed(), a.getGreen(), a.getBlue() }) < 4 ? 1.0 : 0.0;
            ++counted;
        }
    c.meanApart /= std::max (counted, 1);
    c.farApart /= std::max (counted, 1);
    c.dark /= std::max (counted, 1);
    return c;
}
} // namespace

using WindowSizes = StandaloneApp;

TEST_F (WindowSizes, FaceplateMatchesTheArtAtEverySize)
{
    for (const int percent : { 75, 100, 150, 200 })
    {
        chooseWindowSize (percent);
        ASSERT_EQ (editorArea().getWidth(), 12 * percent) << "the window at " << percent << " %";
        const auto z = static_cast<float> (percent) / 100.0f;
        const auto face = faceplateArea();
        const auto shot = session().grab (face);
        const auto name = "window-" + juce::String (percent);
        keepPicture (session().grab (editorArea()), name);
        const auto c = compareWithArt (shot, artAt (shot.getBounds()), z * 1152.0f / 3200.0f);
        SCOPED_TRACE (name.toStdString());
        EXPECT_LT (c.meanApart, 8.0) << "the panel looks like its art";
        EXPECT_LT (c.farApart, 0.01) << "hardly a pixel is far from the art";
        EXPECT_LT (c.dark, 0.01) << "nothing black where the faceplate is";
        std::cout << name << ": mean " << c.meanApart << ", far " << c.farApart << ", dark " << c.dark << "\n";
    }
}

} // namespace e2e

namespace e2e
{

TEST_F (WindowSizes, DisplayAreaKeepsTheZoomAndTheCornerKeepsTheShape)
{
    chooseWindowSize (150);
    const auto open = editorArea();
    ASSERT_EQ (open.getHeight(), 981) << "the window with the display area open at 150 %";

    const auto resizedTo = [this] (juce::Rectangle<int> was)
    {
        EXPECT_TRUE (waitUntil ([&] { return editorArea().getHeight() != was.getHeight(); }, 5000));
        EXPECT_TRUE (waitForStill());
        return editorArea();
    };
    ASSERT_TRUE (click (keyCentre ("VIEW")));
    const auto closed = resizedTo (open);
    EXPECT_EQ (closed.getWidth(), 1800) << "closing the display area keeps the zoom";
    EXPECT_EQ (closed.getHeight(), 501);
    ASSERT_TRUE (click (keyCentre ("VIEW")));
    EXPECT_EQ (resizedTo (closed).withZeroOrigin(), open.withZeroOrigin()) << "opening it again restores the window";

    // The corner drawn in, as a user makes the window smaller.
    const auto corner = open.getBottomRight() - juce::Point<int> (3, 3);
    ASSERT_TRUE (drag (corner, corner - juce::Point<int> (400, 40)));
    const auto smaller = resizedTo (open);
    EXPECT_LT (smaller.getWidth(), open.getWidth());
    EXPECT_NEAR (smaller.getHeight(), smaller.getWidth() * 654.0 / 1200.0, 1.5) << "the window keeps its shape";
    EXPECT_GE (smaller.getWidth(), 900) << "and stays within its sizes";
}

} // namespace e2e
