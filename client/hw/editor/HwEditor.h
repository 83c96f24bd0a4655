#pragma once

// The plug-in window: the menu bar, the faceplate, the optional display area
// and an information bar, laid out once at a fixed design size inside one
// content component that is scaled as a whole, so the window zooms from 0.75
// to 2 times at a fixed aspect ratio. One 30 Hz timer does all periodic work.
// The editor answers the face controls through FaceHost and runs the menus,
// the preset file choosers, MIDI learn, the update card and the notices.

#include "HwDesktopOpener.h"
#include "HwDisplayUnit.h"
#include "HwFaceplate.h"
#include "HwManual.h"
#include "HwMenuBar.h"
#include "HwPresetFile.h"
#include "HwUiFeed.h"
#include "NoticesOverlay.h"
#include "UpdateChecker.h"

#include <functional>
#include <memory>

namespace quillmoor::hw
{

/** The plug-in's editor window. */
class Editor : public juce::AudioProcessorEditor,
               public FaceHost,
               private juce::Timer
{
public:
    /** How the panel photograph is framed, from the panel's physical proportions. */
    enum Shape : int
    {
        standard = 0,
        narrow = 1,
        slim = 2,
        tall = 3
    };

    /** A request for a file chooser. */
    struct ChooserRequest
    {
        juce::String title;
        int flags = 0;          ///< juce::FileBrowserComponent flags
        juce::String pattern;
        juce::File initialFile;
    };

    /** Answers a chooser request with a file, or with no file when cancelled. */
    using FileAnswer = std::function<void (const juce::File&)>;

    /** Builds the window for the processor; the update settings say where the update card looks. */
    explicit Editor (Processor& processor,
                     update::CheckerSettings updateSettings = update::UpdateChecker::settingsForThisBuild());

    /** Stops the timer, switches the sample streams off and removes every callback before the members go. */
    ~Editor() override;

    //==============================================================================
    /** The panel's shape. */
    Shape shape() const;

    /** Art pixels cut from each side of a slim rack panel (its rack ears), or 0. */
    int earCrop() const;

    /** Where the faceplate goes, in design points. */
    juce::Rectangle<float> unitArea() const;

    /** The hardware surround of a narrow or tall panel; empty for the others. */
    juce::Rectangle<float> trayArea() const;

    /** Where the display area goes. */
    juce::Rectangle<float> displayArea() const;

    /** Height the faceplate (with its tray) takes. */
    float faceHeight() const;

    /** The design height with the display area open or closed. */
    int baseHeightFor (bool open) const;

    /** The design size the content is laid out at. */
    int getBaseWidth() const noexcept { return baseWidth; }
    int getBaseHeight() const noexcept { return baseHeight; }

    /** True when the display area is wanted and has something to show. */
    bool isDisplayOpen() const;

    /** Opens or closes the display area, keeping the zoom. */
    void setDisplayOpen (bool open);

    /** Lays the content out for the display state and sizes the window to it. */
    void applyDisplayState();

    /** Places every child of the content at the current base size. */
    void layoutContent();

    /** Runs the timer exactly while the editor is showing. */
    void updateTimer();

    /** What the menu bar shows, in one text: it is repainted when this changes. */
    juce::String barSignature() const;

    /** The MIDI learn banner of the preset box, or empty. */
    juce::String learnBanner() const;

    /** A modal message with one "OK" button. */
    void showMessage (const juce::String& title, const juce::String& text);

    /** The editor rendered into an image at the given scale. */
    juce::Image snapshot (float scale);

    //==============================================================================
    void showLearnMenu (const ControlSpec& spec) override;
    bool isLearnMode() const override;
    void learnClicked (const ControlSpec& spec) override;
    juce::String armedParam() const override;
    juce::String tooltipFor (const ControlSpec& spec) const override;

    /** MIDI learn's change callback: drops a controller heard without a target, stamps a completed mapping. */
    void learnStateChanged();

    //==============================================================================
    /** What a click on a menu-bar key does; the keyboard shortcuts come here too. */
    void keyClicked (MenuKey key);

    /** Opens the unit's manual in the web browser: the copy installed with the plug-in, else its address. */
    void openManual();

    /** Where the manual is read, from the module the window runs in. */
    ManualPlace manual() const;

    /** Hands a page or a folder to the desktop; when nothing opens it, the notices card shows the
        sentence under the title, which says where to find it. */
    void openOnDesktop (const juce::String& target, const juce::String& title, const juce::String& sentence);

    /** Opens the user presets folder in the file manager. */
    void openPresetsFolder();

    /** Shows a menu under an area of the menu bar; the callback gets the chosen id while the editor exists. */
    void showMenuAt (const juce::PopupMenu& menu, juce::Rectangle<float> area, std::function<void (int)> callback);

    /** Factory presets and user preset files; with full, the file, MIDI, update and manual items too. */
    juce::PopupMenu buildMainMenu (bool full);

    /** Learn mode and clearing the mappings. */
    juce::PopupMenu buildMidiMenu() const;

    /** Window size, display area, MIDI, the notices, about and version. */
    juce::PopupMenu buildSettingsMenu();

    /** Acts on an item of the main menu. */
    void chooseMainItem (int id);

    /** Acts on an item of the MIDI or settings menu. */
    void chooseSettingsItem (int id);

    /** Asks for a file to save the settings to. */
    void launchSaveChooser();

    /** Asks for a preset file to load. */
    void launchLoadChooser();

    /** Opens a file chooser (replacing any open one); the callback gets the chosen file while the editor exists. */
    void launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> callback);
    void centreChooserOverWindow();

