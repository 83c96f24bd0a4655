/*
 * Holds the behaviour every analysis display shares, plus a few level helpers. paint() draws a
 * 12-point title row, with the upper-cased title on the left and the subclass's caption on the
 * right. It then clips to the component and hands the rectangle from glass() to the subclass's
 * paintGlass. Each context helper calls its callback when one was given and otherwise returns a
 * fallback. The free functions fold a tick's frames into dB peaks and the deepest gain reduction.
 */
#include "HwDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

const FaceSpec& emptyFace()
{
    // A function-local static is built on first call and kept until program end, so the default
    // face reference a context holds stays valid.
    static const FaceSpec none;
    return none;
}

Display::Display (const DisplayContext& displayContext, juce::String displayTitle)
    : lnf (displayContext.lnf), title (std::move (displayTitle)), services (displayContext)
{
}

Display::~Display() = default;

juce::Font Display::font (float height, bool bold, float kerning) const
{
    auto f = theme().font (height, bold);
    // A kerning of exactly 0 returns the theme font untouched.
    return kerning != 0.0f ? f.withExtraKerningFactor (kerning) : f;
}

void Display::paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row)
{
    g.setColour (theme().displayInk);
    g.setFont (font (8.5f, true, 0.18f));
    g.drawText (title.toUpperCase(), row, juce::Justification::centredLeft, true);
}

void Display::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (showTitle)
    {
        // The row is inset 2 points at each side and 4 from the top; the width is clamped so a
        // very narrow component gives an empty row.
        const juce::Rectangle<float> row (bounds.getX() + 2.0f, bounds.getY() + 4.0f, std::max (0.0f, bounds.getWidth() - 4.0f), 12.0f);
        paintTitleRow (g, row);
        // The caption is a reading, so it is set in the values' ink, a size up from the title.
        if (const auto text = caption(); text.isNotEmpty())
        {
            g.setColour (theme().displayValue.withAlpha (0.85f));
            g.setFont (font (10.0f, true, 0.1f));
            g.drawText (text, row, juce::Justification::centredRight, true);
        }
    }

    // The saved state undoes the clip once paintGlass returns.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getLocalBounds());
    paintGlass (g, glass());
}

juce::Rectangle<float> Display::glass() const
{
    const auto b = getLocalBounds().toFloat();
    // Example: a 200 x 100 display with a title gives glass at (2, 24), 196 x 72; without a title
    // it is at (2, 8), 196 x 88.
    const float t = showTitle ? 20.0f : 4.0f;
    return { b.getX() + 2.0f, b.getY() + t + 4.0f, std::max (0.0f, b.getWidth() - 4.0f),
             std::max (0.0f, std::max (0.0f, b.getHeight() - t) - 8.0f) };
}

bool Display::traceOn (const juce::Identifier& key) const
{
    // The true fallback makes a switch read as on when no view reader was given.
    return static_cast<bool> (viewValue (key, true));
}

void Display::drawGridLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             juce::Justification justification) const
{
    g.setColour (theme().displayInk.withAlpha (0.8f));
    g.setFont (font (8.0f, false));
    g.drawText (text, area, justification, true);
}

juce::RangedAudioParameter* Display::findParam (const juce::String& id) const
{
    return services.findParam ? services.findParam (id) : nullptr;
}

juce::var Display::viewValue (const juce::Identifier& name, const juce::var& fallback) const
{
    return services.getView ? services.getView (name, fallback) : fallback;
}

void Display::setViewValue (const juce::Identifier& name, const juce::var& value) const
{
    if (services.setView)
        services.setView (name, value);
}

juce::String Display::expand (const juce::String& text) const
{
    return services.expand ? services.expand (text) : text;
}

float levelDb (double linear) noexcept
{
    // The negated test also catches NaN, zero and negatives. Example: 0.5 gives about -6.02 dB,
    // and 1e-7 would give -140, which is clamped to -120.
    if (! (linear > 0.0))
        return -120.0f;
    return std::max (-120.0f, static_cast<float> (20.0 * std::log10 (linear)));
}

std::pair<float, float> peakLevelsDb (const UiFeed& feed) noexcept
{
    // Starting at 0 means a tick with no frames yields -120 dB for both.
    float in = 0.0f, out = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        in = std::max (in, feed.frames[i].inPeak);
        out = std::max (out, feed.frames[i].outPeak);
    }
    return { levelDb (in), levelDb (out) };
}

float deepestReductionDb (const UiFeed& feed) noexcept
{
    // Starting at 0 keeps positive values out and returns 0 when every frame is bypassed; frames
    // at -3 and -6 give -6.
    float g = 0.0f;
    for (int i = 0; i < feed.frameCount; ++i)
        if (! feed.frames[i].bypassed)
            g = std::min (g, feed.frames[i].grDb);
    return g;
}

} // namespace quillmoor::hw
