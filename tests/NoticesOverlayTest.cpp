// The third-party notices card: its geometry, clicks and keys in a real
// window, the release of its children after closing, the menu item, and the
// text the build embeds.

#include "DesktopAtoms.h"
#include "NoticesOverlay.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using quillnotices::Overlay;

void pumpMessages (int milliseconds = 50)
{
    // Runs the message loop for the given time, which delivers work that dismiss and clicks leave
    // for later, such as releasing the children.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The scrolling viewport inside a text box. */
juce::Viewport& viewportOf (juce::TextEditor& box)
{
    // Returns the first Viewport child and throws if there is none; gtest reports the exception as
    // a failure.
    for (auto* child : box.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return *viewport;
    throw std::logic_error ("a text editor without a viewport");
}

struct Geometry
{
    int width, height;
    juce::Rectangle<int> card, textBox, closeButton;
};

TEST (NoticesOverlay, CardAndChildrenFollowTheOverlaySize)
{
    // The cases fit a card that is the overlay less 20 px on each side, capped at 720 × 560, at
    // least 200 × 160, and centred. At 151 × 101 it overflows: (151 - 200) / 2 gives -24. The text
    // box is inset 16 px on each side, starts 44 px below the card's top and is 100 px shorter
    // than the card. The 96 × 28 button sits 16 px from the right edge and 18 px from the bottom:
    // 120 + 560 - 18 - 28 = 634.
    const Geometry cases[] = {
        { 1200, 800, { 240, 120, 720, 560 }, { 256, 164, 688, 460 }, { 848, 634, 96, 28 } },
        { 500, 300, { 20, 20, 460, 260 }, { 36, 64, 428, 160 }, { 368, 234, 96, 28 } },
        { 151, 101, { -24, -29, 200, 160 }, { -8, 15, 168, 60 }, { 64, 85, 96, 28 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        Overlay overlay;
        overlay.setSize (c.width, c.height);
        // open is called after setSize, so the children are laid out for the final size.
        overlay.open();
        EXPECT_EQ (Overlay::cardIn (overlay.getLocalBounds()), c.card);
        EXPECT_EQ (overlay.getTextBox()->getBounds(), c.textBox);
        EXPECT_EQ (overlay.getCloseButton()->getBounds(), c.closeButton);
    }
}

TEST (NoticesOverlay, ReopenedBeforeTheCleanUpKeepsTheTextBoxAndItsScroll)
{
    Overlay overlay;
    overlay.setSize (1200, 800);
    overlay.open();
    auto* box = overlay.getTextBox();
    // The scroll to 300 is read back, because the viewport clamps it to what the text allows.
    viewportOf (*box).setViewPosition (0, 300);
    const auto scrolled = viewportOf (*box).getViewPosition();
    ASSERT_GT (scrolled.y, 0) << "the text is too short to scroll";

    overlay.dismiss();
    // Reopening before any messages run, and so before the deferred release, must keep the same
    // text box and its scroll position.
    overlay.open();
    pumpMessages();

    EXPECT_TRUE (overlay.isVisible());
    ASSERT_EQ (overlay.getTextBox(), box);
    EXPECT_EQ (viewportOf (*box).getViewPosition(), scrolled);
}

TEST (NoticesOverlay, ReopenedAfterTheCleanUpStartsAgainAtTheFirstLine)
{
    Overlay overlay;
    overlay.setSize (1200, 800);
    overlay.open();
    const auto firstLine = viewportOf (*overlay.getTextBox()).getViewPosition();
    viewportOf (*overlay.getTextBox()).setViewPosition (0, 300);

    overlay.dismiss();
    EXPECT_FALSE (overlay.isVisible());
    // dismiss only hides the overlay; its children are released later, once the message loop runs.
    ASSERT_NE (overlay.getTextBox(), nullptr) << "dismiss released the children at once";
    pumpMessages();
    EXPECT_EQ (overlay.getTextBox(), nullptr);
    EXPECT_EQ (overlay.getCloseButton(), nullptr);

    overlay.open();
    ASSERT_NE (overlay.getTextBox(), nullptr);
    // After the release, open builds new children, which start at the first line with the notices
    // text.
    EXPECT_EQ (viewportOf (*overlay.getTextBox()).getViewPosition(), firstLine);
    EXPECT_TRUE (overlay.getTextBox()->getText().startsWith ("Third-party notices"));
}

TEST (NoticesOverlay, LongLinesScrollSidewaysInsteadOfWrapping)
{
    Overlay overlay;
    overlay.setSize (500, 300);
    overlay.open();
    auto& viewport = viewportOf (*overlay.getTextBox());
    // A single 200-character line cannot fit the 428-pixel box at this overlay size, so it must
    // scroll sideways rather than wrap.
    overlay.getTextBox()->setText (juce::String::repeatedString ("0123456789", 20), false);

    EXPECT_GT (viewport.getViewedComponent()->getWidth(), viewport.getViewWidth());
    EXPECT_TRUE (viewport.getHorizontalScrollBar().isVisible());
}

// A notice of the window's own takes the card with its title and wraps its sentence, a long path
// included, so it can be read whole; opening the notices afterwards brings their title and text back.
TEST (NoticesOverlay, AMessageWrapsInTheCardAndTheNoticesComeBackWhenOpened)
{
    Overlay overlay;
    overlay.setSize (500, 300);
    overlay.open();
    const auto sentence = "No web browser could be opened; the manual is at "
                        + juce::String::repeatedString ("/folder", 30) + "/index.html";
    // showMessage replaces the title and text; here the sentence must wrap so that no horizontal
    // scrolling is needed.
    overlay.showMessage ("Manual", sentence);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitle(), "Manual");
    EXPECT_EQ (overlay.getTextBox()->getText(), sentence);
    auto& viewport = viewportOf (*overlay.getTextBox());
    EXPECT_LE (viewport.getViewedComponent()->getWidth(), viewport.getViewWidth()) << "the sentence runs out of the card";
    EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible()) << "the card is too low for its sentence";

    // The card takes the height the sentence needs, with the box and button inside it.
    const auto card = overlay.card();
    EXPECT_LT (card.getHeight(), Overlay::cardIn (overlay.getLocalBounds()).getHeight());
    EXPECT_EQ (card.getCentre(), overlay.getLocalBounds().getCentre());
    EXPECT_TRUE (card.contains (overlay.getTextBox()->getBounds()));
    EXPECT_TRUE (card.contains (overlay.getCloseButton()->getBounds()));

    // open after a message restores the full-size card, the notices title and the notices text.
    overlay.open();
    EXPECT_EQ (overlay.card(), Overlay::cardIn (overlay.getLocalBounds()));
    EXPECT_EQ (overlay.getTitle(), "Third-party notices");
    EXPECT_TRUE (overlay.getTextBox()->getText().startsWith ("Third-party notices"));
}

TEST (NoticesOverlay, MenuItemOpensTheOverlayWhileItExists)
{
    juce::PopupMenu menu;
    auto overlay = std::make_unique<Overlay>();
    quillnotices::addMenuItem (menu, *overlay);

    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    const auto& item = items.getItem();
    // The UTF-8 bytes make a single character, U+2026, the horizontal ellipsis, which the next
    // check confirms.
    EXPECT_EQ (item.text, juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"));
    EXPECT_EQ (item.text.getLastCharacter(), juce::juce_wchar (0x2026));
    EXPECT_FALSE (items.next());

    // The action is copied out before the overlay is destroyed. The call after reset checks only
    // that the item still returns once its overlay is gone.
    const auto action = item.action;
    action();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_NE (overlay->getTextBox(), nullptr);

    overlay.reset();
    action();
}

TEST (NoticesOverlay, EmbeddedTextIsAsciiAndHasASectionForEveryListedComponent)
{
    Overlay overlay;
    overlay.open();
    const auto text = overlay.getTextBox()->getText();
    ASSERT_TRUE (text.isNotEmpty());

    for (auto ch : text)
        ASSERT_TRUE (ch == '\n' || (ch >= ' ' && ch < 0x7f)) << "character " << static_cast<int> (ch);

    const auto rule = juce::String::repeatedString ("=", 78);
    // Only the text before the first rule of 78 '=' signs is scanned as the numbered list.
    const auto contents = text.upToFirstOccurrenceOf (rule, false, false);
    int listed = 0;
    for (auto line : juce::StringArray::fromLines (contents))
    {
        line = line.trim();
        const auto number = line.upToFirstOccurrenceOf (". ", false, false);
        // upToFirstOccurrenceOf returns the whole line when ". " is absent, so the contains check
        // stops a line made only of digits from counting as an entry.
        if (number.isEmpty() || ! number.containsOnly ("0123456789") || ! line.contains (". "))
            continue;
        ++listed;
        // Entries must be numbered 1, 2, 3 and so on, with no gaps. Each entry must head its own
        // section, with a rule just above it.
        EXPECT_EQ (number.getIntValue(), listed) << line;
        EXPECT_TRUE (text.contains ("\n" + rule + "\n" + line + "\n")) << "no section for " << line;
    }
    EXPECT_GE (listed, 3);
}

/** A window that keeps the keys its children pass on. */
class Window : public juce::Component
{
public:
    bool keyPressed (const juce::KeyPress& key) override
    {
        // Every key is recorded and consumed, so passedOn counts exactly the keys that the overlay
        // lets through to its parent.
        passedOn.add (key);
        return true;
    }

    juce::Array<juce::KeyPress> passedOn;
};

class NoticesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests needing a real window are skipped when there is no X display or primary display.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
            || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";

        turn = std::make_unique<quillmoor::host::DisplayTurn>();
        window.setSize (1200, 800);
        // addChildComponent leaves the overlay hidden until open shows it. It fills the window, so
        // its card is the 1200 × 800 case: 240, 120, 720 × 560.
        window.addChildComponent (overlay);
        overlay.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        // The longer wait lets the window's peer appear on the desktop before the overlay is
        // opened.
        pumpMessages (200);
        overlay.open();
        pumpMessages();
    }

    void click (juce::Point<int> at)
    {
        auto* peer = window.getPeer();
        const auto time = juce::Time::currentTimeMillis();
        // Sends a button-down and then a button-up at the same point through the peer, so the
        // click takes the same path as a real one.
        for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time);
        pumpMessages();
    }

    // The key goes to the component with keyboard focus and, if that component does not take it,
    // on to its parents.
    bool press (const juce::KeyPress& key) { return window.getPeer()->handleKeyPress (key); }

    std::unique_ptr<quillmoor::host::DisplayTurn> turn; ///< the display, ours alone while the window is open
    Window window;
    Overlay overlay;
};

