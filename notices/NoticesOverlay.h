#pragma once

// The third-party notices card drawn over the whole plug-in window: a title,
// the notices text in a scrollable read-only box and a Close button. It needs
// nothing but JUCE and its own embedded text.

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

    /** Shows the card in front with the keyboard focus, reading the text again only if it was released. */
    void open();

    /** Hides the card and releases its text box and button once the message queue gets round to it. */
    void dismiss();

    /** The card's rectangle inside an overlay of the given bounds: centred, 200 x 160 to 720 x 560. */
    static juce::Rectangle<int> cardIn (juce::Rectangle<int> bounds) noexcept;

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

    // Declared in this order so that the button goes before the text box.
    std::unique_ptr<juce::TextEditor> textBox;
    std::unique_ptr<juce::TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

/** Appends the "Third-party notices…" item to a menu; choosing it opens the overlay while the overlay exists. */
void addMenuItem (juce::PopupMenu& menu, Overlay& overlay);

} // namespace quillnotices
