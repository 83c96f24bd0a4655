#include "NoticesOverlay.h"

#include <QuillNoticesData.h>

namespace quillnotices
{
namespace
{
const juce::String noticesTitle ("Third-party notices");
constexpr int chromeHeight = 100;        // the title above the text box and the button row under it
constexpr int messageCardHeight = 160;   // the least a short notice's card takes

juce::Font messageFont() { return juce::Font (15.0f); }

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

// The notices fill the card; a short notice takes only the height its text needs, and a line to spare.
juce::Rectangle<int> Overlay::layOutCard() const
{
    const auto full = cardIn (getLocalBounds());
    if (! wrapped || textBox == nullptr)
        return full;

    // Laid out as the text box does, a word too long for a line broken inside it.
    juce::GlyphArrangement lines;
    lines.addJustifiedText (messageFont(), textBox->getText(), 0.0f, 0.0f, static_cast<float> (full.getWidth() - 48),
                            juce::Justification::left);
    const auto height = lines.getBoundingBox (0, -1, true).getHeight() + messageFont().getHeight();
    const auto needed = static_cast<int> (std::ceil (height)) + chromeHeight;
    return full.withSizeKeepingCentre (full.getWidth(), juce::jlimit (messageCardHeight, full.getHeight(), needed));
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    if (! cardArea.contains (e.getPosition()))
        dismiss();
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto area = cardArea;
    g.setColour (cardColour);
    g.fillRoundedRectangle (area.toFloat(), 8.0f);

    g.setColour (inkColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (title, area.getX() + 16, area.getY(), area.getWidth() - 32, 40,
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
    // Laid out here once rather than on every paint and click: a short notice's height needs its text set out.
    cardArea = layOutCard();
    if (textBox == nullptr || closeButton == nullptr)
        return;

    const auto area = cardArea;
    closeButton->setBounds (area.getRight() - 112, area.getBottom() - 46, 96, 28);
    textBox->setBounds (area.getX() + 16, area.getY() + 44, area.getWidth() - 32, area.getHeight() - chromeHeight);
}

void Overlay::open()
{
    if (textBox == nullptr || title != noticesTitle)
        fill (noticesTitle, noticesText(), false);

    present();
}

void Overlay::showMessage (const juce::String& heading, const juce::String& text)
{
    fill (heading, text, true);
    present();
}

void Overlay::fill (const juce::String& heading, const juce::String& text, bool wrap)
{
    if (textBox == nullptr)
        createChildren();

    title = heading;
    wrapped = wrap;
    textBox->setMultiLine (true, wrap);
    textBox->setFont (wrap ? messageFont()
                           : juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    textBox->setText (text, false);
    textBox->moveCaretToTop (false);
    repaint();
}

void Overlay::present()
{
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
    textBox->setReadOnly (true);
    textBox->setCaretVisible (false);
    textBox->setScrollbarsShown (true);
    textBox->setColour (juce::TextEditor::backgroundColourId, fieldColour);
    textBox->setColour (juce::TextEditor::textColourId, inkColour);
    textBox->setColour (juce::TextEditor::outlineColourId, inkColour.withAlpha (0.2f));
    textBox->setColour (juce::TextEditor::focusedOutlineColourId, inkColour.withAlpha (0.2f));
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
