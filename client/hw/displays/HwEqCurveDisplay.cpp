// The equaliser display: spectra, measured response, band nodes and cards,
// and the drag that sets a band's frequency and gain.

#include "HwEqCurveDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
// Starting value of both held spectra, so bins read as silence until the first analysis.
constexpr float floorDb = -140.0f;
constexpr float holdFallDb = 1.5f;      // per tick: 45 dB/s at 30 Hz
constexpr float nodeSize = 18.0f;
constexpr float nodeReach = 4.0f;       // a node answers the pointer this far around it
constexpr float stripHeight = 74.0f;
// The band strip appears only when the glass is at least this tall, leaving room for the plot
// above it.
constexpr float tallGlass = 300.0f;

const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

/** A gain as a card writes it: "+3.0 dB", "-2.5 dB", "0.0 dB". */
juce::String gainFigure (float db)
{
    // Values within 0.05 dB of zero print as 0.0, so a tiny cut does not read as -0.0 dB. Only
    // gains above 0.05 get a plus sign.
    const float shown = std::abs (db) < 0.05f ? 0.0f : db;
    return (db > 0.05f ? "+" : "") + juce::String (shown, 1) + " dB";
}

/** A parameter's value in its own units. */
float plainValue (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }
} // namespace

// A non-positive range from the face falls back to plus or minus 18 dB.
EqCurveDisplay::EqCurveDisplay (const DisplayContext& context)
    : Display (context, "Response"),
      bands (context.face.eqBands),
      rangeDb (context.face.eqRangeDb > 0.0f ? context.face.eqRangeDb : 18.0f)
{
    showTitle = false;
    pre.fill (floorDb);
    post.fill (floorDb);
}

// The unit's response once its ramps have settled at the setting.
std::vector<MeasureNeed> EqCurveDisplay::measureNeeds() const
{
    return { { Measure::response, {}, face().responseSetting > 0.0f ? face().responseSetting : 0.3 } };
}

std::vector<std::pair<juce::String, juce::Identifier>> EqCurveDisplay::traceKeys() const
{
    return { { "PRE", view::tracePre }, { "POST", view::tracePost }, { "CURVE", view::traceCurve } };
}

void EqCurveDisplay::setResponse (Curve curve)
{
    response = std::move (curve);
    repaint();
}

void EqCurveDisplay::feed (const UiFeed& feed)
{
    // The rate is kept even when the feed is skipped below, and falls back to 44100 when the feed
    // reports none.
    sampleRate = feed.sampleRate > 0.0 ? feed.sampleRate : 44100.0;
    // Analysis needs fresh samples and at least one full window of input history; otherwise the
    // held spectra are left as they are.
    if (feed.newSamples < 1 || feed.inMid == nullptr || feed.historyLength < Spectrum::size)
        return;
    analysis.analyse (feed.inMid + (feed.historyLength - Spectrum::size), Spectrum::size, rawPre.data());
    // Without an output history the output reads as silence rather than as memory it does not own.
    const int n = feed.outMid != nullptr ? std::min (feed.historyLength, Spectrum::size) : 0;
    analysis.analyse (feed.outMid != nullptr ? feed.outMid + (feed.historyLength - n) : nullptr, n, rawPost.data());
    // Peak hold: each bin falls 1.5 dB per feed until a louder reading lifts it. A bin held at -40
    // with a new reading of -50 shows -41.5.
    for (size_t k = 0; k < pre.size(); ++k)
    {
        pre[k] = std::max (pre[k] - holdFallDb, rawPre[k]);
        post[k] = std::max (post[k] - holdFallDb, rawPost[k]);
    }
    hasSpectrum = true;
    repaint();
}

juce::Rectangle<float> EqCurveDisplay::plotArea() const
{
    const auto g = glass();
    // The plot keeps 30 px at the left and top for labels and 34 px at the right. It gives up a
    // further 100 px of height when the band strip is shown.
    const float h = stripArea().isEmpty() ? g.getHeight() - 46.0f : g.getHeight() - 146.0f;
    return { g.getX() + 30.0f, g.getY() + 30.0f, std::max (0.0f, g.getWidth() - 64.0f), std::max (0.0f, h) };
}

