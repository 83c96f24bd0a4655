// The plug-in window opened on the desktop and driven like a user would:
// mouse and keys through the window, menus through their own windows, the
// real processor behind it.

#include "support/Children.h"
#include "support/EditorWindow.h"
#include "support/FakeXdgOpen.h"

#include "HwPresetFile.h"
#include "HwTransferDisplay.h"
#include "UpdateCheckerOverlay.h"

namespace
{
using namespace quillmoor;
using namespace editorwindow;

class EditorTest : public EditorWindow
{
protected:
    /** Reopens the window on a processor whose unit has these factory presets. */
    void reopenWithPresets (const juce::StringArray& names)
    {
        close();
        auto unit = hwcorvanecomp::makeUnit();
        unit.presets.clear();
        for (const auto& name : names)
            unit.presets.push_back ({ name, { { "threshold", static_cast<float> (unit.presets.size()) } } });
        processor = std::make_unique<hw::Processor> (hw::withEditor (std::move (unit)));
        open();
    }

    /** Drags a knob up by a distance in window pixels. */
    void turn (const juce::String& id, float up)
    {
        const auto c = centreOf (control (id));
        drag (c, c.translated (0.0f, -up));
    }

    float zoom() const { return static_cast<float> (editor->getWidth()) / static_cast<float> (editor->getBaseWidth()); }

    juce::Point<float> cornerPoint() const
    {
        return { static_cast<float> (editor->getWidth()) - 4.0f, static_cast<float> (editor->getHeight()) - 4.0f };
    }

    /** Reopens the window with an update check that finds nobody to answer it. */
    void reopenWithUnansweredUpdates()
    {
        close();
        update::CheckerSettings settings;
        settings.manifestAddress = "http://127.0.0.1:9/updates/manifest.json";   // nothing listens there
        settings.allowLoopbackHttp = true;
        settings.platform = "linux-x86_64";
        open (std::make_unique<hw::Editor> (*processor, settings));
    }

    /** Clicks the main menu's item. */
    void pickMainItem (const juce::String& item)
    {
        const auto menu = editor->buildMainMenu (true);
        clickKey (hw::MenuKey::menu);
        pickInMenu (menu, { item });
    }

    void sendController (int controller, int value)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor->processBlock (buffer, midi);
        pump (60);
    }
};

TEST_F (EditorTest, OpensAtItsBaseSizeAndZoomsByTheCornerWithinLimitsAtAFixedAspect)
{
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), editor->getBaseHeight());
    EXPECT_EQ (editor->baseHeightFor (false), 334);
    const auto aspect = 1200.0 / editor->getBaseHeight();

    struct Case { float dx; float expectedZoom; };
    for (const auto& c : { Case { 5000.0f, 2.0f }, Case { -5000.0f, 0.75f }, Case { 300.0f, 1.25f } })
    {
        editor->setSize (1200, editor->getBaseHeight());
        const auto from = cornerPoint();
        drag (from, from.translated (c.dx, c.dx / static_cast<float> (aspect)));
        SCOPED_TRACE (c.dx);
        EXPECT_NEAR (zoom(), c.expectedZoom, 0.005f);
        EXPECT_NEAR (static_cast<double> (editor->getWidth()) / editor->getHeight(), aspect, 0.01);
        EXPECT_NEAR (editor->getContent().getTransform().mat00, zoom(), 1.0e-4f);
        EXPECT_NEAR (editor->getLook().scale, zoom(), 1.0e-4f);
    }
}

TEST_F (EditorTest, DisplaySwitchKeepsTheZoomAndChangesTheHeightByTheDisplaysShare)
{
    const auto settings = editor->buildSettingsMenu();
    clickKey (hw::MenuKey::settings);
    pickInMenu (settings, { "Window size", "150 %" });
    ASSERT_EQ (editor->getWidth(), 1800);
    const auto openHeight = editor->getHeight();

    clickKey (hw::MenuKey::view);
    EXPECT_FALSE (editor->isDisplayOpen());
    EXPECT_EQ (editor->getWidth(), 1800);
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (1.5f * 334.0f));
    EXPECT_FALSE (editor->getDisplayUnit().isVisible());

    clickKey (hw::MenuKey::view);
    EXPECT_EQ (editor->getWidth(), 1800);
    EXPECT_EQ (editor->getHeight(), openHeight);
    EXPECT_TRUE (editor->getDisplayUnit().isVisible());
}