    /** Saves the settings to a file; a failure is shown in a message. */
    bool savePresetFile (const juce::File& file);

    /** Loads a preset file; a failure is shown in a message. */
    bool loadPresetFile (const juce::File& file);

    /** The about box. */
    void showAbout();

    /** The control's label, else its parameter's name, else its id. */
    juce::String labelFor (const ControlSpec& spec) const;

    /** The MIDI learn menu of a face control; empty when it moves no parameter. */
    juce::PopupMenu learnMenuFor (const ControlSpec& spec) const;

    /** Acts on an item of a control's learn menu. */
    void chooseLearnItem (const ControlSpec& spec, int id);

    //==============================================================================
    /** Replaces the file dialog when set: it receives every chooser request and answers it (tests). */
    std::function<void (const ChooserRequest&, FileAnswer)> fileChooserSeam;

    /** The file the plug-in was loaded from (its .so or .dll, or the Standalone's program), beside which
        its manual is installed. */
    juce::File moduleFile = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    /** The parts of the window. */
    MenuBar& getMenuBar() noexcept { return menuBar; }
    Faceplate& getFaceplate() noexcept { return *faceplate; }
    DisplayUnit& getDisplayUnit() noexcept { return *displayUnit; }
    juce::Component& getContent() noexcept { return content; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    update::UpdateChecker& getUpdateChecker() noexcept { return updateChecker; }
    quillnotices::Overlay& getNoticesOverlay() noexcept { return noticesOverlay; }
    const LookAndFeel& getLook() const noexcept { return lnf; }

    /** The text the information bar shows (empty: the default hint). */
    const juce::String& infoText() const noexcept { return infoBar.text; }

    /** The message window open now, or nullptr. */
    juce::AlertWindow* openMessage() const noexcept { return messageWindow.getComponent(); }

    /** True while the timer runs. */
    bool isTicking() const noexcept { return isTimerRunning(); }

    //==============================================================================
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The host's scale factor, on top of the user's zoom. */
    void setScaleFactor (float newScale) override;

    /** The pointer over the window, on it or on any part of it: while MIDI learn or a card waits
        for Escape, the keyboard comes to the window, whichever window had it. */
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    /** Holds everything and carries the zoom transform. */
    struct Content : public juce::Component
    {
        explicit Content (Editor& e) : editor (e) {}
        void paint (juce::Graphics& g) override;
        Editor& editor;
    };

    /** The help line under the panel. */
    struct InfoBar : public juce::Component
    {
        explicit InfoBar (Editor& e);
        void paint (juce::Graphics& g) override;
        Editor& editor;
        juce::String text;
    };

    /** Tooltips that follow the pointer over the window whether or not its window is the
        active one: an embedded plug-in window seldom is, and JUCE's own rule waits for a click. */
    struct Tooltips : public juce::TooltipWindow
    {
        explicit Tooltips (Editor& e) : juce::TooltipWindow (&e, 700), editor (e) {}
        juce::String getTipFor (juce::Component& c) override;
        Editor& editor;
    };

    /** The hardware surround drawn for narrow and tall panels. */
    struct Tray : public juce::Component
    {
        Tray();
        void paint (juce::Graphics& g) override;
        void paintCase (juce::Graphics& g);
        void paintRack (juce::Graphics& g);
        float earWidth = 40.0f;
        bool tall = false;
    };

    void timerCallback() override;
    bool waitsForEscape() const;
    void takeKeyboardWhilePointed();
    void connectMenuBar();
    void buildChildren();
    void feedDisplays (const UiFeed& feed);
    void refreshInfoText();
    bool hasDisplayContent() const;
    float zoom() const;
    juce::String parameterName (const juce::String& id) const;
    juce::String valueHelp (const ParamSpec& spec) const;
    juce::String runningOversampling() const;
    void repaintAll();
    void openModal (juce::AlertWindow* window);
    bool reportPresetResult (const PresetResult& result, const juce::String& failureTitle);
    update::CheckerSettings withPageOpener (update::CheckerSettings settings);
    std::function<void (int)> whileAlive (std::function<void (Editor&, int)> action);

    Processor& processor;
    Theme theme;
    LookAndFeel lnf;
    FaceLayout layout;
    int baseWidth = 800, baseHeight = 400;
    float hostScale = 1.0f;
    Content content { *this };
    MenuBar menuBar;
    InfoBar infoBar { *this };
    Tray tray;
    juce::Component cropBox;
    std::unique_ptr<Faceplate> faceplate;
    Analyser analyser { processor.unitSpec() };   // measures for the display area; goes after it
    std::unique_ptr<DisplayUnit> displayUnit;
    bool displayShown = true;
    Tooltips tooltipWindow { *this };
    quillnotices::Overlay noticesOverlay;
    DesktopOpener desktop;   // before the update checker, which opens its pages through it
    update::UpdateChecker updateChecker;
    FeedCollector feedCollector;
    juce::String barText;
    double learnedAt = 0.0;
    bool pointerInside = false;   // between the pointer's entering the window (or any part of it) and its leaving
    double lastSoundMs = juce::Time::getMillisecondCounterHiRes();   // when the meters last showed anything
    std::unique_ptr<juce::FileChooser> chooser;
    ChooserRequest chooserRequest;
    juce::Array<juce::File> userPresetFiles;
    juce::Component::SafePointer<juce::AlertWindow> messageWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Editor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

/** The unit with the framework's editor as its window: what a product's plug-in entry makes. */
UnitSpec withEditor (UnitSpec unit);

} // namespace quillmoor::hw
