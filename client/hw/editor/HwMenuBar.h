#pragma once

// The strip across the top of the editor: the maker's wordmark, the product's
// name, the preset group, A/B compare, undo and redo, the display switch, MIDI,
// settings and help. Every key is drawn in code; the bar lays the keys out,
// paints them, tracks the hovered one and reports clicks. What a click does is
// the editor's business.

#include "HwLookAndFeel.h"

#include <functional>
#include <optional>
#include <vector>

namespace quillmoor::hw
{

/** The keys of the menu bar, left to right. */
enum class MenuKey
{
    menu, save, preset, previous, next,
    a, b, copy, undo, redo,
    view, midi, settings, help
};

/** The editor's menu bar of hardware-like keys. */
class MenuBar : public juce::Component,
                public juce::TooltipClient
{
public:
    /** One key: which it is, its tooltip and where it sits (empty while hidden or not laid out). */
    struct Key
    {
        MenuKey id;
        juce::String tip;
        juce::Rectangle<float> area;
    };

    /** A bar with every key and nothing laid out yet. */
    MenuBar (const LookAndFeel& look, juce::Image wordmarkImage, const juce::String& shortName);

    /** The key's area; empty while it is hidden. */
    juce::Rectangle<float> keyArea (MenuKey key) const;

    /** The key whose area contains the point, if any. */
    std::optional<MenuKey> keyAt (juce::Point<float> point) const;

    /** The key being hovered, if any. */
    std::optional<MenuKey> hoveredKey() const noexcept { return hoverKey; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The hovered key's tip. */
    juce::String getTooltip() override;

    std::function<void (MenuKey)> onKey;                ///< a key was clicked
    std::function<juce::String()> presetName;           ///< text of the preset box
    std::function<bool()> presetModified;               ///< marks the name " *" once the settings left the preset
    std::function<int()> compareSlot;                   ///< 0 while editing A, 1 while editing B
    std::function<bool()> canUndo, canRedo;             ///< enable UNDO and REDO
    std::function<juce::String()> banner;               ///< MIDI learn banner, shown instead of the preset name
    std::function<bool()> learnMode;                    ///< lights the MIDI key's dot
    std::function<bool()> displayOpen;                  ///< lights the VIEW key
    bool hasDisplay = true;                             ///< the VIEW key exists
    juce::String subtitle;                              ///< second line under the product name

private:
    Key& find (MenuKey key);
    float placeRightGroup (float right, float top, float height);
    void placePresetGroup (float titleRight, float aLeft, float top, float height);
    void paintTitle (juce::Graphics& g) const;
    void paintPresetBox (juce::Graphics& g, const Key& key) const;
    void paintPresetName (juce::Graphics& g, juce::Rectangle<float> area) const;
    void paintKey (juce::Graphics& g, const Key& key) const;
    void paintIcon (juce::Graphics& g, MenuKey key, juce::Colour colour, juce::Rectangle<float> area) const;

    const LookAndFeel& lnf;
    juce::Image wordmark;
    juce::String productName;
    std::vector<Key> keys;
    juce::Rectangle<float> wordmarkArea, titleArea;
    std::optional<MenuKey> hoverKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};

} // namespace quillmoor::hw
