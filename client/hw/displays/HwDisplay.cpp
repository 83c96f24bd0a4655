#include "HwDisplay.h"

#include "HwCurveDisplays.h"
#include "HwEqCurveDisplay.h"
#include "HwHarmonicsDisplays.h"
#include "HwLevelDisplays.h"

#include <cmath>

namespace quillmoor::hw
{

Display::Display (const LookAndFeel& look, juce::String displayTitle)
    : lnf (look), title (std::move (displayTitle))
{
}

Display::~Display() = default;

juce::Font Display::font (float height, bool bold, float kerning) const
{
    auto f = theme().font (height, bold);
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
        const juce::Rectangle<float> row (bounds.getX() + 2.0f, bounds.getY() + 4.0f, std::max (0.0f, bounds.getWidth() - 4.0f), 12.0f);
        paintTitleRow (g, row);
        if (const auto text = caption(); text.isNotEmpty())
        {
            g.setColour (theme().displayInk.withAlpha (0.7f));
            g.setFont (font (8.5f, false, 0.18f));
            g.drawText (text, row, juce::Justification::centredRight, true);
        }
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getLocalBounds());
    paintGlass (g, glass());
}

juce::Rectangle<float> Display::glass() const
{
    const auto b = getLocalBounds().toFloat();
    const float t = showTitle ? 20.0f : 4.0f;
    return { b.getX() + 2.0f, b.getY() + t + 4.0f, std::max (0.0f, b.getWidth() - 4.0f),
             std::max (0.0f, std::max (0.0f, b.getHeight() - t) - 8.0f) };
}

bool Display::traceOn (const juce::Identifier& key) const
{
    return getView ? static_cast<bool> (getView (key, true)) : true;
}

void Display::drawGridLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             juce::Justification justification) const
{
    g.setColour (theme().displayInk.withAlpha (0.8f));
    g.setFont (font (8.0f, false));
    g.drawText (text, area, justification, true);
}

float levelDb (double linear) noexcept
{
    if (! (linear > 0.0))
        return -120.0f;
    return std::max (-120.0f, static_cast<float> (20.0 * std::log10 (linear)));
}

std::unique_ptr<Display> makeDisplay (DisplayKind kind, const LookAndFeel& lnf, const FaceSpec& face)
{
    switch (kind)
    {
        case DisplayKind::readouts:      return std::make_unique<ReadoutsDisplay> (lnf);
        case DisplayKind::grHistory:     return std::make_unique<GrHistoryDisplay> (lnf);
        case DisplayKind::transfer:      return std::make_unique<TransferDisplay> (lnf);
        case DisplayKind::eqCurve:       return std::make_unique<EqCurveDisplay> (lnf);
        case DisplayKind::envelope:      return std::make_unique<EnvelopeDisplay> (lnf);
        case DisplayKind::harmonics:     return std::make_unique<HarmonicsDisplay> (lnf);
        case DisplayKind::needle:        return std::make_unique<NeedleDisplay> (lnf, face.needleSource);
        case DisplayKind::processCurve:  return std::make_unique<ProcessCurveDisplay> (lnf, face);
        case DisplayKind::stereoScope:   return std::make_unique<StereoScopeDisplay> (lnf);
        case DisplayKind::paramReadouts: return std::make_unique<ParamReadoutsDisplay> (lnf, face);
        case DisplayKind::waveform:      return std::make_unique<WaveformDisplay> (lnf, "Waveform");
        case DisplayKind::waveshaper:    return std::make_unique<WaveshaperDisplay> (lnf, "Transfer");
        case DisplayKind::harmonicBars:  return std::make_unique<HarmonicBarsDisplay> (lnf, "Harmonics");
    }
    return nullptr;
}

} // namespace quillmoor::hw
