// The editor's side of the menu bar: what each key does, the popup menus it
// opens, the preset file choosers, the about box and the MIDI learn menu of a
// face control.

#include "HwEditor.h"


namespace quillmoor::hw
{
namespace
{
// chooseMainItem treats any id below this as a factory preset, whose id is its program index plus
// 1. User preset files take ids from here upward, one for each file, in the order of
// userPresetFiles.
constexpr int firstUserPresetId = 10000;
// chooseMainItem treats ids from firstUserPresetId up to this one as user presets. The fixed main
// menu items start just above it, at 20001, so a range check tells the three kinds apart.
constexpr int lastUserPresetId = 20000;

// The fixed items of the full main menu. They come after lastUserPresetId so they never share an
// id with a preset.
enum MainItem : int
{
    resetItem = 20001,
    saveItem,
    loadItem,
    openFolderItem,
    learnModeItem,
    clearMappingsItem,
    checkUpdatesItem,
    manualItem
};

// Ids shared by the MIDI and settings menus. Window size items use 100 plus their percentage,
// giving 175 to 300, and chooseSettingsItem catches them with its id > 100 branch. These ids must
// therefore stay at or below 100.
enum SettingsItem : int
{
    aboutItem = 1,
    clearAllItem = 2,
    toggleLearnItem = 3,
    toggleDisplayItem = 4
};

// Ids of a control's learn menu, handled by chooseLearnItem. They overlap the settings ids, but
// each menu answers through its own callback.
enum LearnItem : int
{
    armItem = 1,
    forgetItem = 2,
    clearEveryItem = 3,
    cancelItem = 4
};

const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
const juce::String groupSeparator (" / ");
// Each of these becomes item id 100 + percent in the Window size submenu. For example, 150 becomes
// id 250, which means a zoom of 1.5.
const int windowPercentages[] = { 75, 100, 125, 150, 200 };

// Enables or disables the clear-all items: they can be chosen only when at least one mapping
// exists.
bool anyMapping (Processor& processor)
{
    return ! processor.midiLearn().getMappings().empty();
}

// A program whose name holds " / " goes into a submenu named by the text before the first
// separator and is shown with the text after it. For example, "Drums / Tight" appears as "Tight"
// under "Drums". Other names go straight into the menu. Submenus follow the ungrouped items, in
// the order their groups first appear.
void addFactoryPresets (juce::PopupMenu& menu, Processor& processor)
{
    // A factory program is ticked only while no user preset is loaded; -1 matches no index.
    const auto ticked = processor.userPresetName().isEmpty() ? processor.getCurrentProgram() : -1;
    juce::StringArray groupNames;
    std::vector<juce::PopupMenu> groups;
    for (const auto index : processor.programOrder())
    {
        const auto name = processor.getProgramName (index);
        // Ids are the index plus 1 because 0 is what a dismissed menu returns. chooseMainItem
        // subtracts the 1 again.
        const auto item = juce::PopupMenu::Item (name).setID (index + 1).setTicked (index == ticked);
        if (! name.contains (groupSeparator))
        {
            menu.addItem (item);
            continue;
        }
        const auto group = name.upToFirstOccurrenceOf (groupSeparator, false, false);
        // groupNames and groups grow together, so a group's position in groupNames is also the
        // index of its submenu.
        if (! groupNames.contains (group))
        {
            groupNames.add (group);
            groups.emplace_back();
        }
        auto titled = item;
        titled.text = name.fromFirstOccurrenceOf (groupSeparator, false, false);
        groups[static_cast<size_t> (groupNames.indexOf (group))].addItem (titled);
    }
    // The separator is added only when there is at least one group.
    if (! groups.empty())
        menu.addSeparator();
    for (size_t g = 0; g < groups.size(); ++g)
        menu.addSubMenu (groupNames[static_cast<int> (g)], groups[g]);
}
} // namespace

// The returned callback holds only a weak reference to the editor. A menu answered after the
// editor is deleted therefore runs nothing.
std::function<void (int)> Editor::whileAlive (std::function<void (Editor&, int)> action)
{
    return [editor = juce::WeakReference<Editor> (this), action = std::move (action)] (int result)
    {
        if (auto* e = editor.get())
            action (*e, result);
    };
}

void Editor::keyClicked (MenuKey key)
{
    const auto area = menuBar.keyArea (key);
    // The MIDI and settings menus share one handler because both take their ids from SettingsItem.
    const auto settingsItem = whileAlive ([] (Editor& e, int id) { e.chooseSettingsItem (id); });
    switch (key)
    {
        case MenuKey::menu:
        case MenuKey::preset:
            // The menu key and the preset key use the same builder. Only the menu key gets the
            // full menu; the preset key lists presets alone.
            showMenuAt (buildMainMenu (key == MenuKey::menu), area, whileAlive ([] (Editor& e, int id) { e.chooseMainItem (id); }));
            break;
        case MenuKey::midi:     showMenuAt (buildMidiMenu(), area, settingsItem); break;
        case MenuKey::settings: showMenuAt (buildSettingsMenu(), area, settingsItem); break;
        case MenuKey::save:     launchSaveChooser(); break;
        case MenuKey::previous: processor.stepPreset (-1); break;
        case MenuKey::next:     processor.stepPreset (1); break;
        case MenuKey::a:        processor.selectCompareSlot (Processor::Slot::a); break;
        case MenuKey::b:        processor.selectCompareSlot (Processor::Slot::b); break;
        case MenuKey::copy:     processor.copyAToB(); break;
        case MenuKey::undo:     processor.undoHistory().undo(); break;
        case MenuKey::redo:     processor.undoHistory().redo(); break;
        case MenuKey::view:     setDisplayOpen (! isDisplayOpen()); break;
        case MenuKey::help:     openManual(); break;
    }
    // The bar is repainted after any key so it reflects whatever the key changed, such as the
    // preset, the compare slot or the undo state.
    menuBar.repaint();
}

void Editor::openManual()
{
    // Does nothing when no manual place exists; buildMainMenu greys the Manual item out in the
    // same case.
    if (const auto place = manual(); place.exists())
        openOnDesktop (place.url(), "Manual", "No web browser could be opened; the manual is at " + place.whereabouts());
}

ManualPlace Editor::manual() const
{
    return findManual (moduleFile, processor.unitSpec().product.manualUrl);
}

void Editor::openPresetsFolder()
{
    const auto folder = PresetFile::ensureDefaultFolder (processor.unitSpec().product).getFullPathName();
    openOnDesktop (folder, "Presets folder", "No file manager could be opened; the presets folder is at " + folder);
}

void Editor::openOnDesktop (const juce::String& target, const juce::String& title, const juce::String& sentence)
{
    // title and sentence are captured by value, so the caller's strings need not outlive this
    // call.
    desktop.open (target, [this, title, sentence] { noticesOverlay.showMessage (title, sentence); });
}

// Pages of the update card open like the manual, unless the settings bring an opener of their own.
update::CheckerSettings Editor::withPageOpener (update::CheckerSettings settings)
{
    if (settings.openPage == nullptr)
        settings.openPage = [this] (const juce::String& page)
        { openOnDesktop (page, "Download page", "No web browser could be opened; the page is at " + page); };
    return settings;
}

void Editor::showMenuAt (const juce::PopupMenu& menu, juce::Rectangle<float> area, std::function<void (int)> callback)
{
    // The menu is copied so the look and feel can be set on the shown copy without touching the
    // caller's menu.
    auto shown = menu;
    shown.setLookAndFeel (&lnf);
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (&menuBar)
                       .withStandardItemHeight (juce::roundToInt (28.0f * lnf.scale));
    // With an empty area, the menu bar alone is the target.
    if (! area.isEmpty())
        options = options.withTargetScreenArea (menuBar.localAreaToGlobal (area.toNearestInt()));
    shown.showMenuAsync (options, std::move (callback));
}

juce::PopupMenu Editor::buildMainMenu (bool full)
{
    const auto& product = processor.unitSpec().product;
    juce::PopupMenu menu;
    addFactoryPresets (menu, processor);

    // The list is rebuilt on every build and kept, because chooseMainItem turns a chosen id back
    // into a file by its index here. Only the top level of the folder is searched.
    userPresetFiles = PresetFile::defaultFolder (product)
                          .findChildFiles (juce::File::findFiles, false, "*" + product.presetExtension);
    // Sorting fixes the order, so ids and the listed order agree.
    userPresetFiles.sort();
    juce::PopupMenu user;
    for (int i = 0; i < userPresetFiles.size(); ++i)
    {
        const auto name = userPresetFiles[i].getFileNameWithoutExtension();
        // A file is ticked when its name matches the loaded user preset's name.
        user.addItem (firstUserPresetId + i, name, true, name == processor.userPresetName());
    }
    if (userPresetFiles.isEmpty())
        user.addItem (firstUserPresetId, "No saved presets yet", false);
    menu.addSeparator();
    menu.addSubMenu ("User", user);

    // The preset key's menu stops here, with presets only.
    if (! full)
        return menu;
    auto& learn = processor.midiLearn();
    menu.addSeparator();
    menu.addItem (resetItem, "Reset to default");
    menu.addItem (saveItem, "Save preset" + ellipsis);
    menu.addItem (loadItem, "Load preset" + ellipsis);
    menu.addItem (openFolderItem, "Open presets folder");
    menu.addSeparator();
    menu.addItem (learnModeItem, "MIDI Learn", true, learn.isLearnMode());
    menu.addItem (clearMappingsItem, "Clear all MIDI mappings", anyMapping (processor));
    menu.addSeparator();
    menu.addItem (checkUpdatesItem, "Check for updates" + ellipsis);
    // Greyed out when no manual is found, matching openManual, which does nothing then.
    menu.addItem (manualItem, "Manual", manual().exists());
    return menu;
}

void Editor::chooseMainItem (int id)
{
    // Zero comes from a dismissed menu; it changes nothing and skips the repaint.
    if (id <= 0)
        return;
    auto& learn = processor.midiLearn();
    // Below firstUserPresetId an id is a factory program index plus 1.
    if (id < firstUserPresetId)
        processor.setCurrentProgram (id - 1);
    else if (id <= lastUserPresetId)
    {
        // The index is checked against the current list, since buildMainMenu reassigns
        // userPresetFiles each time a main menu is built.
        if (juce::isPositiveAndBelow (id - firstUserPresetId, userPresetFiles.size()))
            loadPresetFile (userPresetFiles[id - firstUserPresetId]);
    }
    else if (id == resetItem)
        processor.resetToDefaults();
    else if (id == saveItem)
        launchSaveChooser();
    else if (id == loadItem)
        launchLoadChooser();
    else if (id == openFolderItem)
        openPresetsFolder();
    else if (id == learnModeItem)
        learn.setLearnMode (! learn.isLearnMode());
    else if (id == clearMappingsItem)
        learn.clearAllMappings();
    else if (id == checkUpdatesItem)
        updateChecker.checkNow();
    else if (id == manualItem)
        openManual();
    // The repaint lets the bar and the face show the new preset or learn state.
    repaintAll();
}

juce::PopupMenu Editor::buildMidiMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (toggleLearnItem, "MIDI Learn", true, isLearnMode());
    // -2 marks a disabled hint line; no branch of chooseSettingsItem matches it.
    menu.addItem (-2, "Or right-click any control", false);
    menu.addSeparator();
    menu.addItem (clearAllItem, "Clear all MIDI mappings", anyMapping (processor));
    return menu;
}

