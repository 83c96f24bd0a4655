/*
 * Drives the program's editor window on the shared X session. SetUp gives each test a fresh HOME
 * folder, and launch starts the program with that HOME and DISPLAY, moves its window to the
 * screen's corner and waits for the top of the editor to settle. Positions are given in the
 * editor's 1200-point design space, or in faceplate art pixels scaled by artToDesign. screenPoint
 * turns them into screen pixels from editorArea's current width, so every helper follows the
 * chosen window size. grabTop, samePicture and waitForStill watch only the menu bar and faceplate,
 * and each gesture ends with park moving the pointer away.
 */
#include "EditorWindow.h"

#include "HwCorvaneCompResources.h"
#include "HwCorvaneCompUnit.h"

#include <signal.h>

#include <X11/Xlib.h>

namespace e2e
{

namespace
{
// The editor's design width, and where the faceplate sits in it (art pixels to design points).
constexpr double designWidth = 1200.0;
const juce::Point<float> faceOrigin { 24.0f, 70.0f };
// The faceplate art is 3200 pixels wide and is drawn 1152 design points wide, so one art pixel is
// 0.36 points.
constexpr float artToDesign = 1152.0f / 3200.0f;

// The menu bar and the faceplate: what moves only when the user does something.
constexpr double topHeight = 70.0 + 584.0 * artToDesign;

// The menu bar: its height, side margin, and the right-hand keys as (name, width) from the right edge leftwards,
// with the gap after each.
constexpr float menuBarHeight = 52.0f;
// keyCentre walks these from the right edge. HELP's centre is at 1176 − 15 = 1161, which leaves
// right at 1176 − 34 = 1142, so SETTINGS's centre is at 1142 − 15 = 1127. All keys sit at y = 26.
constexpr float sideMargin = 24.0f;
struct KeySlot
{
    const char* name;
    float width, gapAfter;
};
constexpr KeySlot rightKeys[] = { { "HELP", 30, 4 },  { "SETTINGS", 30, 20 }, { "MIDI", 64, 10 }, { "VIEW", 36, 20 },
                                  { "REDO", 34, 4 },  { "UNDO", 34, 20 },     { "COPY", 46, 4 },  { "B", 34, 4 },
                                  { "A", 34, 0 } };
} // namespace

void EditorWindow::SetUp()
{
    // The folder is named after the running test. Parameterised test names contain '/', which
    // would otherwise make a nested path.
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("qm-e2e-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name())
                                                .replaceCharacter ('/', '-'));
    // TearDown keeps the folder after a failure, so a rerun must first clear what the earlier run
    // left there.
    home.deleteRecursively();
    home.createDirectory();
    // Runs before launch, so whatever it puts in home is present when the program starts.
    prepareHome();
    launch();
}

void EditorWindow::TearDown()
{
    // The program is dropped before its folder is deleted.
    app.reset();
    // After a failure the folder and its app.log stay on disk to be read.
    if (! HasFailure())
        home.deleteRecursively();
}

void EditorWindow::launch()
{
    juce::StringPairArray environment;
    environment.set ("HOME", home.getFullPathName());
    environment.set ("DISPLAY", session().displayName());
    app = std::make_unique<Program> (command(), environment, home.getChildFile ("app.log"));
    // A failed ASSERT here returns from launch only. launch is the last step of SetUp, so nothing
    // else runs after it.
    ASSERT_GT (app->id(), 0) << "the program did not start";
    window = session().windowOf (app->id());
    ASSERT_NE (window.id, 0u) << "the program showed no window";
    // The top-left corner leaves room for the window at twice its size.
    // The program may still be placing its window when it first shows, so the move is repeated until it holds.
    ASSERT_TRUE (waitUntil ([this]
                            {
                                // Each try first checks whether the window is already at the
                                // origin, and only then sends another move and waits 100 ms before
                                // checking again.
                                if (session().placeOf (window.id).bounds.getPosition().isOrigin())
                                    return true;
                                xdo ("windowmove " + juce::String (window.id) + " 0 0");
                                juce::Thread::sleep (100);
                                return session().placeOf (window.id).bounds.getPosition().isOrigin();
                            },
                            10000))
        << "the window did not move to the screen's corner";
    // Pixel (20, 20) of the top area must be brighter than black, and the top must then pass
    // waitForStill within 2 s, all inside 10 s.
    ASSERT_TRUE (waitUntil ([this] { return grabTop().getPixelAt (20, 20).getBrightness() > 0.0f && waitForStill (2000); },
                            10000))
        << "the window never settled; see " << keepPicture (grabEditor(), "never-settled").getFullPathName();
}

void EditorWindow::closeWindow()
{
    // What a window manager sends when the user clicks the close box; it travels
    // behind every input event sent before it.
    auto* display = XOpenDisplay (session().displayName().toRawUTF8());
    // The event is sent on a connection of its own, which is flushed with XSync before it is
    // closed.
    ASSERT_NE (display, nullptr);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window.id, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
    // The program must exit with status 0 within 15 s.
    EXPECT_EQ (app->waitForExit (15000), 0) << "the program did not end after its window was closed";
}

Values EditorWindow::defaults()
{
    Values values;
    for (const auto& p : hwcorvanecomp::makeUnit().params)
        values.emplace (p.id, p.defaultValue);
    // emplace does not overwrite, so if the unit already lists "bypass", its own default stands.
    values.emplace ("bypass", 0.0f);
    return values;
}

juce::Rectangle<int> EditorWindow::editorArea() const
{
    // The window's outer bounds minus its frame: the editor's own pixels on screen.
    return frame().subtractedFrom (session().placeOf (window.id).bounds);
}

double EditorWindow::zoom() const
{
    // For example, a window at 150 % has an editor 1800 pixels wide, which gives a zoom of 1.5.
    return editorArea().getWidth() / designWidth;
}

juce::Point<int> EditorWindow::screenPoint (juce::Point<float> design) const
{
    const auto area = editorArea();
    const auto z = static_cast<float> (zoom());
    // Each coordinate is rounded separately to the nearest screen pixel.
    return { area.getX() + juce::roundToInt (design.x * z), area.getY() + juce::roundToInt (design.y * z) };
}

juce::Point<int> EditorWindow::controlCentre (const juce::String& controlId) const
{
    const auto layout = juce::JSON::parse (hwcorvanecomp::resource ("controls.json"));
    for (const auto& control : *layout["controls"].getArray())
        if (control["id"].toString() == controlId)
        {
            const juce::Point<float> art { static_cast<float> (control["centre"][0]), static_cast<float> (control["centre"][1]) };
            // For example, art centre (1600, 292) becomes design point (24 + 576, 70 + 105.12) =
            // (600, 175.12).
            return screenPoint (faceOrigin + art * artToDesign);
        }
    ADD_FAILURE() << "no control " << controlId;
    return {};
}

juce::Rectangle<int> EditorWindow::faceplateArea() const
{
    const auto topLeft = screenPoint (faceOrigin);
    const auto z = zoom();
    // 1152 × z wide and 210.24 × z tall, starting at the faceplate's origin.
    return { topLeft.x, topLeft.y, juce::roundToInt (1152.0 * z), juce::roundToInt (584.0 * artToDesign * z) };
}

void EditorWindow::chooseWindowSize (int percent)
{
    const int sizes[] = { 75, 100, 125, 150, 200 };
    // A percent not in the list makes std::find return the end, giving index 5, which the ASSERT
    // below refuses.
    const auto index = static_cast<int> (std::find (std::begin (sizes), std::end (sizes), percent) - std::begin (sizes));
    ASSERT_LT (index, 5) << percent << " % is not offered";
    ASSERT_TRUE (clickAt (keyCentre ("SETTINGS")));
    // The opened menu shows up as a second window of the program's process.
    ASSERT_TRUE (waitUntil ([this] { return session().windowsOf (app->id()) > 1; }, 5000)) << "no settings menu opened";
    juce::String keys ("key --delay 60 Down Right");
    // For 125 % (index 2) the keys sent are "Down Right Down Down Return".
    for (int i = 0; i < index; ++i)
        keys << " Down";
    ASSERT_TRUE (xdo (keys + " Return"));
    ASSERT_TRUE (park());
    // The design width of 1200 × percent / 100; for example, 150 gives 1800.
    const auto width = 12 * percent;
    ASSERT_TRUE (waitUntil ([&] { return editorArea().getWidth() == width; }, 5000))
        << "the window did not take " << percent << " %";
    ASSERT_TRUE (waitForStill());
}

juce::Point<int> EditorWindow::keyCentre (const juce::String& key) const
{
    auto right = static_cast<float> (designWidth) - sideMargin;
    for (const auto& slot : rightKeys)
    {
        if (key == slot.name)
            return screenPoint ({ right - slot.width / 2.0f, menuBarHeight / 2.0f });
        right -= slot.width + slot.gapAfter;
    }
    ADD_FAILURE() << "no key " << key;
    return {};
}

bool EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, const juce::String& keysHeld) const
{
    // After the gesture the pointer is moved off, so it no longer rests on the control when the
    // panel is next grabbed.
    return dragMouse (from, to, keysHeld) && park();
}