/** A host window that keeps its size: whatever size the editor asks for,
    a moment later the host gives it the size of its window again. */
class RefusingHost : public juce::Component,
                     private juce::ComponentListener,
                     private juce::AsyncUpdater
{
public:
    RefusingHost (juce::Component& embedded, int width, int height) : editor (embedded)
    {
        setSize (width, height);
        addAndMakeVisible (editor);
        editor.setBounds (getLocalBounds());
        editor.addComponentListener (this);
        addToDesktop (0);
        setVisible (true);
    }

    ~RefusingHost() override
    {
        cancelPendingUpdate();
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && editor.getBounds() != getLocalBounds())
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override { editor.setBounds (getLocalBounds()); }

    juce::Component& editor;
};

// Whatever size a host grants, the content shows whole, centred in the window
// the editor has, at the largest zoom that fits; the settings menu ticks the
// size shown (none when it is none of its sizes).
TEST_F (EditorTest, AHostThatRefusesResizesGetsTheWholeEditorAtTheZoomThatFits)
{
    const int openHeight = editor->getBaseHeight();
    editor->setDisplayOpen (false);
    const int closedHeight = editor->getBaseHeight();
    editor->setDisplayOpen (true);
    editor->removeFromDesktop();

    struct Case { int width, height; };
    const Case windows[] = { { 2400, 2 * openHeight }, { 2400, 2 * closedHeight }, { 1200, 2 * openHeight }, { 900, 300 } };
    for (const auto& window : windows)
    {
        SCOPED_TRACE (juce::String (window.width) + " x " + juce::String (window.height));
        RefusingHost host (*editor, window.width, window.height);
        for (const int asked : { 200, 100, 75, 150 })
            for (const bool open : { false, true })
            {
                SCOPED_TRACE (juce::String (asked) + " %, display " + (open ? "open" : "closed"));
                editor->chooseSettingsItem (100 + asked);
                editor->setDisplayOpen (open);
                pump (40);
                ASSERT_EQ (editor->getBounds(), host.getLocalBounds()) << "the host kept its size";

                const auto shown = editor->getContent().getBounds().toFloat().transformedBy (editor->getContent().getTransform());
                const auto zoom = std::min (window.width / 1200.0f, window.height / static_cast<float> (editor->getBaseHeight()));
                EXPECT_NEAR (shown.getWidth(), 1200.0f * zoom, 0.5f);
                EXPECT_TRUE (editor->getLocalBounds().toFloat().expanded (0.5f).contains (shown)) << shown.toString();
                EXPECT_NEAR (shown.getCentreX(), window.width / 2.0f, 1.0f);
                EXPECT_NEAR (shown.getCentreY(), window.height / 2.0f, 1.0f);

                juce::StringArray ticked, expected;
                const auto settings = editor->buildSettingsMenu();
                for (juce::PopupMenu::MenuItemIterator it (settings, true); it.next();)
                    if (it.getItem().isTicked && it.getItem().text.endsWith (" %"))
                        ticked.add (it.getItem().text);
                for (const int percent : { 75, 100, 125, 150, 200 })
                    if (std::abs (zoom - static_cast<float> (percent) / 100.0f) < 0.01f)
                        expected.add (juce::String (percent) + " %");
                EXPECT_EQ (ticked, expected);
            }
    }
}

