// The process-curve display: the measured frequency response of the whole
// process and of each part, over the output spectrum, with tags that mark
// where each part acts.

#include "HwProcessCurveDisplay.h"

#include <cmath>

namespace quillmoor::hw
{

// Index 0 holds the whole process and index p + 1 holds part p with its parameters zeroed, the
// same order in which measureNeeds lists them.
ProcessCurveDisplay::ProcessCurveDisplay (const DisplayContext& context)
    : Display (context, "Process curve"), curves (1 + context.face.responseParts.size())
{
}

// The whole process, then each part taken out by setting its parameters to 0,
// each after the unit's ramps have settled at the setting.
std::vector<MeasureNeed> ProcessCurveDisplay::measureNeeds() const
{
    // A responseSetting of 0 or less falls back to 0.3 seconds.
    const double settle = face().responseSetting > 0.0f ? face().responseSetting : 0.3;
    // The whole-process need comes first with no parameters zeroed, so results map onto curves by
    // position.
    std::vector<MeasureNeed> needs { { Measure::response, {}, settle } };
    for (const auto& part : face().responseParts)
        needs.push_back ({ Measure::response, part.zeroParams, settle });
    return needs;
}

void ProcessCurveDisplay::feed (const UiFeed& feed)
{
    // Every feed repaints the whole display, since the spectrum changes across the full plot.
    spectrum.feed (feed);
    repaint();
}

std::vector<std::pair<juce::String, juce::Identifier>> ProcessCurveDisplay::traceKeys() const
{
    return { { "SPECTRUM", view::traceSpectrum }, { "CURVES", view::traceCurves } };
}

juce::String ProcessCurveDisplay::caption() const
{
    // The range is rounded for the caption: 12.4 shows as 12.
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (juce::roundToInt (face().eqRangeDb)) + " dB";
}

void ProcessCurveDisplay::setCurve (size_t i, Curve curve)
{
    // An index with no matching curve is ignored.
    if (i >= curves.size())
        return;
    curves[i] = std::move (curve);
    repaint();
}

bool ProcessCurveDisplay::hasCurves() const
{
    // True only when the whole curve and every part curve have data.
    return std::all_of (curves.begin(), curves.end(), [] (const Curve& c) { return ! c.empty(); });
}

float ProcessCurveDisplay::responseAt (size_t i, float hz) const
{
    return i < curves.size() ? hw::responseAt (curves[i], hz) : 0.0f;
}

std::vector<ProcessCurveDisplay::Tag> ProcessCurveDisplay::tags() const
{
    std::vector<Tag> result;
    for (size_t part = 0; part < face().responseParts.size(); ++part)
    {
        const size_t c = part + 1;
        // A tag needs both its part's curve and the whole curve, because a difference tag compares
        // the two.
        if (c >= curves.size() || curves[c].empty() || curves[0].empty())
            continue;
        for (const auto& spec : face().responseParts[part].tags)
        {
            // Searches from max(20, lowHz) to min(20 kHz, highHz) in 2 % steps, about 35 per
            // octave, for the largest absolute gain. If lowHz lies above the limit, the tag keeps
            // the clamped start with 0 dB.
            Tag tag { spec.name, std::max (lowestPlotHz, spec.lowHz), 0.0f, c };
            const float hi = std::min (highestPlotHz, spec.highHz);
            float best = -1.0f;
            for (float f = tag.hz; f <= hi; f *= 1.02f)
            {
                // A difference tag measures the whole curve minus the curve with the part taken
                // out, which is what that part contributes.
                const float v = spec.difference ? responseAt (0, f) - responseAt (c, f) : responseAt (c, f);
                if (std::abs (v) > best)
                {
                    best = std::abs (v);
                    tag.hz = f;
                    tag.db = v;
                }
            }
            result.push_back (tag);
        }
    }
    return result;
}

void ProcessCurveDisplay::paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row)
{
    const auto f = font (8.5f, true, 0.18f);
    g.setFont (f);
    g.setColour (theme().displayInk);
    const juce::String name ("PROCESS CURVE");
    g.drawText (name, row, juce::Justification::centredLeft, false);
    if (traceOn (view::traceSpectrum))
    {
        g.setColour (theme().traceB.interpolatedWith (juce::Colours::white, 0.55f));
        // The second label starts 22 points after the measured width of the name.
        g.drawText ("SPECTRUM POST", row.withTrimmedLeft (f.getStringWidthFloat (name) + 22.0f), juce::Justification::centredLeft, false);
    }
}