juce::PopupMenu Editor::buildSettingsMenu()
{
    const auto& product = processor.unitSpec().product;
    juce::PopupMenu sizes;
    for (const auto percent : windowPercentages)
        sizes.addItem (100 + percent, juce::String (percent) + " %", true,
                       std::abs (zoom() - static_cast<float> (percent) / 100.0f) < 0.01f);

    juce::PopupMenu menu;
    menu.addSubMenu ("Window size", sizes);
    // Disabled when the display area has nothing to show.
    menu.addItem (toggleDisplayItem, "Show displays and advanced", hasDisplayContent(), isDisplayOpen());
    menu.addSeparator();
    menu.addSectionHeader ("MIDI");
    menu.addItem (toggleLearnItem, "MIDI Learn", true, isLearnMode());
    menu.addItem (clearAllItem, "Clear all MIDI mappings", anyMapping (processor));
    menu.addSeparator();
    quillnotices::addMenuItem (menu, noticesOverlay);
    menu.addSeparator();
    menu.addItem (aboutItem, "About " + product.shortName + ellipsis);
    // -1 marks a disabled line that only shows the version.
    menu.addItem (-1, "Version " + product.version, false);
    return menu;
}

void Editor::chooseSettingsItem (int id)
{
    auto& learn = processor.midiLearn();
    // Serves both the MIDI menu and the settings menu. An id that matches no branch, such as 0
    // from a dismissed menu, still causes a repaint.
    if (id == aboutItem)
        showAbout();
    else if (id == clearAllItem)
        learn.clearAllMappings();
    else if (id == toggleLearnItem)
        learn.setLearnMode (! learn.isLearnMode());
    else if (id == toggleDisplayItem)
        setDisplayOpen (! isDisplayOpen());
    else if (id > 100)
    {
        // The id carries the percentage. For example, id 225 gives z = 1.25, and an 800 by 400
        // design then becomes 1000 by 500.
        const auto z = static_cast<float> (id - 100) / 100.0f;
        // The size comes from baseWidth and baseHeight, so the chosen zoom applies to the design
        // size of the current display state.
        setSize (juce::roundToInt (static_cast<float> (baseWidth) * z), juce::roundToInt (static_cast<float> (baseHeight) * z));
    }
    repaintAll();
}

