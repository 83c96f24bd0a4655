#pragma once

// The equaliser display: the unit's measured frequency response over the
// input and output spectra, a draggable node per EQ band sitting on that
// curve, and in tall layouts a strip of cards with each band's settings.
// Dragging a node sets the band's frequency and gain parameters.

#include "HwPlotDrawing.h"
#include "HwSpectrum.h"

namespace quillmoor::hw
{

/** The measured response with one node per EQ band; the nodes set the bands' parameters. */
class EqCurveDisplay : public Display
{
public:
    /** Draws the face's bands, over a plot of the face's range (18 dB when it gives none). */
    explicit EqCurveDisplay (const DisplayContext& context);

    /** Analyses the input and output histories into peak-held spectra. */
    void feed (const UiFeed& feed) override;
    bool wantsSamples() const override { return true; }
    std::vector<std::pair<juce::String, juce::Identifier>> traceKeys() const override;
    void paintGlass (juce::Graphics& g, juce::Rectangle<float> glass) override;

    /** The unit's response at the current settings. */
    std::vector<MeasureNeed> measureNeeds() const override;
    /** Takes the measured response. */
    void measured (size_t need, const MeasureResult& result) override { juce::ignoreUnused (need); setResponse (result.curve); }

    /** Replaces the measured response whole and repaints; the nodes move onto it. */
    void setResponse (Curve curve);

    /** The plot: the glass less its label margins and, when shown, the band strip. */
    juce::Rectangle<float> plotArea() const;

    /** The band strip at the bottom of a tall glass; empty otherwise. */
    juce::Rectangle<float> stripArea() const;

    /** The plot x of a frequency, 20 Hz..20 kHz on a log axis. */
    float xFor (float hz) const;

    /** The plot y of a gain, +-rangeDb about the middle. */
    float yFor (float db) const;

    /** A band's current frequency in Hz; 0 or less when a stepped switch turns it off. */
    float bandHz (const FaceSpec::EqBand& band) const;

    /** Whether a band is active: not switched off by its frequency steps or its enable parameter. */
    bool bandIn (const FaceSpec::EqBand& band) const;

    /** How many bands are active. */
    int bandsShown() const;

    /** The measured response at a frequency; 0 while none has arrived. */
    float responseAt (float hz) const;

    /** Band i's node on the curve; empty when the band is off, the curve is missing or hidden. */
    juce::Rectangle<float> nodeArea (int i) const;

    /** A band's frequency as its card shows it ("250 Hz", "2.5k Hz", "OFF"). */
    juce::String bandValue (const FaceSpec::EqBand& band) const;

    /** A band's gain, Q and shape as its card shows them. */
    juce::String bandDetail (const FaceSpec::EqBand& band) const;

    /** Sets band i's frequency and gain parameters from a point in the plot. */
    void moveBand (int i, juce::Point<float> point);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

    Spectrum analysis;                              ///< the transform both spectra share
    std::array<float, Spectrum::bins> rawPre {};    ///< the input spectrum of the last tick, dB
    std::array<float, Spectrum::bins> rawPost {};   ///< the output spectrum of the last tick, dB
    std::array<float, Spectrum::bins> pre {};       ///< the shown, peak-held input spectrum, dB
    std::array<float, Spectrum::bins> post {};      ///< the shown, peak-held output spectrum, dB
    double sampleRate = 44100.0;                    ///< the rate of the analysed samples
    bool hasSpectrum = false;                       ///< a spectrum has been computed
    Curve response;                                 ///< the measured response, (Hz, dB)
    std::vector<FaceSpec::EqBand> bands;            ///< the unit's bands, in card order
    float rangeDb = 18.0f;                          ///< half-height of the plot, dB
    int dragBand = -1;                              ///< the band being dragged, -1 for none

private:
    juce::RangedAudioParameter* param (const juce::String& id) const;
    void gesture (int i, bool starting);
    juce::Path spectrumPath (const std::array<float, Spectrum::bins>& spectrum, juce::Rectangle<float> plot) const;
    void paintLegend (juce::Graphics& g, juce::Rectangle<float> glass, juce::Rectangle<float> plot) const;
    void paintLevelGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintSpectra (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintResponse (juce::Graphics& g) const;
    void paintNodes (juce::Graphics& g) const;
    void paintStrip (juce::Graphics& g, juce::Rectangle<float> strip) const;
    float cardAlpha (const FaceSpec::EqBand& band) const;
};

} // namespace quillmoor::hw