TEST_F (EditorTest, UndoAndRedoKeysStepThroughAKnobTurn)
{
    const auto before = value ("threshold");
    turn ("l_threshold", 120.0f);
    const auto after = value ("threshold");
    ASSERT_GT (after, before);

    const auto ctrl = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_FLOAT_EQ (value ("threshold"), before);
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FLOAT_EQ (value ("threshold"), after);
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_TRUE (press (juce::KeyPress ('y', ctrl, 0)));
    EXPECT_FLOAT_EQ (value ("threshold"), after);

    // Shortcuts that are not the editor's stay with the host.
    EXPECT_FALSE (press (juce::KeyPress ('y', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (press (juce::KeyPress ('z', ctrl | juce::ModifierKeys::altModifier, 0)));
    EXPECT_FLOAT_EQ (value ("threshold"), after);
}

TEST_F (EditorTest, KeysTheEditorDoesNotUseGoBackToTheHostAlsoAfterAKnobWasClicked)
{
    const juce::KeyPress unused[] = { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('a'),
                                      juce::KeyPress (juce::KeyPress::escapeKey) };
    for (const auto& key : unused)
        EXPECT_FALSE (press (key)) << key.getTextDescription();

    for (const auto* id : { "l_threshold", "link", "l_eq_on" })
    {
        click (centreOf (control (id)));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == nullptr || focused == editor.get()) << id << " kept the keyboard";
        for (const auto& key : unused)
            EXPECT_FALSE (press (key)) << key.getTextDescription() << " after " << id;
    }
}

TEST_F (EditorTest, EscapeEndsLearnModeAndIsPassedOnOnceLearnIsIdle)
{
    const auto midi = editor->buildMidiMenu();
    clickKey (hw::MenuKey::midi);
    pickInMenu (midi, { "MIDI Learn" });
    ASSERT_TRUE (processor->midiLearn().isLearnMode());
    EXPECT_EQ (editor->learnBanner(), "MIDI Learn: click a control, then move a controller");

    click (centreOf (control ("l_ratio")));
    EXPECT_EQ (editor->armedParam(), "ratio");
    EXPECT_EQ (editor->learnBanner(), "Move a MIDI controller for RATIO");

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (processor->midiLearn().isLearnMode());
    EXPECT_EQ (processor->midiLearn().getState(), hw::MidiLearn::idle);
    EXPECT_EQ (editor->learnBanner(), "");
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// A menu that closes hands the keyboard to whatever had it before, often
// another window: with the pointer over the editor, Escape still ends learning.
TEST_F (EditorTest, EscapeEndsLearnModeWhileThePointerIsOverTheWindowWhereverTheKeyboardWas)
{
    juce::Component elsewhere;
    elsewhere.setWantsKeyboardFocus (true);
    elsewhere.setBounds (1300, 0, 100, 100);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);

    const auto midi = editor->buildMidiMenu();
    clickKey (hw::MenuKey::midi);
    pickInMenu (midi, { "MIDI Learn" });
    ASSERT_TRUE (processor->midiLearn().isLearnMode());
    elsewhere.grabKeyboardFocus();
    ASSERT_FALSE (editor->hasKeyboardFocus (true));

    mouseTo (centreOf (control ("l_ratio")));
    pump (100);
    EXPECT_TRUE (editor->hasKeyboardFocus (true));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (processor->midiLearn().isLearnMode());

    // Nothing waits for Escape now: the pointer takes no keyboard from anyone.
    elsewhere.grabKeyboardFocus();
    mouseTo (centreOf (control ("l_attack")));
    pump (100);
    EXPECT_FALSE (editor->hasKeyboardFocus (true));
}

// The tooltip follows the pointer from the first move, whether or not the
// editor's window was ever clicked or made the active one.
TEST_F (EditorTest, TooltipsShowWithoutAClickFirst)
{
    mouseTo (centreOf (control ("l_release")));
    auto& tips = editor->getTooltipWindow();
    ASSERT_TRUE (pumpUntil ([&tips] { return tips.isVisible(); }));
    EXPECT_TRUE (tips.getTipFor (control ("l_release")).startsWith ("Release"));
}

TEST_F (EditorTest, RightClickOnAKnobOpensItsLearnMenuAndAControllerIsMappedToIt)
{
    const auto knob = centreOf (control ("l_attack"));
    const auto menu = editor->learnMenuFor (control ("l_attack").controlSpec());
    click (knob, true);
    ASSERT_NE (openMenu(), nullptr);
    pickInMenu (menu, { "MIDI Learn" });
    ASSERT_EQ (editor->armedParam(), "attack");

    sendController (21, 100);
    int controller = 0, channel = 0;
    ASSERT_TRUE (pumpUntil ([&] { return processor->midiLearn().getMappingFor ("attack", controller, channel); }));
    EXPECT_EQ (controller, 21);
    EXPECT_EQ (channel, 1);
    EXPECT_TRUE (editor->learnBanner().contains ("CC 21 (channel 1)"));

    sendController (21, 0);
    EXPECT_TRUE (pumpUntil ([this] { return value ("attack") < 0.05f; })) << value ("attack");

    // The mapping is offered for forgetting in the same menu.
    const auto again = editor->learnMenuFor (control ("l_attack").controlSpec());
    EXPECT_TRUE (selectableItems (again).contains ("Forget CC 21 (channel 1)"));
    click (knob, true);
    pickInMenu (again, { "Forget CC 21 (channel 1)" });
    EXPECT_FALSE (processor->midiLearn().getMappingFor ("attack", controller, channel));
}

TEST_F (EditorTest, InformationBarShowsTheHelpOfTheControlUnderThePointer)
{
    mouseTo (centreOf (control ("l_release")));
    pump (120);
    const auto expected = editor->tooltipFor (control ("l_release").controlSpec());
    ASSERT_TRUE (expected.contains ("\n"));
    EXPECT_EQ (editor->infoText(), expected.replace ("\n", "   "));
    EXPECT_TRUE (editor->infoText().startsWith ("Release: "));

    auto& bar = editor->getMenuBar();
    mouseTo (at (bar, bar.keyArea (hw::MenuKey::undo).getCentre()));
    pump (120);
    EXPECT_EQ (editor->infoText(), "Undo (Ctrl+Z)");

    mouseTo (at (bar, { 2.0f, 2.0f }));
    pump (120);
    EXPECT_EQ (editor->infoText(), "");

    // A side chain switched on with no key connected says why nothing is compressed, until a control is pointed at.
    processor->parameterTree().getParameter ("sideChain")->setValueNotifyingHost (1.0f);
    pump (120);
    EXPECT_EQ (editor->infoText(), processor->sideChainNotice());
    EXPECT_TRUE (editor->infoText().contains ("no side-chain input is connected"));
    mouseTo (centreOf (control ("l_release")));
    pump (120);
    EXPECT_TRUE (editor->infoText().startsWith ("Release: "));
}

// In a host whose key ports are always there (every LV2 host, the Standalone)
// the window says so when the key stays silent while the main input plays.
TEST_F (EditorTest, ASilentKeyIsToldInTheInformationBarAndTheDisplayHeader)
{
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (48000.0, 512);
    processor->parameterTree().getParameter ("sideChain")->setValueNotifyingHost (1.0f);
    mouseTo (at (editor->getMenuBar(), { 2.0f, 2.0f }));

    juce::AudioBuffer<float> block (4, 512);
    juce::MidiBuffer midi;
    for (int played = 0; played < 60000; played += 512)
    {
        block.clear();
        for (int i = 0; i < 512; ++i)
            block.setSample (0, i, 0.3f * std::sin (0.06f * static_cast<float> (played + i)));
        processor->processBlock (block, midi);
    }
    pump (150);
    const auto notice = processor->sideChainNotice();
    EXPECT_TRUE (notice.contains ("side-chain input is silent")) << notice;
    EXPECT_EQ (editor->infoText(), notice);
    EXPECT_EQ (editor->getDisplayUnit().getNotice(), notice);
}

// The transfer display's caption names the ratio the curve measured: a positive ratio, or "∞:1" for a
// top that is flat within the measurement, for a compressing setting; nothing, or "∞:1", for a top that
// falls (a negative setting) or lies on the floor. Never a negative number.
TEST_F (EditorTest, TransferCaptionSaysWhatTheCurveMeasuredAtEachRatioSetting)
{
    auto& unit = editor->getDisplayUnit();
    auto* transfer = unit.findDisplay<hw::TransferDisplay>();
    ASSERT_NE (transfer, nullptr);
    const auto infinite = juce::String::fromUTF8 ("\xe2\x88\x9e:1");
    const auto set = [this] (const char* id, float dial)
    {
        auto* p = processor->parameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (dial));
    };
    for (const float threshold : { 0.0f, 8.0f })
        for (const float ratioDial : { 0.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 9.0f, 11.0f })
        {
            set ("threshold", threshold);
            set ("ratio", ratioDial);
            ASSERT_TRUE (unit.waitForMeasurements (10000));
            pump (60);
            const auto setting = processor->parameterTree().getParameter ("ratio")->getCurrentValueAsText();
            const auto caption = transfer->caption();
            SCOPED_TRACE ("threshold dial " + juce::String (threshold) + ", ratio " + setting + ": \"" + caption + "\"");

            EXPECT_FALSE (caption.containsAnyOf (juce::String::fromUTF8 ("-\xe2\x88\x92")));
            // This unit's top end at 10:1 falls by a tenth of a decibel; at -4:1 over 16 dB of threshold it is crushed to the floor.
            if (setting == "10.0:1")
            {
                EXPECT_EQ (caption, "MEASURED " + infinite);
            }
            if (setting == "-4.0:1" && threshold > 0.0f)
            {
                EXPECT_EQ (caption, "");
            }
            if (caption.isEmpty() || caption == "MEASURED " + infinite)
                continue;
            ASSERT_TRUE (caption.startsWith ("MEASURED ") && caption.endsWith (":1"));
            const auto number = caption.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (":", false, false);
            const auto measured = number.getFloatValue();
            EXPECT_GT (setting.getFloatValue(), 0.0f) << "a falling top shows no ratio";
            EXPECT_GE (measured, 1.1f);
            EXPECT_EQ (number, measured < 10.0f ? juce::String (measured, 1) : juce::String (juce::roundToInt (measured)));
            EXPECT_GE (measured, 0.9f * setting.getFloatValue()) << "the unit's top end is as steep as its dial, or steeper";
        }
}

TEST_F (EditorTest, PreviousAndNextKeysStepThePresetsInTheirOrder)
{
    reopenWithPresets ({ "Init", "Drums / Punch", "Vocal", "Drums / Glue", "Bass" });
    const auto& order = processor->programOrder();
    ASSERT_EQ (order, (std::vector<int> { 0, 2, 4, 1, 3 }));
    for (size_t i = 1; i <= order.size(); ++i)
    {
        clickKey (hw::MenuKey::next);
        EXPECT_EQ (processor->getCurrentProgram(), order[i % order.size()]);
    }
    clickKey (hw::MenuKey::previous);
    EXPECT_EQ (processor->getCurrentProgram(), order.back());

    // The preset box's menu lists a grouped preset under its group, by its title.
    const auto presets = editor->buildMainMenu (false);
    clickKey (hw::MenuKey::preset);
    pickInMenu (presets, { "Drums", "Glue" });
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (processor->presetDisplayName(), "Glue");
}

TEST_F (EditorTest, SaveAndLoadAUserPresetThroughTheMenus)
{
    std::vector<hw::Editor::ChooserRequest> requests;
    juce::File answer;
    editor->fileChooserSeam = [&] (const hw::Editor::ChooserRequest& request, hw::Editor::FileAnswer reply)
    {
        requests.push_back (request);
        reply (answer);
    };
    const auto folder = hw::PresetFile::defaultFolder (processor->unitSpec().product);
    ASSERT_TRUE (folder.isAChildOf (home));

    // The preset box marks the name once a knob has moved, until the settings are saved.
    const auto marked = [this] { return editor->getMenuBar().presetModified(); };
    EXPECT_FALSE (marked());
    turn ("l_threshold", 100.0f);
    EXPECT_TRUE (marked());
    const auto saved = value ("threshold");
    answer = folder.getChildFile ("Warm.hwcorvanecomppreset");
    clickKey (hw::MenuKey::save);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Save preset");
    EXPECT_EQ (requests[0].initialFile.getParentDirectory(), folder);
    EXPECT_TRUE (answer.existsAsFile());
    EXPECT_EQ (processor->presetDisplayName(), "Warm");
    EXPECT_FALSE (marked());

    turn ("l_threshold", -200.0f);
    ASSERT_NE (value ("threshold"), saved);
    EXPECT_TRUE (marked());
    const auto full = editor->buildMainMenu (true);
    clickKey (hw::MenuKey::menu);
    pickInMenu (full, { juce::String::fromUTF8 ("Load preset\xe2\x80\xa6") });
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].title, "Load preset");
    EXPECT_FLOAT_EQ (value ("threshold"), saved);

    // The same file from the preset box's User list.
    turn ("l_threshold", -200.0f);
    const auto presets = editor->buildMainMenu (false);
    clickKey (hw::MenuKey::preset);
    pickInMenu (presets, { "User", "Warm" });
    EXPECT_FLOAT_EQ (value ("threshold"), saved);

    // Stepping on from a user preset goes to the first program and applies it.
    clickKey (hw::MenuKey::next);
    pump (50);
    EXPECT_EQ (processor->getCurrentProgram(), processor->programOrder().front());
    EXPECT_EQ (processor->presetDisplayName(), processor->getProgramName (processor->programOrder().front()).fromLastOccurrenceOf (" / ", false, false));
    EXPECT_FLOAT_EQ (value ("threshold"), processor->parameterTree().getParameter ("threshold")->getDefaultValue());

    // A cancelled chooser changes nothing and says nothing.
    answer = juce::File();
    clickKey (hw::MenuKey::save);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (editor->openMessage(), nullptr);
}