juce::Rectangle<float> EqCurveDisplay::stripArea() const
{
    const auto g = glass();
    if (bands.empty() || g.getHeight() < tallGlass)
        return {};
    return { g.getX(), g.getBottom() - stripHeight, g.getWidth(), stripHeight };
}

float EqCurveDisplay::xFor (float hz) const
{
    return logFrequencyX (plotArea(), juce::jlimit (20.0f, 20000.0f, hz));
}

float EqCurveDisplay::yFor (float db) const
{
    const auto p = plotArea();
    // 0 dB is the plot's centre and plus or minus rangeDb its edges, clamped. With a range of 18,
    // +9 dB sits a quarter of the height above the centre.
    return p.getY() + p.getHeight() / 2 - juce::jlimit (-1.0f, 1.0f, db / rangeDb) * p.getHeight() / 2;
}

juce::RangedAudioParameter* EqCurveDisplay::param (const juce::String& id) const
{
    return id.isNotEmpty() ? findParam (id) : nullptr;
}

float EqCurveDisplay::bandHz (const FaceSpec::EqBand& band) const
{
    // A continuous frequency is the plain value, times 1000 when the parameter's label is kHz. A
    // stepped one picks the step nearest the normalised value: with 4 steps, a value of 0.4 gives
    // round(1.2) = step 1.
    if (auto* p = param (band.freqParam))
    {
        if (band.freqSteps.empty())
            return plainValue (*p) * (p->getLabel() == "kHz" ? 1000.0f : 1.0f);
        const int n = static_cast<int> (band.freqSteps.size());
        const int index = n == 1 ? 0 : juce::jlimit (0, n - 1, juce::roundToInt (p->getValue() * static_cast<float> (n - 1)));
        return band.freqSteps[static_cast<size_t> (index)];
    }
    // Without a frequency parameter, the band uses its fixed frequency, or 1 kHz if it has none.
    return band.fixedHz > 0.0f ? band.fixedHz : 1000.0f;
}

bool EqCurveDisplay::bandIn (const FaceSpec::EqBand& band) const
{
    // A stepped band set to a step of 0 Hz or less is out. Otherwise it is in, unless an enable
    // parameter reads below 0.5.
    if (! band.freqSteps.empty() && bandHz (band) <= 0.0f)
        return false;
    const auto* enable = param (band.enableParam);
    return enable == nullptr || enable->getValue() >= 0.5f;
}

int EqCurveDisplay::bandsShown() const
{
    return static_cast<int> (std::count_if (bands.begin(), bands.end(), [this] (const auto& b) { return bandIn (b); }));
}

float EqCurveDisplay::responseAt (float hz) const
{
    return hw::responseAt (response, hz);
}

juce::Rectangle<float> EqCurveDisplay::nodeArea (int i) const
{
    // There is no node for a bad index, before the first measured response, with the curve trace
    // off, or for a band that is out. A node sits on the measured response at the band's
    // frequency, not at its gain setting.
    if (i < 0 || i >= static_cast<int> (bands.size()) || response.empty() || ! traceOn (view::traceCurve))
        return {};
    const auto& band = bands[static_cast<size_t> (i)];
    if (! bandIn (band))
        return {};
    const float hz = bandHz (band);
    return juce::Rectangle<float> (nodeSize, nodeSize).withCentre ({ xFor (hz), yFor (responseAt (hz)) });
}

juce::String EqCurveDisplay::bandValue (const FaceSpec::EqBand& band) const
{
    const float hz = bandHz (band);
    if (hz <= 0.0f)
        return "OFF";
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    // For example, 1500 Hz gives 1.50, trimmed to 1.5k Hz, and 12000 Hz gives 12.0, trimmed to 12k
    // Hz. Below 1 kHz, whole hertz are shown.
    auto k = juce::String (hz / 1000.0f, hz < 10000.0f ? 2 : 1);
    k = k.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return k + "k Hz";
}

