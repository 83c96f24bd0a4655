#include "NoticesOverlay.h"

#include <QuillNoticesData.h>

namespace quillnotices
{
namespace
{
/** The embedded notices text, decoded by its size; empty when the build carries none. */
juce::String noticesText()
{
    for (int i = 0; i < QuillNoticesData::namedResourceListSize; ++i)
    {
        const char* const name = QuillNoticesData::namedResourceList[i];
        if (juce::String (QuillNoticesData::getNamedResourceOriginalFilename (name)) != "THIRD-PARTY-NOTICES.txt")
            continue;

        int size = 0;
        if (const char* data = QuillNoticesData::getNamedResource (name, size))
            return juce::String::fromUTF8 (data, size);
    }
    return {};
}
} // namespace

Overlay::Overlay()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

Overlay::~Overlay() = default;

juce::Rectangle<int> Overlay::cardIn (juce::Rectangle<int> bounds) noexcept
{
    const int cardW = std::max (std::min (bounds.getWidth(), 760), 240) - 40;
    const int cardH = std::max (std::min (bounds.getHeight(), 600), 200) - 40;
    return { bounds.getX() + (bounds.getWidth() - cardW) / 2, bounds.getY() + (bounds.getHeight() - cardH) / 2, cardW, cardH };
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    if (! cardIn (getLocalBounds()).contains (e.getPosition()))
        dismiss();
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto card = cardIn (getLocalBounds());
    g.setColour (cardColour);
    g.fillRoundedRectangle (card.toFloat(), 8.0f);

    g.setColour (inkColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Third-party notices", card.getX() + 16, card.getY(), card.getWidth() - 32, 40,
                juce::Justification::centredLeft, true);
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void Overlay::resized()
{
    if (textBox == nullptr || closeButton == nullptr)
        return;

    const auto card = cardIn (getLocalBounds());
    closeButton->setBounds (card.getRight() - 112, card.getBottom() - 46, 96, 28);
    textBox->setBounds (card.getX() + 16, card.getY() + 44, card.getWidth() - 32, card.getHeight() - 100);
}

void Overlay::open()
{
    if (textBox == nullptr)
        createChildren();

    resized();
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

void Overlay::dismiss()
{
    setVisible (false);

    // Called from the Close button's own click, so the children go later,
    // unless the card was opened again in the meantime.
    juce::MessageManager::callAsync ([overlay = juce::Component::SafePointer<Overlay> (this)]
    {
        if (overlay == nullptr || overlay->isVisible())
            return;
        overlay->textBox.reset();
        overlay->closeButton.reset();
    });
}

void Overlay::createChildren()
{
    textBox = std::make_unique<juce::TextEditor> (juce::String(), juce::juce_wchar (0));
    textBox->setMultiLine (true, false);
    textBox->setReadOnly (true);
    textBox->setCaretVisible (false);
    textBox->setScrollbarsShown (true);
    textBox->setColour (juce::TextEditor::backgroundColourId, fieldColour);
    textBox->setColour (juce::TextEditor::textColourId, inkColour);
    textBox->setColour (juce::TextEditor::outlineColourId, inkColour.withAlpha (0.2f));
    textBox->setColour (juce::TextEditor::focusedOutlineColourId, inkColour.withAlpha (0.2f));
    textBox->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    textBox->setText (noticesText(), false);
    textBox->moveCaretToTop (false);
    addAndMakeVisible (*textBox);

    closeButton = std::make_unique<juce::TextButton> ("Close");
    closeButton->setColour (juce::TextButton::buttonColourId, accentColour);
    closeButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeButton->onClick = [this] { dismiss(); };
    closeButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (*closeButton);
}

void addMenuItem (juce::PopupMenu& menu, Overlay& overlay)
{
    menu.addItem (juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"),
                  [target = juce::Component::SafePointer<Overlay> (&overlay)]
                  {
                      if (target != nullptr)
                          target->open();
                  });
}

} // namespace quillnotices