float ProcessCurveDisplay::yOf (juce::Rectangle<float> plot, float db) const
{
    const float range = std::max (face().eqRangeDb, 1.0e-3f);
    // Clamped to ±1.08 of the range, the same limit responsePath applies, so tag points land on
    // the drawn curves.
    return plot.getY() + plot.getHeight() / 2 - juce::jlimit (-plotOvershoot, plotOvershoot, db / range) * plot.getHeight() / 2;
}

void ProcessCurveDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> G)
{
    // The plot leaves 24 points on the left for dB labels and 14 at the bottom for the frequency
    // labels, which paintGrid places 2 under the plot, 11 high.
    const juce::Rectangle<float> plot (G.getX() + 24.0f, G.getY() + 6.0f, std::max (0.0f, G.getWidth() - 28.0f),
                                       std::max (0.0f, std::max (0.0f, G.getHeight() - 14.0f) - 6.0f));
    // The grid is drawn before the clip is set, so its labels outside the plot stay visible.
    paintGrid (g, plot);
    {
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot.toNearestInt());
        paintSpectrum (g, plot);
        paintCurves (g, plot);
    }
    // Tags are drawn after the curves, outside their clip, so they sit on top.
    if (! curves.empty() && ! curves[0].empty() && traceOn (view::traceCurves))
        paintTags (g, plot);
}

void ProcessCurveDisplay::paintGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    paintFrequencyGrid (*this, g, plot, 2.0f, 11.0f);
    const auto grid = theme().displayGrid;
    const float range = face().eqRangeDb;
    for (float v : { -range, -range / 2, 0.0f, range / 2, range })
    {
        const float y = yOf (plot, v);
        // The 0 dB line is drawn brighter than the ±range and ±range/2 lines.
        g.setColour (grid.withMultipliedAlpha (v == 0.0f ? 1.6f : 0.5f));
        g.fillRect (plot.getX(), y, plot.getWidth(), 1.0f);
        const int label = juce::roundToInt (v);
        drawGridLabel (g, (label > 0 ? "+" : "") + juce::String (label), { plot.getX() - 24.0f, y - 6.0f, 20.0f, 12.0f },
                       juce::Justification::centredRight);
    }
}

void ProcessCurveDisplay::paintSpectrum (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (! spectrum.hasData || ! traceOn (view::traceSpectrum))
        return;
    juce::Path line, fill;
    // The fill starts at the bottom-left, follows the spectrum and closes along the bottom edge.
    fill.startNewSubPath (plot.getX(), plot.getBottom());
    for (float x = plot.getX(); x <= plot.getRight() + 0.1f; x += 2.0f)
    {
        const float level = spectrum.at (frequencyAt ((x - plot.getX()) / std::max (plot.getWidth(), 1.0f)));
        // Maps -6 dB to the top and -96 dB to the bottom: -51 dB lands halfway, and levels outside
        // that span are held at the edges.
        const float y = plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, (-6.0f - level) / 90.0f);
        fill.lineTo (x, y);
        if (x == plot.getX())
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }
    fill.lineTo (plot.getRight(), plot.getBottom());
    fill.closeSubPath();
    const auto b = theme().traceB;
    g.setGradientFill (juce::ColourGradient::vertical (b.withAlpha (0.42f), plot.getY(), b.withAlpha (0.06f), plot.getBottom()));
    g.fillPath (fill);
    g.setColour (b.interpolatedWith (juce::Colours::white, 0.55f).withAlpha (0.55f));
    g.strokePath (line, juce::PathStrokeType (0.8f));
}