TEST_F (NoticesWindowTest, ClicksBesideTheCardAndOnCloseDismissOthersDoNot)
{
    struct Case
    {
        juce::Point<int> at;
        bool closes;
        const char* what;
    };
    // The card spans x 240 to 959 and y 120 to 679, so (959, 679) is inside and x 960 or y 119 is
    // just outside. The Close button at 848, 634, 96 × 28 has its centre at (896, 648).
    const Case cases[] = {
        { { 240, 120 }, false, "the card's top-left corner" },
        { { 400, 300 }, false, "the text box" },
        { { 959, 679 }, false, "the card's last pixel" },
        { { 960, 300 }, true, "just right of the card" },
        { { 600, 119 }, true, "just above the card" },
        { { 896, 648 }, true, "the Close button" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case reopens the overlay first, because an earlier case may have closed it.
        overlay.open();
        click (c.at);
        EXPECT_EQ (overlay.isVisible(), ! c.closes);
    }
}

TEST_F (NoticesWindowTest, EscapeClosesTheCardAndOtherKeysReachTheWindow)
{
    EXPECT_TRUE (overlay.hasKeyboardFocus (true));

    for (const auto& key : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('z'),
                             juce::KeyPress (juce::KeyPress::downKey) })
        press (key);
    EXPECT_TRUE (overlay.isVisible());
    // Space, 'z' and the down arrow all pass through the overlay to the window and leave it open.
    EXPECT_EQ (window.passedOn.size(), 3);

    // A click into the text to select some of it moves the focus there.
    click ({ 400, 300 });
    // Escape must close the overlay even with the focus in the text box, and it is consumed there
    // rather than reaching the window.
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (window.passedOn.size(), 3) << "Escape reached the window too";
}

} // namespace
