/*
 * Builds and draws the update card from what the checker reports. refresh() reads the checker's
 * card(), sets each piece's text and visibility, then lays out and repaints. resized() measures
 * the visible text to size a card centred on the dimmed backdrop, stacks the pieces from the top,
 * and puts the buttons right-aligned along the bottom. The Bar repaints on a timer only while its
 * value is negative and it is on screen. Button clicks and Escape are passed back to the checker.
 */
#include "UpdateCheckerOverlay.h"

#include <cmath>

namespace quillmoor::update
{
namespace
{
constexpr int margin = 22;
constexpr int buttonHeight = 34;
constexpr int barHeight = 18;
constexpr int statusHeight = 18;

void setText (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    // An empty text hides the label, so textHeight() gives it 0 and resized() leaves it no room.
    label.setVisible (text.isNotEmpty());
}

void setText (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setVisible (text.isNotEmpty());
}

/** Takes the piece of the given height off the top of the area, clipped to what is left. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int gap, int height)
{
    area.removeFromTop (std::min (gap, area.getHeight()));
    return area.removeFromTop (std::min (height, area.getHeight()));
}
} // namespace

UpdateChecker::Overlay::Bar::Bar()
{
    addAndMakeVisible (bar);
    bar.setPercentageDisplay (false);
}

void UpdateChecker::Overlay::Bar::setValue (double newValue)
{
    value = newValue;
    // For example, 0.426 shows "43%", and any negative value shows no text.
    text = value >= 0.0 ? juce::String (juce::roundToInt (value * 100.0)) + "%" : juce::String();
    bar.setTextToDisplay (text);
    bar.repaint();
    updateTimer();
}

void UpdateChecker::Overlay::Bar::resized() { bar.setBounds (getLocalBounds()); }

void UpdateChecker::Overlay::Bar::visibilityChanged() { updateTimer(); }

void UpdateChecker::Overlay::Bar::timerCallback() { bar.repaint(); }

void UpdateChecker::Overlay::Bar::updateTimer()
{
    // The timer runs only for work with no known fraction that is on screen; visibilityChanged()
    // calls this again, so a hidden bar stops repainting.
    if (value < 0.0 && isShowing())
        startTimerHz (30);
    else
        stopTimer();
}

UpdateChecker::Overlay::Overlay (UpdateChecker& owner) : checker (owner)
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    title.setFont (juce::Font (19.0f, juce::Font::bold));
    body.setFont (juce::Font (14.5f));
    status.setFont (juce::Font (13.0f));
    title.setJustificationType (juce::Justification::topLeft);
    body.setJustificationType (juce::Justification::topLeft);
    status.setJustificationType (juce::Justification::centredLeft);
    title.setBorderSize ({});
    body.setBorderSize ({});

    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setFont (juce::Font (14.0f));

    primary.setComponentID ("primary");
    secondary.setComponentID ("secondary");

    for (auto* button : { &primary, &secondary })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (true);
    }

    primary.onClick = [this] { checker.primaryClicked(); };
    secondary.onClick = [this] { checker.secondaryClicked(); };

    // The pieces are added hidden; refresh() decides which ones show.
    for (auto* piece : std::initializer_list<juce::Component*> { &title, &body, &notes, &bar, &status, &primary, &secondary })
        addChildComponent (piece);
}

UpdateChecker::Overlay::~Overlay() { setLookAndFeel (nullptr); }

void UpdateChecker::Overlay::refresh()
{
    // Focus is read before any button is hidden, because hiding the focused button would lose that
    // fact.
    const auto hadFocus = hasKeyboardFocus (true);
    const auto shown = checker.card();

    setText (title, shown.title);
    setText (body, shown.body);
    setText (primary, shown.primary);
    setText (secondary, shown.secondary);
    notes.setText (shown.notes, false);
    notes.setVisible (shown.showNotes);
    bar.setVisible (shown.showProgress);
    status.setVisible (shown.showProgress);

    refreshProgress();
    resized();
    repaint();

    // A result that arrives later never takes the keyboard from the host.
    if (isShowing() && (takeFocus || hadFocus))
    {
        if (primary.isVisible())
            primary.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }

    // takeFocus applies to one refresh only, so later results never move the focus.
    takeFocus = false;
}

void UpdateChecker::Overlay::refreshProgress()
{
    const auto [text, value] = checker.progressText();
    status.setText (text, juce::dontSendNotification);
    bar.setValue (value);
}

int UpdateChecker::Overlay::textHeight (const juce::Label& label, int width)
{
    if (! label.isVisible())
        return 0;

    juce::AttributedString text;
    text.append (label.getText(), label.getFont());
    juce::TextLayout layout;
    layout.createLayout (text, static_cast<float> (width));
    // The 4 pixels of slack keep the last line from being clipped by rounding.
    return static_cast<int> (std::ceil (layout.getHeight())) + 4;
}

void UpdateChecker::Overlay::layButton (juce::TextButton& button, juce::Rectangle<int>& row)
{
    if (! button.isVisible())
        return;

    const auto best = button.getBestWidthForHeight (buttonHeight);
    // A narrow label still gets a 96-pixel button: a best width of 60 gives 96, and 100 gives 124;
    // the row's width caps both.
    const auto width = std::min (best < 73 ? 96 : best + 24, row.getWidth());
    button.setBounds (row.removeFromRight (width));
    row.removeFromRight (std::min (10, row.getWidth()));
}

void UpdateChecker::Overlay::resized()
{
    // The card is at most 460 pixels wide, with 16 pixels at each side. For example, an overlay
    // 400 wide gives a card of 368 and text 324 wide.
    const auto cardWidth = std::min (getWidth(), 492) - 32;
    const auto textWidth = cardWidth - 2 * margin;
    const auto h = textHeight (title, textWidth);
    const auto b = textHeight (body, textWidth);
    const auto hasButton = primary.isVisible() || secondary.isVisible();

    // The fixed parts: 8 between title and body, 54 for the button row, 56 for bar and status
    // (14+18+6+18), and 44 for the two margins.
    auto content = (b == 0 ? h : h + b + 8) + (hasButton ? 54 : 0) + (bar.isVisible() ? 56 : 0) + 44;
    auto notesHeight = 0;

    if (notes.isVisible())
    {
        const auto room = getHeight() - 32 - content;
        // For example, height 600 with content 200 leaves room 368, so the notes get
        // min(368,150)-10 = 140. With room under 58 the notes still get 48, and the card is then
        // clipped below.
        notesHeight = room >= 58 ? std::min (room, 150) - 10 : 48;
        content += notesHeight + 10;
    }

    // The card is never taller than the overlay minus 32, which is what makes takeTop's clipping
    // matter.
    cardArea = juce::Rectangle<int> (cardWidth, std::min (content, getHeight() - 32)).withCentre (getLocalBounds().getCentre());

    auto inside = cardArea.reduced (margin);
    auto buttons = hasButton ? inside.removeFromBottom (std::min (buttonHeight, inside.getHeight())) : juce::Rectangle<int>();

    title.setBounds (takeTop (inside, 0, h));
    body.setBounds (takeTop (inside, 8, b));

    if (notes.isVisible())
        notes.setBounds (takeTop (inside, 10, notesHeight));

    if (bar.isVisible())
    {
        bar.setBounds (takeTop (inside, 14, barHeight));
        status.setBounds (takeTop (inside, 6, statusHeight));
    }

    layButton (primary, buttons);

    // Without a primary button, the secondary one still keeps a 10-pixel gap from the right edge.
    if (! primary.isVisible())
        buttons.removeFromRight (std::min (10, buttons.getWidth()));

    layButton (secondary, buttons);
}

void UpdateChecker::Overlay::paint (juce::Graphics& g)
{
    // The backdrop is painted across the whole overlay; with the card's click interception it
    // covers the editor.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (background);
    g.fillRoundedRectangle (cardArea.toFloat(), 10.0f);
    g.setColour (background.contrasting (0.18f));
    g.drawRoundedRectangle (cardArea.toFloat().reduced (0.5f), 10.0f, 1.0f);
}

bool UpdateChecker::Overlay::keyPressed (const juce::KeyPress& key)
{
    // Keys the card does not use pass on to the host (space keeps playing).
    return key == juce::KeyPress::escapeKey && checker.escapePressed();
}

} // namespace quillmoor::update