TEST_F (EditorTest, AFileThatCannotBeLoadedIsReportedInAMessageWithOneOkButton)
{
    const auto bad = home.getChildFile ("Broken.hwcorvanecomppreset");
    bad.replaceWithText ("<not a preset");
    editor->fileChooserSeam = [&] (const hw::Editor::ChooserRequest&, hw::Editor::FileAnswer reply) { reply (bad); };
    editor->chooseMainItem (20003);

    auto* message = editor->openMessage();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getName(), "The preset was not loaded");
    EXPECT_EQ (message->getNumButtons(), 1);
    for (auto* child : message->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            EXPECT_EQ (button->getButtonText(), "OK");
        }
    }

    // Escape dismisses it.
    message->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pump (50);
    EXPECT_EQ (editor->openMessage(), nullptr);
}

// JUCE's own browser, as a user gets it, opens over the plug-in window
// wherever the host put it, not in the middle of the screen.
TEST_F (EditorTest, TheSaveChooserOpensOverTheWindow)
{
    editor->setTopLeftPosition (40, 30);
    editor->fileChooserSeam = nullptr;
    clickKey (hw::MenuKey::save);
    juce::FileChooserDialogBox* box = nullptr;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* found = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            box = found;
    ASSERT_NE (box, nullptr) << "no chooser opened";
    const auto window = editor->getScreenBounds();
    EXPECT_LT (box->getScreenBounds().getCentre().getDistanceFrom (window.getCentre()), 2) << "centred on the window";
    box->exitModalState (0);
    pump (50);
}

