#pragma once

// A program that shows the product's editor in a window of its own (the
// Standalone application, or a host with the plug-in), started on the tests'
// X server with a home folder of its own, its window found, its controls
// located and driven with real X input, and what it shows grabbed.

#include "XSession.h"

#include <gtest/gtest.h>

#include <map>

namespace e2e
{

/** The X server of this run, and the programs and bundles under test; set by the main before the tests run. */
XSession& session();
juce::File standalonePath();
juce::File qmhostPath();
juce::File vst3Path();
juce::File lv2Path();

/** Parameter values by id, in the parameters' own units (dial 0 to 11, switch 0 or 1). */
using Values = std::map<juce::String, float>;

/** A program showing the product's editor for one test, with a clean home folder. The programs differ
    only in how they are started and in the frame their window draws around the editor. */
class EditorWindow : public ::testing::Test
{
protected:
    /** The command that starts the program. */
    virtual juce::StringArray command() const = 0;

    /** What the program's window draws around the editor, in screen pixels. */
    virtual juce::BorderSize<int> frame() const = 0;

    void SetUp() override;
    void TearDown() override;

    /** Puts what the program should find into its fresh home folder before it first starts. */
    virtual void prepareHome() {}

    /** Starts the program and waits for its window to show the editor. */
    void launch();

    /** Closes the window as a window manager's close box does, and waits for the program to end. */
    void closeWindow();

    /** Every parameter's default, the host's bypass (off) included. */
    static Values defaults();

    /** The editor's area on the screen and its zoom. */
    juce::Rectangle<int> editorArea() const;
    double zoom() const;

    /** A point given in the editor's design points, on the screen. */
    juce::Point<int> screenPoint (juce::Point<float> design) const;

    /** The centre of the face control with this layout id, on the screen. */
    juce::Point<int> controlCentre (const juce::String& controlId) const;

    /** Where the faceplate is on the screen. */
    juce::Rectangle<int> faceplateArea() const;

    /** Picks a size in the settings menu's "Window size" with the keyboard and waits for the window to take it. */
    void chooseWindowSize (int percent);

    /** The centre of the menu bar key with this name, on the screen. */
    juce::Point<int> keyCentre (const juce::String& key) const;

    /** Drags as dragMouse does, then rests the pointer on the title bar, where no tooltip or hover shows. */
    bool drag (juce::Point<int> from, juce::Point<int> to, const juce::String& keysHeld = {}) const;

    /** Clicks as clickAt does, then rests the pointer on the title bar. */
    bool click (juce::Point<int> at, int button = 1, int times = 1) const;

    /** Rests the pointer on the window's title bar. */
    bool park() const;

    /** What the editor shows now. */
    juce::Image grabEditor() const;

    /** What the menu bar and the faceplate show now: the part that moves only when the user acts. */
    juce::Image grabTop() const;

    /** What the faceplate alone shows now. */
    juce::Image grabFace() const;

    /** Waits until the top's picture differs from the one given and then holds still; true when it did. */
    bool waitForChangeFrom (const juce::Image& before, int timeoutMs = 5000) const;

    /** Waits until the top's picture holds still for a moment. */
    bool waitForStill (int timeoutMs = 5000) const;

    juce::File home;
    std::unique_ptr<Program> app;
    WindowPlace window;
};

/** Writes an image for a person to look at into the tests' picture folder; its path. */
juce::File keepPicture (const juce::Image& image, const juce::String& name);

/** The largest difference of the two colours in one channel, 0 to 255. */
int channelsApart (juce::Colour a, juce::Colour b);

/** How many pixels of the two pictures differ clearly in some colour; every pixel when their sizes differ.
    Redrawing a part of the window can change the edges of what it draws by a shade, never by this much. */
int pixelsApart (const juce::Image& a, const juce::Image& b);

/** The most pixels a picture of the faceplate may differ by and still show the same settings. A detent of a knob
    changes several hundred. */
constexpr int samePanel = 60;

/** True when the two pictures are the same size and every pixel is the same. */
bool samePicture (const juce::Image& a, const juce::Image& b);

} // namespace e2e
