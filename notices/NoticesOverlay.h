#pragma once

// The card drawn over the whole plug-in window for the third-party notices,
// and for the window's own short notices (where to find a page no browser
// could open): a title, the text in a scrollable read-only box whose text can
// be selected and copied, and a Close button. It needs nothing but JUCE and
// its own embedded text.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quillnotices
{

/** The notices card; hidden until opened, closed by its button, by Escape or by a click beside the card. */
class Overlay : public juce::Component
{
public:
    /** A hidden overlay that wants the keyboard and takes every click over its bounds. */
    Overlay();
    ~Overlay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Shows the third-party notices in front with the keyboard focus, reading their text again only if
        it was released or the card showed something else. */
    void open();

    /** Shows a short notice of the window's own in the same card, its text wrapped. */
    void showMessage (const juce::String& heading, const juce::String& text);

    /** The title the card shows. */
    const juce::String& getTitle() const noexcept { return title; }

    /** Hides the card and releases its text box and button once the message queue gets round to it. */
    void dismiss();

    /** The notices card's rectangle inside an overlay of the given bounds: centred, 200 x 160 to 720 x 560. */
    static juce::Rectangle<int> cardIn (juce::Rectangle<int> bounds) noexcept;

    /** The card's rectangle now: the notices card, or a short notice's, as high as its text needs. */
    juce::Rectangle<int> card() const noexcept { return cardArea; }

    /** The text box while the card has its children, otherwise null. */
    juce::TextEditor* getTextBox() const noexcept { return textBox.get(); }

    /** The Close button while the card has its children, otherwise null. */
    juce::TextButton* getCloseButton() const noexcept { return closeButton.get(); }

    juce::Colour cardColour { 0xff1c1e22 };   ///< fill of the card
    juce::Colour inkColour { 0xffe8e8e8 };    ///< title, text and the text box outline
    juce::Colour accentColour { 0xff3a78f2 }; ///< fill of the Close button
    juce::Colour fieldColour { 0xff121417 };  ///< background of the text box

private:
    void createChildren();
    void fill (const juce::String& heading, const juce::String& text, bool wrap);
    void present();
    juce::Rectangle<int> layOutCard() const;

    juce::String title;
    juce::Rectangle<int> cardArea;   // where the card is, as resized() laid it out
    bool wrapped = false;   // a short notice of the window's own

    // Declared in this order so that the button goes before the text box.
    std::unique_ptr<juce::TextEditor> textBox;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

/** Appends the "Third-party notices…" item to a menu; choosing it opens the overlay while the overlay exists. */
void addMenuItem (juce::PopupMenu& menu, Overlay& overlay);

} // namespace quillnotices