juce::String EqCurveDisplay::bandDetail (const FaceSpec::EqBand& band) const
{
    if (! hasParams())
        return {};
    // Bands without a gain parameter show only whether they are in.
    if (band.gainParam.isEmpty())
        return bandIn (band) ? "IN" : "OUT";

    juce::String text;
    if (auto* gain = param (band.gainParam))
    {
        // A dial gain shows the measured gain at the band's frequency, when a response exists,
        // ahead of the dial's own text. Otherwise the card shows the gain parameter's value in dB.
        if (band.dialGain)
        {
            if (! bandIn (band))
                return "OFF";
            if (! response.empty())
                text << gainFigure (responseAt (bandHz (band))) << dot;
            text << "DIAL " << gain->getCurrentValueAsText();
        }
        else
            text = gainFigure (plainValue (*gain));
    }
    if (auto* q = param (band.qParam))
        text << dot << "Q " << q->getCurrentValueAsText();
    if (auto* shape = param (band.shapeParam))
        text << dot << (shape->getValue() >= 0.5f ? "BELL" : "SHELF");
    return text;
}

void EqCurveDisplay::moveBand (int i, juce::Point<float> point)
{
    if (i < 0 || i >= static_cast<int> (bands.size()) || ! hasParams())
        return;
    const auto& band = bands[static_cast<size_t> (i)];
    const auto plot = plotArea();

    if (auto* p = param (band.freqParam))
    {
        // Horizontal position maps across three decades from 20 Hz: the left edge is 20 Hz, the
        // right edge 20 kHz, and the middle about 632 Hz.
        const float u = juce::jlimit (0.0f, 1.0f, (point.x - plot.getX()) / std::max (plot.getWidth(), 1.0f));
        const float hz = std::pow (10.0f, 3.0f * u + std::log10 (20.0f));
        if (band.freqSteps.empty())
        {
            // The frequency is converted to the parameter's own unit and snapped to a legal value
            // before normalising.
            const float value = p->getLabel() == "kHz" ? hz / 1000.0f : hz;
            p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (value)));
        }
        else
        {
            // A stepped band takes the step nearest in ratio, skipping steps at or below 0 Hz. Of
            // 100, 200 and 400 Hz, a drag to 280 Hz picks 200, since 280/200 = 1.40 is closer to 1
            // than 400/280 = 1.43.
            int best = -1;
            float nearest = 0.0f;
            for (size_t s = 0; s < band.freqSteps.size(); ++s)
            {
                const float step = band.freqSteps[s];
                if (step <= 0.0f)
                    continue;
                const float distance = std::abs (std::log (step / hz));
                if (best < 0 || distance < nearest)
                {
                    best = static_cast<int> (s);
                    nearest = distance;
                }
            }
            // The step becomes an even fraction of 0 to 1. The divisor is at least 1, so a single
            // step does not divide by zero.
            if (best >= 0)
                p->setValueNotifyingHost (static_cast<float> (best)
                                          / static_cast<float> (std::max<size_t> (band.freqSteps.size(), 2) - 1));
        }
    }

    if (auto* q = param (band.gainParam))
    {
        // g runs from +1 at the plot's top to -1 at its bottom. A dial gain maps that onto 0 to 1
        // directly, while a plain gain becomes g times rangeDb. A quarter height above centre with
        // a range of 18 asks for +9 dB.
        const float half = std::max (plot.getHeight() / 2, 1.0e-3f);
        const float g = (plot.getCentreY() - point.y) / half;
        if (band.dialGain)
            q->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, 0.5f * g + 0.5f));
        else
            q->setValueNotifyingHost (q->convertTo0to1 (q->getNormalisableRange().snapToLegalValue (g * rangeDb)));
    }
    repaint();
}

void EqCurveDisplay::gesture (int i, bool starting)
{
    // Brackets a drag for the host on the frequency and gain parameters. The index is not checked
    // here; mouseDown and mouseUp pass one that nodeArea accepted.
    const auto& band = bands[static_cast<size_t> (i)];
    for (const auto* id : { &band.freqParam, &band.gainParam })
        if (auto* p = param (*id))
        {
            if (starting)
                p->beginChangeGesture();
            else
                p->endChangeGesture();
        }
}

void EqCurveDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The last band whose node, widened by nodeReach, contains the pointer wins. This matches
    // paintNodes drawing later nodes over earlier ones.
    dragBand = -1;
    for (int i = 0; i < static_cast<int> (bands.size()); ++i)
        if (const auto node = nodeArea (i); ! node.isEmpty() && node.expanded (nodeReach).contains (e.position))
            dragBand = i;
    // The gesture begins only when parameters are present, the same test mouseUp uses to end it.
    if (dragBand >= 0 && hasParams())
        gesture (dragBand, true);
    repaint();
}

void EqCurveDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand >= 0)
        moveBand (dragBand, e.position);
}

void EqCurveDisplay::mouseUp (const juce::MouseEvent&)
{
    if (dragBand >= 0 && hasParams())
        gesture (dragBand, false);
    dragBand = -1;
    repaint();
}

void EqCurveDisplay::mouseMove (const juce::MouseEvent& e)
{
    bool overNode = false;
    for (int i = 0; i < static_cast<int> (bands.size()); ++i)
        if (const auto node = nodeArea (i); ! node.isEmpty() && node.expanded (nodeReach).contains (e.position))
            overNode = true;
    setMouseCursor (overNode ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

juce::Path EqCurveDisplay::spectrumPath (const std::array<float, Spectrum::bins>& spectrum, juce::Rectangle<float> plot) const
{
    // Each point averages the power over a sixth of an octave around its frequency.
    const double binHz = sampleRate / Spectrum::size;
    const auto power = [&spectrum] (size_t k) { return std::pow (10.0, spectrum[k] / 10.0); };
    juce::Path path;
    for (float x = plot.getX(); x <= plot.getRight(); x += 2.0f)
    {
        const double hz = std::pow (10.0, 3.0 * (x - plot.getX()) / std::max (plot.getWidth(), 1.0f) + std::log10 (20.0));
        double sum = 0.0;
        // Nine readings 1/48 octave apart span plus or minus 1/12 octave. Each bin position is
        // clamped to 1 .. bins - 2 so k + 1 stays in range, and power is interpolated linearly
        // between neighbouring bins.
        for (int j = -4; j <= 4; ++j)
        {
            const double b = juce::jlimit (1.0, static_cast<double> (Spectrum::bins - 2), hz * std::pow (2.0, j / 48.0) / binHz);
            const auto k = static_cast<size_t> (b);
            sum += power (k) + (b - static_cast<double> (k)) * (power (k + 1) - power (k));
        }
        // The average power is floored at 1e-14 (-140 dB) before taking its log. The level then
        // maps -6 dB to the top and -96 dB to the bottom, so -51 dB sits halfway.
        const auto level = static_cast<float> (10.0 * std::log10 (std::max (sum / 9.0, 1.0e-14)));
        const float y = plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, (-6.0f - level) / 90.0f);
        if (x == plot.getX())
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void EqCurveDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    const auto plot = plotArea();
    paintLegend (g, G, plot);
    paintFrequencyGrid (*this, g, plot, 3.0f, 12.0f);
    paintLevelGrid (g, plot);
    {
        // Spectra and response are clipped to the plot. Nodes are drawn after the clip is
        // restored, so they can overhang its edges.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot.toNearestInt());
        paintSpectra (g, plot);
        paintResponse (g);
    }
    paintNodes (g);
    if (const auto strip = stripArea(); ! strip.isEmpty())
        paintStrip (g, strip);
}

void EqCurveDisplay::paintLegend (juce::Graphics& g, juce::Rectangle<float> G, juce::Rectangle<float> plot) const
{
    const auto& t = theme();
    const auto f = font (8.5f, true, 0.18f);
    g.setFont (f);
    struct Item { const char* text; juce::Colour colour; float gap; };
    const Item items[] = { { "RESPONSE", t.displayInk, 26.0f },
                           { "EQ", t.traceA, 12.0f },
                           { "SPECTRUM POST", t.traceB.interpolatedWith (juce::Colours::white, 0.55f), 12.0f },
                           { "PRE", t.displayInk.withAlpha (0.55f), 0.0f } };
    juce::Rectangle<float> row (plot.getX(), G.getY(), G.getRight() - plot.getX(), 16.0f);
    for (const auto& item : items)
    {
        g.setColour (item.colour);
        g.drawText (item.text, row, juce::Justification::centredLeft, true);
        // Each label advances the row by its width plus its gap, never past the row's remaining
        // width.
        row.removeFromLeft (std::min (f.getStringWidthFloat (item.text) + item.gap, row.getWidth()));
    }

    g.setColour (t.displayInk.withAlpha (0.8f));
    g.setFont (font (8.5f, false, 0.12f));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (juce::roundToInt (rangeDb)) + " dB",
                juce::Rectangle<float> (G.getX(), G.getY(), plot.getRight() - G.getX(), 16.0f), juce::Justification::centredRight, true);
}

void EqCurveDisplay::paintLevelGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto grid = theme().displayGrid;
    const auto top = static_cast<int> (rangeDb);
    // The scale steps by 6 dB for ranges over 12 dB and by 3 otherwise. A range of 18 gives lines
    // from -18 to +18 in 6 dB steps, with the 0 dB line brighter.
    const int step = rangeDb > 12.0f ? 6 : 3;
    for (int m = -top; m <= top; m += step)
    {
        const float y = yFor (static_cast<float> (m));
        g.setColour (grid.withMultipliedAlpha (m == 0 ? 1.6f : 0.5f));
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        drawGridLabel (g, (m > 0 ? "+" : "") + juce::String (m), { plot.getX() - 30.0f, y - 7.0f, 25.0f, 14.0f },
                       juce::Justification::centredRight);
    }

    // The spectra's own scale on the right: -6 dB at the top, -96 dB at the bottom.
    g.setColour (theme().displayInk.withAlpha (0.45f));
    g.setFont (font (7.5f, false));
    // The fractions follow the spectra's mapping (-6 - level) / 90: -24 gives 18/90 = 0.2, -48
    // gives 42/90 = 7/15, and -72 gives 66/90 = 11/15.
    const std::pair<const char*, float> marks[] = { { "-24", 0.2f }, { "-48", 7.0f / 15.0f }, { "-72", 11.0f / 15.0f } };
    for (const auto& [text, f] : marks)
        g.drawText (text, juce::Rectangle<float> (plot.getRight() + 4.0f, plot.getY() + plot.getHeight() * f - 7.0f, 28.0f, 14.0f),
                    juce::Justification::centredLeft, true);
}

