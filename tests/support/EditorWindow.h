#pragma once

// The product's editor in a real window on the desktop (a virtual one under
// Xvfb, given its window-manager atoms by the test main), driven through its
// window's peer with the mouse and key events a host's window would deliver,
// and the popup menus it opens driven with keys.

#include "DesktopAtoms.h"
#include "HwCorvaneCompUnit.h"
#include "HwEditor.h"
#include "support/ScopedVariable.h"

#include <gtest/gtest.h>

#include <memory>

namespace editorwindow
{
using namespace quillmoor;

/** Runs the message loop for a while. */
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** True when windows can be opened. */
inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** The open popup menu window, or nullptr. */
inline juce::Component* openMenu()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
    {
        auto* c = juce::Desktop::getInstance().getComponent (i);
        if (c->isCurrentlyModal (false) && dynamic_cast<juce::AudioProcessorEditor*> (c) == nullptr
            && dynamic_cast<juce::AlertWindow*> (c) == nullptr)
            return c;
    }
    return nullptr;
}

/** Runs the message loop until a condition holds or the time passed (two seconds unless said); true when it held.
    Menus open and close through the message queue, which a loaded machine can take a while to reach. */
template <typename Condition>
bool pumpUntil (Condition condition, int limitMs = 2000)
{
    for (int waited = 0; waited < limitMs && ! condition(); waited += 10)
        pump (10);
    return condition();
}

/** The open popup menu window once one is showing, or nullptr after two seconds. */
inline juce::Component* waitForMenu()
{
    pumpUntil ([] { return openMenu() != nullptr; });
    return openMenu();
}

/** Items a menu's keyboard navigation stops at, in order: enabled items and submenus. */
inline juce::StringArray selectableItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isEnabled && (item.subMenu != nullptr || (item.itemID != 0 && ! item.isSectionHeader)))
            items.add (item.text);
    }
    return items;
}

/** A key press sent to the open menu's window. */
inline void pressInMenu (const juce::KeyPress& key)
{
    auto* menu = waitForMenu();
    ASSERT_NE (menu, nullptr) << "no menu is open";
    menu->getPeer()->handleKeyPress (key);
    pump (30);
}

/** Picks an item of the open menu, which was built like model, by its text and submenu path. */
inline void pickInMenu (const juce::PopupMenu& model, const juce::StringArray& path)
{
    waitForMenu();
    const juce::PopupMenu* level = &model;
    for (int depth = 0; depth < path.size(); ++depth)
    {
        const auto items = selectableItems (*level);
        const auto index = items.indexOf (path[depth]);
        ASSERT_GE (index, 0) << "no item " << path[depth];
        for (int i = 0; i < index + (depth == 0 ? 1 : 0); ++i)
            pressInMenu (juce::KeyPress (juce::KeyPress::downKey));
        if (depth + 1 == path.size())
        {
            pressInMenu (juce::KeyPress (juce::KeyPress::returnKey));
            pumpUntil ([] { return openMenu() == nullptr; });
            break;
        }
        for (juce::PopupMenu::MenuItemIterator it (*level); it.next();)
            if (it.getItem().text == path[depth] && it.getItem().subMenu != nullptr)
                level = it.getItem().subMenu.get();
        const auto windows = juce::Desktop::getInstance().getNumComponents();
        pressInMenu (juce::KeyPress (juce::KeyPress::rightKey));
        pumpUntil ([windows] { return juce::Desktop::getInstance().getNumComponents() > windows; });
    }
    pump (80);
}

/** A processor of the product with its editor open on the desktop, and a home folder of its own. */
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        turn = std::make_unique<host::DisplayTurn>();
        home.createDirectory();
        homeVariable = std::make_unique<test::ScopedVariable> ("HOME", home);
        processor = std::make_unique<hw::Processor> (hw::withEditor (hwcorvanecomp::makeUnit()));
        processor->setPlayConfigDetails (2, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        open();
    }

    void TearDown() override
    {
        close();
        processor.reset();
        homeVariable.reset();
        home.deleteRecursively();
        turn.reset();
    }

    /** Opens the editor the processor makes, or the one given. */
    void open (std::unique_ptr<hw::Editor> made = nullptr)
    {
        // The desktop's own pointer stays off the window, so that only the events sent here move the mouse.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));
        if (made != nullptr)
            editor = std::move (made);
        else
            editor.reset (dynamic_cast<hw::Editor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (60);
    }

    void close()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        pump (30);
    }

    /** A point in a component, in the window's coordinates. */
    juce::Point<float> at (juce::Component& c, juce::Point<float> local) const
    {
        return editor->getLocalPoint (&c, local);
    }

    juce::Point<float> centreOf (juce::Component& c) const { return at (c, c.getLocalBounds().toFloat().getCentre()); }

    void mouseTo (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        time += 300;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             juce::MouseInputSource::defaultPressure, 0.0f, time);
    }

    /** Presses and releases a button at p, after moving there. */
    void click (juce::Point<float> p, bool right = false)
    {
        mouseTo (p);
        mouseTo (p, right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        mouseTo (p);
        pump (30);
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        mouseTo (from);
        mouseTo (from, juce::ModifierKeys::leftButtonModifier);
        for (int i = 1; i <= 8; ++i)
            mouseTo (from + (to - from) * (static_cast<float> (i) / 8.0f), juce::ModifierKeys::leftButtonModifier);
        mouseTo (to);
        pump (30);
    }

    void clickKey (hw::MenuKey key)
    {
        auto& bar = editor->getMenuBar();
        click (at (bar, bar.keyArea (key).getCentre()));
    }

    /** A key press as the window receives it; true when something used it. */
    bool press (const juce::KeyPress& key)
    {
        const auto used = editor->getPeer()->handleKeyPress (key);
        pump (20);
        return used;
    }

    hw::FaceControl& control (const juce::String& id) { return *editor->getFaceplate().control (id); }

    float value (const juce::String& id) { return processor->parameterTree().getParameter (id)->getValue(); }

    std::unique_ptr<host::DisplayTurn> turn; ///< the display, ours alone while the window is open
    juce::File home { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qm-editor-home") };
    std::unique_ptr<test::ScopedVariable> homeVariable;
    std::unique_ptr<hw::Processor> processor;
    std::unique_ptr<hw::Editor> editor;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace editorwindow