bool EditorWindow::click (juce::Point<int> at, int button, int times) const
{
    return clickAt (at, button, times) && park();
}

bool EditorWindow::park() const
{
    // A fixed point 300 pixels right of and 12 pixels below the window's outer top-left corner.
    const auto bar = session().placeOf (window.id).bounds.getPosition() + juce::Point<int> (300, 12);
    return xdo ("mousemove " + juce::String (bar.x) + " " + juce::String (bar.y));
}

juce::Image EditorWindow::grabEditor() const
{
    return session().grab (editorArea());
}

juce::Image EditorWindow::grabFace() const
{
    return session().grab (faceplateArea());
}

juce::Image EditorWindow::grabTop() const
{
    const auto area = editorArea();
    // Only the top 280.24 × zoom pixels are grabbed, the part that changes only when the user
    // acts.
    return session().grab (area.withHeight (juce::roundToInt (topHeight * zoom())));
}

bool EditorWindow::waitForStill (int timeoutMs) const
{
    auto last = grabTop();
    int stillFor = 0;
    return waitUntil ([&]
                      {
                          const auto now = grabTop();
                          // The count resets on any change, so five grabs in a row must match the
                          // one before each.
                          stillFor = samePicture (now, last) ? stillFor + 1 : 0;
                          last = now;
                          return stillFor >= 5;
                      },
                      timeoutMs);
}

bool EditorWindow::waitForChangeFrom (const juce::Image& before, int timeoutMs) const
{
    // Each of the two waits has the full timeout, so this can take up to twice timeoutMs.
    return waitUntil ([&] { return ! samePicture (grabTop(), before); }, timeoutMs) && waitForStill (timeoutMs);
}

juce::File keepPicture (const juce::Image& image, const juce::String& name)
{
    // Pictures go to a folder outside home, so they outlive TearDown's deletion of home.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qm-e2e-pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // JUCE's FileOutputStream writes at the end of an existing file, so an older picture of the
    // same name is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

int channelsApart (juce::Colour a, juce::Colour b)
{
    // The largest difference of red, green or blue, from 0 to 255; alpha is ignored.
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

int pixelsApart (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + b.getWidth() * b.getHeight();
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Only a channel more than 40 apart counts the pixel as changed.
            count += channelsApart (pa.getPixelColour (x, y), pb.getPixelColour (x, y)) > 40 ? 1 : 0;
        }
    return count;
}

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), static_cast<size_t> (a.getWidth() * pa.pixelStride)) != 0)
            return false;
    return true;
}

} // namespace e2e