void EqCurveDisplay::paintSpectra (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (! hasSpectrum)
        return;
    // Post is drawn as a filled area under an outline; pre is drawn only as a dashed line, 2 px on
    // and 2 px off.
    const auto b = theme().traceB;
    if (traceOn (view::tracePost))
    {
        const auto line = spectrumPath (post, plot);
        auto fill = line;
        fill.lineTo (line.getCurrentPosition().x, plot.getBottom());
        fill.lineTo (plot.getX(), plot.getBottom());
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient::vertical (b.withAlpha (0.42f), plot.getY(), b.withAlpha (0.06f), plot.getBottom()));
        g.fillPath (fill);
        g.setColour (b.interpolatedWith (juce::Colours::white, 0.55f).withAlpha (0.55f));
        g.strokePath (line, juce::PathStrokeType (0.8f));
    }
    if (traceOn (view::tracePre))
    {
        const float dash[] = { 2.0f, 2.0f };
        juce::Path dashed;
        juce::PathStrokeType (0.8f).createDashedStroke (dashed, spectrumPath (pre, plot), dash, 2);
        g.setColour (juce::Colours::white.withAlpha (0.24f));
        g.fillPath (dashed);
    }
}

void EqCurveDisplay::paintResponse (juce::Graphics& g) const
{
    if (response.size() < 2 || ! traceOn (view::traceCurve))
        return;
    juce::Path curve;
    curve.startNewSubPath (xFor (response.front().first), yFor (response.front().second));
    for (size_t i = 1; i < response.size(); ++i)
        curve.lineTo (xFor (response[i].first), yFor (response[i].second));
    paintResponseCurve (g, curve, yFor (0.0f), xFor (response.front().first), xFor (response.back().first), theme().traceA, 0.1f, 2.1f);
}