void Editor::showAbout()
{
    const auto& product = processor.unitSpec().product;
    openModal (new juce::AlertWindow (product.shortName,
                                      "Version " + product.version + "\nQuillmoor\nhttps://" QUILLMOOR_HOST,
                                      juce::MessageBoxIconType::NoIcon));
}

//==============================================================================
void Editor::launchSaveChooser()
{
    const auto& product = processor.unitSpec().product;
    // The suggested name is built from the current preset's display name plus the product's
    // extension. It sits in the presets folder as the chooser's initial file.
    const auto name = PresetFile::suggestedFileName (processor.presetDisplayName()) + product.presetExtension;
    // warnAboutOverwriting makes the browser ask before it replaces an existing file.
    launchChooser ({ "Save preset",
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting,
                     "*" + product.presetExtension, PresetFile::ensureDefaultFolder (product).getChildFile (name) },
                   [this] (const juce::File& file) { savePresetFile (file); });
}

void Editor::launchLoadChooser()
{
    const auto& product = processor.unitSpec().product;
    launchChooser ({ "Load preset", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                     "*" + product.presetExtension, PresetFile::ensureDefaultFolder (product) },
                   [this] (const juce::File& file) { loadPresetFile (file); });
}

void Editor::launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> callback)
{
    chooserRequest = request;
    // Both the seam and the dialog answer through this wrapper. It drops the answer once the
    // editor is gone, and it drops an empty File, which is what a cancelled chooser gives.
    auto answer = [editor = juce::WeakReference<Editor> (this), callback] (const juce::File& file)
    {
        if (editor.get() != nullptr && file != juce::File())
            callback (file);
    };
    if (fileChooserSeam != nullptr)
    {
        // Any dialog chooser still open is destroyed, so only the seam answers.
        chooser.reset();
        fileChooserSeam (request, answer);
        return;
    }
    // JUCE's own browser: a Linux host embeds this window, and a desktop dialog would not follow it.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.pattern, false);
    // The callback captures answer, not the editor, so it reaches the editor only through the weak
    // reference.
    chooser->launchAsync (request.flags, [answer] (const juce::FileChooser& fc) { answer (fc.getResult()); });
    centreChooserOverWindow();
}

