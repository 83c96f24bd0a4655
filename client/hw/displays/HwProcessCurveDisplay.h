#pragma once

// The measured frequency response of the whole process and of each of its
// parts, over the output spectrum, with tags that mark where each part acts.

#include "HwPlotDrawing.h"
#include "HwSpectrum.h"

namespace quillmoor::hw
{

/** The frequency response of the whole process and of each of its parts, over the output spectrum. */
class ProcessCurveDisplay : public Display
{
public:
    /** Where a part acts: a chip with a leader line down to the curve. */
    struct Tag
    {
        juce::String label;
        float hz = 0.0f;      ///< where the tag points
        float db = 0.0f;      ///< the value found there
        size_t curve = 0;     ///< the curve the leader reaches
    };

    /** The face names the parts and gives the plot's range. */
    explicit ProcessCurveDisplay (const DisplayContext& context);

    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    std::vector<std::pair<juce::String, juce::Identifier>> traceKeys() const override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;
    void paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row) override;
    juce::String caption() const override;
    std::vector<MeasureNeed> measureNeeds() const override;
    void measured (size_t need, const MeasureResult& result) override { setCurve (need, result.curve); }

    /** Moves a curve into slot i and repaints; an index outside the slots is ignored. */
    void setCurve (size_t i, Curve curve);

    /** Every slot holds a measured curve (also when there are none). */
    bool hasCurves() const;

    /** Curve i at a frequency; 0 for an index outside the slots or an empty curve. */
    float responseAt (size_t i, float hz) const;

    /** The tags of every part whose curve and the whole curve have arrived. */
    std::vector<Tag> tags() const;

    /** Where the chips of these tags sit in a plot: over their frequency, stacked 18 points apart when they would touch. */
    std::vector<juce::Rectangle<float>> chipAreas (juce::Rectangle<float> plot, const std::vector<Tag>& list) const;

    SpectrumTrace spectrum;     ///< the output spectrum
    std::vector<Curve> curves;  ///< 0: the whole process; i: with part i - 1 zeroed

private:
    void paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintSpectrum (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintCurves (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintTags (juce::Graphics& g, juce::Rectangle<float> plot) const;
    float yOf (juce::Rectangle<float> plot, float db) const;
};

} // namespace quillmoor::hw