TEST_F (EditorTest, NoticesOpenFromTheSettingsMenuAndCloseByEscapeAndByAClickBesideTheCard)
{
    auto& notices = editor->getNoticesOverlay();
    const auto openFromMenu = [&]
    {
        const auto settings = editor->buildSettingsMenu();
        clickKey (hw::MenuKey::settings);
        pickInMenu (settings, { juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6") });
    };
    openFromMenu();
    ASSERT_TRUE (notices.isVisible());
    EXPECT_EQ (notices.getBounds(), editor->getLocalBounds());
    EXPECT_EQ (notices.cardColour, editor->getLook().theme.card);
    EXPECT_EQ (notices.accentColour, editor->getLook().theme.accent);
    ASSERT_NE (notices.getTextBox(), nullptr);
    EXPECT_TRUE (notices.getTextBox()->getText().contains ("JUCE"));

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (notices.isVisible());

    // A click beside the card closes it and does not reach the knob under it.
    openFromMenu();
    ASSERT_TRUE (notices.isVisible());
    const auto knob = centreOf (control ("l_threshold"));
    ASSERT_FALSE (quillnotices::Overlay::cardIn (notices.getLocalBounds()).contains (knob.roundToInt()));
    const auto before = value ("threshold");
    drag (knob, knob.translated (0.0f, -80.0f));
    EXPECT_FALSE (notices.isVisible());
    EXPECT_EQ (value ("threshold"), before);

    // At 200 % the card is twice as large in the window, as everything else is, and still covers it.
    openFromMenu();
    const auto cardInWindow = [&]
    { return editor->getLocalArea (&notices, quillnotices::Overlay::cardIn (notices.getLocalBounds())); };
    const auto atFull = cardInWindow();
    editor->setSize (2 * editor->getBaseWidth(), 2 * editor->getBaseHeight());
    EXPECT_EQ (cardInWindow(), atFull * 2);
    EXPECT_EQ (editor->getLocalArea (&notices, notices.getLocalBounds()), editor->getLocalBounds());
}

TEST_F (EditorTest, CheckForUpdatesShowsTheUpdateCardOverTheWindowAndEscapeHidesIt)
{
    reopenWithUnansweredUpdates();
    pickMainItem (juce::String::fromUTF8 ("Check for updates\xe2\x80\xa6"));
    auto& checker = editor->getUpdateChecker();
    EXPECT_EQ (checker.jobsStarted(), 1);
    auto* card = checker.getOverlay();
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->isVisible());
    EXPECT_EQ (card->getBounds(), editor->getLocalBounds());

    for (int i = 0; i < 100 && checker.getState() != update::UpdateChecker::failed; ++i)
        pump (20);
    ASSERT_EQ (checker.getState(), update::UpdateChecker::failed);

    // At 200 % the card is twice as large in the window, as everything else is.
    const auto atFull = editor->getLocalArea (card, card->getCard());
    editor->setSize (2 * editor->getBaseWidth(), 2 * editor->getBaseHeight());
    EXPECT_EQ (editor->getLocalArea (card, card->getCard()), atFull * 2);
    EXPECT_EQ (editor->getLocalArea (card, card->getLocalBounds()), editor->getLocalBounds());

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (card->isVisible());
}

TEST_F (EditorTest, HostScaleMultipliesTheZoomFromTheFirstFrameWithoutLayingOutAgain)
{
    close();
    auto made = std::make_unique<hw::Editor> (*processor);
    made->setScaleFactor (1.5f);   // as a host does before it shows the window
    open (std::move (made));
    const auto baseHeight = editor->getBaseHeight();

    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), baseHeight);
    EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), 1800);
    EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), juce::roundToInt (1.5f * static_cast<float> (baseHeight)));
    EXPECT_FLOAT_EQ (editor->getLook().scale, 1.5f);   // menus open at the size of the window's pixels

    // The user's zoom goes on top; the window size menu still counts the zoom alone.
    editor->chooseSettingsItem (300);
    EXPECT_EQ (editor->getWidth(), 2400);
    EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), 3600);
    EXPECT_FLOAT_EQ (editor->getLook().scale, 3.0f);
    EXPECT_EQ (editor->getFaceplate().getWidth(), 1152);
    juce::StringArray ticked;
    const auto settings = editor->buildSettingsMenu();
    for (juce::PopupMenu::MenuItemIterator it (settings, true); it.next();)
        if (it.getItem().isTicked && it.getItem().text.endsWith (" %"))
            ticked.add (it.getItem().text);
    EXPECT_EQ (ticked, juce::StringArray ("200 %"));
}