// JUCE centres its browser on the screen, far from a plug-in window in a
// corner of the host; the user looks at the plug-in, so it opens over it.
void Editor::centreChooserOverWindow()
{
    // Walks the top-level windows from last to first and centres every file browser dialog it
    // finds over this editor.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            box->centreAroundComponent (this, box->getWidth(), box->getHeight());
}

bool Editor::savePresetFile (const juce::File& file)
{
    return reportPresetResult (PresetFile::save (processor, file), "The preset was not saved");
}

bool Editor::loadPresetFile (const juce::File& file)
{
    return reportPresetResult (PresetFile::load (processor, file), "The preset was not loaded");
}

bool Editor::reportPresetResult (const PresetResult& result, const juce::String& failureTitle)
{
    // Only a failure shows a message. The bar is repainted either way, so it shows the preset's
    // name after a load or save.
    if (! result.ok)
        showMessage (failureTitle, result.message);
    menuBar.repaint();
    return result.ok;
}

//==============================================================================
juce::String Editor::labelFor (const ControlSpec& spec) const
{
    if (spec.label.isNotEmpty())
        return spec.label;
    // getName (64) limits the parameter name to 64 characters.
    if (auto* parameter = processor.parameterTree().getParameter (spec.param))
        return parameter->getName (64);
    return spec.id;
}