void ProcessCurveDisplay::paintCurves (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    // Nothing is drawn until the whole-process curve exists. The dashed part curves go first so
    // the whole curve is drawn over them.
    if (curves.empty() || curves[0].empty())
        return;
    const auto a = theme().traceA;
    const float range = face().eqRangeDb;
    if (traceOn (view::traceCurves))
    {
        const float dash[] = { 5.0f, 4.0f };
        g.setColour (a.interpolatedWith (juce::Colours::white, 0.45f).withAlpha (0.75f));
        for (size_t i = 1; i < curves.size(); ++i)
        {
            if (curves[i].empty())
                continue;
            juce::Path dashed;
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, responsePath (plot, range, [&] (float f) { return responseAt (i, f); }),
                                                             dash, 2);
            g.fillPath (dashed);
        }
    }
    const auto whole = responsePath (plot, range, [&] (float f) { return responseAt (0, f); });
    paintResponseCurve (g, whole, yOf (plot, 0.0f), plot.getX(), plot.getRight(), a, 0.12f, 2.0f);
}

std::vector<juce::Rectangle<float>> ProcessCurveDisplay::chipAreas (juce::Rectangle<float> plot, const std::vector<Tag>& list) const
{
    const auto f = font (7.4f, true, 0.14f);
    std::vector<juce::Rectangle<float>> placed;
    for (const auto& tag : list)
    {
        const float w = f.getStringWidthFloat (tag.label) + 14.0f;
        // Centres the chip on its frequency but keeps it inside the plot. On a plot narrower than
        // the chip, the left bound wins.
        const float cx = juce::jlimit (plot.getX() + w / 2, std::max (plot.getX() + w / 2, plot.getRight() - w / 2), logFrequencyX (plot, tag.hz));
        juce::Rectangle<float> chip (cx - w / 2, plot.getY() + 2.0f, w, 14.0f);
        // Each move tests again against every chip placed so far.
        for (auto other = placed.begin(); other != placed.end();)
        {
            if (chip.intersects (other->expanded (3.0f)))
            {
                // 18 is the chip height of 14 plus 4, so a chip moved once clears the 3-point
                // margin of the one it hit, whose margin ends 17 below that chip's top. The scan
                // then restarts because the new spot may hit an earlier chip.
                chip.translate (0.0f, 18.0f);
                other = placed.begin();
            }
            else
                ++other;
        }
        placed.push_back (chip);
    }
    return placed;
}

void ProcessCurveDisplay::paintTags (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto a = theme().traceA;
    const auto list = tags();
    const auto chips = chipAreas (plot, list);
    g.setFont (font (7.4f, true, 0.14f));
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& tag = list[i];
        // chipAreas returns one rectangle per tag in the same order, so the two lists share an
        // index.
        const auto& chip = chips[i];
        g.setColour (juce::Colour (0xff0a0c0e).withAlpha (0.85f));
        g.fillRoundedRectangle (chip, 3.0f);
        g.setColour (a.withAlpha (0.9f));
        g.drawRoundedRectangle (chip.reduced (0.5f), 3.0f, 1.0f);
        g.drawText (tag.label, chip, juce::Justification::centred, false);

        const float x = logFrequencyX (plot, tag.hz);
        const float yc = yOf (plot, responseAt (tag.curve, tag.hz));
        // The dashed leader to the curve point is drawn only when the point lies more than 5
        // points below the chip; otherwise the chip covers it.
        if (yc - 3.0f > chip.getBottom() + 2.0f)
        {
            const float dash[] = { 2.0f, 2.0f };
            g.setColour (a.withAlpha (0.35f));
            g.drawDashedLine ({ x, chip.getBottom() + 2.0f, x, yc - 3.0f }, dash, 2, 1.0f);
        }
    }
}

} // namespace quillmoor::hw