TEST_F (EditorTest, MenusGrowWithTheZoomOnceNotTwice)
{
    const auto menuHeightAt = [this] (int percent)
    {
        editor->chooseSettingsItem (100 + percent);
        clickKey (hw::MenuKey::settings);
        pump (50);
        auto* menu = openMenu();
        const auto height = menu != nullptr ? menu->getPeer()->getBounds().getHeight() : 0;   // on screen, transform included
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        return height;
    };
    const auto single = menuHeightAt (100);
    ASSERT_GT (single, 100);
    EXPECT_NEAR (menuHeightAt (200), 2 * single, 4);
}

TEST_F (EditorTest, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
    // Every window draws with the same typefaces: a face loaded for each would grow JUCE's glyph cache
    // by a set of glyphs a window, and keep every earlier face alive in it.
    const auto* typeface = editor->getLook().theme.regularTypeface.get();
    close();
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 100; ++i)
    {
        open();
        ASSERT_TRUE (editor->isTicking());
        ASSERT_EQ (editor->getLook().theme.regularTypeface.get(), typeface);
        if (i % 10 == 0)
            clickKey (hw::MenuKey::settings);
        close();
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_EQ (processor->midiLearn().onChange, nullptr);
    EXPECT_FALSE (processor->taps().areStreamsEnabled());
    open();
}