juce::PopupMenu Editor::learnMenuFor (const ControlSpec& spec) const
{
    juce::PopupMenu menu;
    // A control without a parameter gets an empty menu, which showLearnMenu takes as the sign to
    // show nothing.
    if (processor.parameterTree().getParameter (spec.param) == nullptr)
        return menu;
    menu.addSectionHeader (labelFor (spec));
    // The arm item becomes a cancel item while this control's parameter is the armed one.
    if (armedParam() == spec.param)
        menu.addItem (cancelItem, "Cancel MIDI Learn");
    else
        menu.addItem (armItem, "MIDI Learn");
    int controller = 0, channel = 0;
    // When a mapping exists, the forget item names it, as in "Forget CC 74 (channel 1)". Otherwise
    // a disabled line says none is mapped.
    if (processor.midiLearn().getMappingFor (spec.param, controller, channel))
        menu.addItem (forgetItem, "Forget CC " + juce::String (controller) + " (channel " + juce::String (channel) + ")");
    else
        menu.addItem (forgetItem, "No MIDI controller mapped", false);
    menu.addSeparator();
    menu.addItem (clearEveryItem, "Clear all MIDI mappings", anyMapping (processor));
    return menu;
}

void Editor::showLearnMenu (const ControlSpec& spec)
{
    auto menu = learnMenuFor (spec);
    if (menu.getNumItems() == 0)
        return;
    menu.setLookAndFeel (&lnf);
    // The menu opens at the pointer, using a 1 by 1 target area, rather than against the control.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withStandardItemHeight (juce::roundToInt (28.0f * lnf.scale))
                            .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 }),
                        whileAlive ([spec] (Editor& e, int id) { e.chooseLearnItem (spec, id); }));
}

void Editor::chooseLearnItem (const ControlSpec& spec, int id)
{
    auto& learn = processor.midiLearn();
    // The parameter is looked up again when the answer comes. Arm and forget are skipped if it no
    // longer exists, while cancel and clear-all need no parameter.
    const auto exists = processor.parameterTree().getParameter (spec.param) != nullptr;
    if (id == armItem && exists)
        learn.armFor (spec.param);
    else if (id == cancelItem)
        learn.cancel();
    else if (id == forgetItem && exists)
        learn.removeMapping (spec.param);
    else if (id == clearEveryItem)
        learn.clearAllMappings();
    // The repaint makes the learn banner and the armed control show the new state.
    repaintAll();
}

} // namespace quillmoor::hw
