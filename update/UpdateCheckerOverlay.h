#pragma once

// The update card drawn over the editor: title, body, release notes, a
// progress bar with its status line and up to two buttons, on a dimmed
// backdrop that takes every click over the editor.

#include "UpdateChecker.h"

namespace quillmoor::update
{

/** The modal card of an update checker; it shows what the checker's state says. */
class UpdateChecker::Overlay : public juce::Component
{
public:
    /** A progress bar that animates while its value is negative (no fraction known). */
    class Bar : public juce::Component, private juce::Timer
    {
    public:
        Bar();

        /** Sets the value: 0 to 1, or negative for work without a known fraction. */
        void setValue (double newValue);

        /** The bar's value. */
        double getValue() const noexcept { return value; }

        /** The text drawn on the bar: the rounded percentage, or empty while the value is negative. */
        juce::String getText() const { return text; }

        void resized() override;
        void visibilityChanged() override;

    private:
        void timerCallback() override;
        void updateTimer();

        double value = 0.0;
        juce::ProgressBar bar { value };
        juce::String text;
    };

    /** A card for the checker. */
    explicit Overlay (UpdateChecker& owner);
    ~Overlay() override;

    /** Sets the texts and pieces of the checker's state, lays out and repaints. */
    void refresh();

    /** Sets the bar and the status line from the checker's progress. */
    void refreshProgress();

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The card's rectangle inside the overlay. */
    juce::Rectangle<int> getCard() const noexcept { return cardArea; }

    juce::Label title, body, status;
    juce::TextEditor notes;
    Bar bar;
    juce::TextButton primary, secondary;

private:
    static int textHeight (const juce::Label& label, int width);
    void layButton (juce::TextButton& button, juce::Rectangle<int>& row);

    UpdateChecker& checker;
    juce::Rectangle<int> cardArea;
    // Set by a click that opened the card while the editor had the keyboard;
    // only then does the card take the focus.
    bool takeFocus = false;

    friend class UpdateChecker;
};

} // namespace quillmoor::update