// Where no browser (or file manager) opens, each action that hands a page or a folder to the desktop says
// where to find it, on the notices card, and the process that tried is gone, not left a zombie.
TEST_F (EditorTest, WithoutABrowserEachPageSaysWhereItIsAndLeavesNoZombie)
{
    reopenWithUnansweredUpdates();

    const auto zombiesBefore = test::zombieChildren();
    const test::FakeXdgOpen failing ("exit 3");   // what xdg-open answers when it finds no browser
    const auto& product = processor->unitSpec().product;
    const auto manual = "No web browser could be opened; the manual is at " + product.manualUrl;
    const auto updateCard = [this]
    {
        auto& checker = editor->getUpdateChecker();
        checker.checkNow();
        pumpUntil ([&checker] { return checker.getState() == update::UpdateChecker::failed; }, 10000);
        click (centreOf (checker.getOverlay()->primary));
    };

    struct Case
    {
        const char* action;
        std::function<void()> act;
        juce::String notice;
    };
    const Case cases[] = {
        { "the Help key", [this] { clickKey (hw::MenuKey::help); }, manual },
        { "the Manual item", [this] { pickMainItem ("Manual"); }, manual },
        { "the presets folder item", [this] { pickMainItem ("Open presets folder"); },
          "No file manager could be opened; the presets folder is at "
              + hw::PresetFile::defaultFolder (product).getFullPathName() },
        { "the update card's page", updateCard, "No web browser could be opened; the page is at https://quillmoor.audio/" },
    };
    auto& notices = editor->getNoticesOverlay();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        c.act();
        const auto said = pumpUntil ([&notices] { return notices.isVisible(); }, 10000);
        EXPECT_EQ (test::zombieChildren(), zombiesBefore);
        ASSERT_TRUE (said) << "nothing was said";
        ASSERT_NE (notices.getTextBox(), nullptr);
        EXPECT_EQ (notices.getTextBox()->getText(), c.notice);
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    }
}