void EqCurveDisplay::paintNodes (juce::Graphics& g) const
{
    g.setFont (font (8.0f, true));
    for (int i = 0; i < static_cast<int> (bands.size()); ++i)
    {
        const auto node = nodeArea (i);
        if (node.isEmpty())
            continue;
        const auto& band = bands[static_cast<size_t> (i)];
        const bool dragging = i == dragBand;
        g.setColour (juce::Colour (0xff0b0d10));
        g.fillEllipse (node);
        g.setColour (band.colour.withAlpha (dragging ? 1.0f : 0.95f));
        g.drawEllipse (node.reduced (0.8f), dragging ? 2.2f : 1.6f);
        g.setColour (band.colour.interpolatedWith (juce::Colours::white, 0.25f));
        g.drawText (band.tag, node, juce::Justification::centred, false);
    }
}

float EqCurveDisplay::cardAlpha (const FaceSpec::EqBand& band) const
{
    // Dims a card to 40% under the same tests bandIn uses, so a band that is out stays listed but
    // faded.
    if (! band.freqSteps.empty() && bandHz (band) <= 0.0f)
        return 0.4f;
    if (const auto* enable = param (band.enableParam))
        return enable->getValue() >= 0.5f ? 1.0f : 0.4f;
    return 1.0f;
}

void EqCurveDisplay::paintStrip (juce::Graphics& g, juce::Rectangle<float> strip) const
{
    const auto& t = theme();
    const auto n = static_cast<float> (bands.size());
    // Cards share the width left after 4 px margins and 8 px gaps: 600 px over 4 bands gives (600
    // - 8 - 24) / 4 = 142 px each.
    const float w = (strip.getWidth() - 8.0f - 8.0f * (n - 1.0f)) / n;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& band = bands[i];
        const float a = cardAlpha (band);
        const juce::Rectangle<float> card (strip.getX() + 4.0f + static_cast<float> (i) * (w + 8.0f), strip.getY(), w, strip.getHeight());
        g.setColour (juce::Colours::white.withAlpha (0.02f));
        g.fillRoundedRectangle (card, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (card.reduced (0.5f), 7.0f, 1.0f);

        const auto circle = juce::Rectangle<float> (20.6f, 20.6f).withCentre ({ card.getX() + 24.0f, strip.getCentreY() });
        g.setColour (band.colour.withAlpha (a));
        g.drawEllipse (circle, 1.4f);
        g.setFont (font (9.0f, true));
        g.drawText (band.tag, circle, juce::Justification::centred, false);

        // Text starts 46 px in, right of the tag circle, and 12 px inside the card's top and
        // bottom. The name takes 12 px, the value 20 px, and the detail line the rest.
        juce::Rectangle<float> column (card.getX() + 46.0f, strip.getY() + 12.0f, std::max (0.0f, w - 46.0f) - 6.0f,
                                       std::max (0.0f, strip.getHeight() - 24.0f));
        const auto nameRow = column.removeFromTop (std::min (12.0f, strip.getHeight() - 24.0f));
        const auto valueRow = column.removeFromTop (std::min (20.0f, column.getHeight()));
        g.setColour (t.displayInk.withAlpha (a));
        g.setFont (font (7.6f, true, 0.2f));
        g.drawText (band.name.toUpperCase(), nameRow, juce::Justification::centredLeft, true);
        g.setColour (t.displayValue.withAlpha (a));
        g.setFont (font (13.0f, true));
        // The value may shrink to 80% to fit on one line, and the detail to 70%.
        g.drawFittedText (bandValue (band), valueRow.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
        g.setColour (t.traceA.withAlpha (a));
        g.setFont (font (9.0f, true, 0.04f));
        g.drawFittedText (bandDetail (band), column.toNearestInt(), juce::Justification::centredLeft, 1, 0.7f);
    }
}

} // namespace quillmoor::hw