// The Help key opens the manual installed in the bundle the plug-in was loaded from, and the
// manual's address only when the bundle has none.
TEST_F (EditorTest, HelpOpensTheManualInstalledInThePluginsBundleElseItsAddress)
{
    const test::FakeXdgOpen recording ("cd \"$(dirname \"$0\")\" && printf '%s' \"$1\" > part && mv part opened");
    const auto opened = recording.file ("opened");
    const auto bundle = home.getChildFile ("QM-K7 Corvane Comp.vst3");
    const auto page = bundle.getChildFile ("Contents/Resources/manual/index.html");
    ASSERT_TRUE (page.create().wasOk());
    editor->moduleFile = bundle.getChildFile ("Contents/x86_64-linux/QM-K7 Corvane Comp.so");

    const auto helpOpens = [&]
    {
        opened.deleteFile();
        clickKey (hw::MenuKey::help);
        pumpUntil ([&] { return opened.existsAsFile(); }, 10000);
        return opened.loadFileAsString();
    };
    EXPECT_EQ (helpOpens(), "file://" + bundle.getFullPathName().replace (" ", "%20") + "/Contents/Resources/manual/index.html");
    ASSERT_TRUE (page.deleteFile());
    EXPECT_EQ (helpOpens(), processor->unitSpec().product.manualUrl);
}

} // namespace
