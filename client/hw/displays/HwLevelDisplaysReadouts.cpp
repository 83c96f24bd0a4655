/*
 * Draws columns of labelled values, stacked one row under another, for the unit's readouts and for
 * parameter readouts. The readoutRows helpers lay the rows out: area gives the inset column, draw
 * paints one row and moves the shared rectangle down past it, and drawModeLine puts a single line
 * at the bottom. ReadoutsDisplay either derives gain reduction and smoothed levels from each
 * tick's frames or shows the unit's own lines, and it repaints only when its texts change.
 * ParamReadoutsDisplay reads the named parameters and repaints on every tick that has frames.
 */
#include "HwLevelDisplays.h"
#include "HwReadoutRows.h"

#include <cmath>

namespace quillmoor::hw
{

namespace readoutRows
{
juce::Rectangle<float> area (const Display& display)
{
    const auto b = display.getLocalBounds().toFloat();
    // The column is inset 2 px at the sides and 8 px at the top and bottom.
    return { b.getX() + 2.0f, b.getY() + 8.0f, std::max (0.0f, b.getWidth() - 4.0f), std::max (0.0f, b.getHeight() - 16.0f) };
}

void draw (const Display& display, juce::Graphics& g, juce::Rectangle<float>& r, const juce::String& label,
           const juce::String& value, const juce::String& unit, bool big)
{
    const auto& theme = display.theme();
    // Rows are clamped to the height that remains, so rows that no longer fit shrink toward zero
    // height.
    const float rowH = std::min (big ? 54.0f : 36.0f, r.getHeight());
    const float labelH = std::min (12.0f, rowH);

    g.setColour (theme.displayInk);
    g.setFont (display.font (7.6f, true, 0.2f));
    g.drawText (label, juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), labelH), juce::Justification::centredLeft, true);

    const auto valueFont = display.font (big ? 30.0f : 15.0f, true);
    // The value box is measured to the text's width so the unit can follow it 5 px later.
    const float tw = valueFont.getStringWidthFloat (value);
    const juce::Rectangle<float> vr (r.getX(), r.getY() + labelH, tw + 2.0f, rowH - labelH);
    g.setFont (valueFont);
    if (big)
    {
        g.setColour (theme.traceA.withAlpha (0.18f));
        // Four faint copies, each offset by one pixel, form a glow behind the big value.
        for (const auto offset : { juce::Point<float> (-1, 0), { 1, 0 }, { 0, -1 }, { 0, 1 } })
            g.drawText (value, vr + offset, juce::Justification::centredLeft, true);
        g.setColour (theme.traceA);
    }
    else
    {
        g.setColour (theme.displayValue);
    }
    g.drawText (value, vr, juce::Justification::centredLeft, true);

    g.setColour (theme.displayInk);
    g.setFont (display.font (8.5f, false));
    // The unit sits in the lower 70% of the value box, beside the value.
    g.drawText (unit, juce::Rectangle<float> (r.getX() + tw + 5.0f, vr.getY() + 0.3f * vr.getHeight(),
                                              std::max (0.0f, r.getWidth() - tw - 5.0f), 0.7f * vr.getHeight()),
                juce::Justification::centredLeft, true);

    // Shrinking the caller's rectangle makes successive calls stack downward.
    r.removeFromTop (rowH);
}

void drawModeLine (const Display& display, juce::Graphics& g, const juce::String& text)
{
    const auto b = display.getLocalBounds().toFloat();
    const juce::Rectangle<float> box (b.getX() + 2.0f, b.getY() + 6.0f, b.getWidth() - 4.0f, std::max (0.0f, b.getHeight() - 12.0f));
    g.setColour (display.theme().displayInk.withAlpha (0.8f));
    g.setFont (display.font (7.6f, true, 0.2f));
    // The mode line takes the bottom 12 px strip of the box, or the whole box if the box is
    // shorter.
    g.drawText (text, box.withTop (box.getBottom() - std::min (12.0f, box.getHeight())), juce::Justification::centredLeft, true);
}
} // namespace readoutRows

//==============================================================================
ReadoutsDisplay::ReadoutsDisplay (const LookAndFeel& look) : Display (look, "Gain reduction")
{
    showTitle = false;
}

void ReadoutsDisplay::feed (const UiFeed& feed)
{
    if (feed.frameCount <= 0)
        return;
    // When the unit supplies its own lines, the frames are not analysed and only the texts are
    // compared.
    if (! lines.empty())
    {
        repaintWhenChanged();
        return;
    }

    grNow = 0.0f;
    bool any = false;
    double n = 0.0, inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < feed.frameCount; ++i)
    {
        const auto& f = feed.frames[i];
        if (! f.bypassed)
        {
            // The first frame that is not bypassed sets grNow and later ones keep the deepest
            // value; if every frame is bypassed, grNow stays 0.
            grNow = any ? std::min (grNow, f.grDb) : f.grDb;
            any = true;
        }
        n += f.numSamples;
        // Weighting each mean square by its sample count gives the RMS of all frames together: 100
        // samples at 0.01 and 300 at 0.05 give 16/400 = 0.04, whose root is 0.2.
        inSum += static_cast<double> (f.inMeanSquare) * f.numSamples;
        outSum += static_cast<double> (f.outMeanSquare) * f.numSamples;
    }

    // A tick with no samples reads as -120.
    const float newIn = n < 1.0 ? -120.0f : levelDb (std::sqrt (inSum / n));
    const float newOut = n < 1.0 ? -120.0f : levelDb (std::sqrt (outSum / n));
    const auto k = 1.0f - std::exp (-feed.dt / 0.3f);
    // Levels jump up to a louder target at once but fall exponentially; a dt of 0.3 closes about
    // 63% of the gap.
    const auto ballistics = [k] (float& level, float target) { level = target > level ? target : level + k * (target - level); };
    ballistics (inDb, newIn);
    ballistics (outDb, newOut);

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // A deeper reduction replaces the held peak immediately; otherwise the peak is held for 3000
    // ms and then reset to the current reduction.
    if (grNow < peakGr || now - peakTime > 3000.0)
    {
        peakGr = grNow;
        peakTime = now;
    }
    repaintWhenChanged();
}

juce::String ReadoutsDisplay::shownText() const
{
    juce::String text;
    if (lines.empty())
        text << levelText (grNow) << "|" << levelText (peakGr) << "|" << levelText (inDb) << "|" << levelText (outDb);
    else
        for (const auto& line : lines)
            text << (line.text ? line.text() : juce::String()) << "|";
    // The mode line follows an extra separator, so a change to it also counts as a change to the
    // picture.
    return modeLine ? text + "|" + modeLine() : text;
}

void ReadoutsDisplay::repaintWhenChanged()
{
    auto text = shownText();
    // An unchanged tick costs only the work of building this string.
    if (text == shown)
        return;
    shown = std::move (text);
    repaint();
}

juce::String ReadoutsDisplay::levelText (float db)
{
    return db <= -119.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")) : juce::String (db, 1);
}

std::pair<juce::String, juce::String> ReadoutsDisplay::splitLine (const juce::String& text)
{
    // Splitting at the last space means "12.5 dB" gives "12.5" and "dB", and "1 2 ms" gives "1 2"
    // and "ms".
    const auto space = text.lastIndexOfChar (' ');
    if (space < 0)
        return { text, {} };
    return { text.substring (0, space), text.substring (space + 1) };
}

void ReadoutsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    auto r = readoutRows::area (*this);
    if (lines.empty())
    {
        readoutRows::draw (*this, g, r, "GAIN REDUCTION", levelText (grNow), "dB", true);
        readoutRows::draw (*this, g, r, "PEAK GR", levelText (peakGr), "dB", false);
        readoutRows::draw (*this, g, r, "INPUT", levelText (inDb), "dBFS", false);
        readoutRows::draw (*this, g, r, "OUTPUT", levelText (outDb), "dBFS", false);
    }
    else
    {
        // Only the unit's first line is drawn large.
        bool big = true;
        for (const auto& line : lines)
        {
            const auto [value, unit] = splitLine (line.text ? line.text() : juce::String());
            readoutRows::draw (*this, g, r, line.label.toUpperCase(), value, unit, big);
            big = false;
        }
    }
    if (modeLine)
        readoutRows::drawModeLine (*this, g, modeLine().toUpperCase());
}

//==============================================================================
ParamReadoutsDisplay::ParamReadoutsDisplay (const LookAndFeel& look, const FaceSpec& faceSpec)
    : Display (look, "Readouts"), face (faceSpec)
{
    showTitle = false;
}

void ParamReadoutsDisplay::feed (const UiFeed& feed)
{
    if (feed.frameCount > 0)
        repaint();
}

std::pair<juce::String, juce::String> ParamReadoutsDisplay::splitValue (const juce::String& text, const juce::String& label)
{
    // For example, "250 ms" with the label "ms" gives "250" and "ms", while "250ms" does not match
    // and stays whole as the value.
    if (label.isNotEmpty() && text.endsWith (" " + label))
        return { text.dropLastCharacters (label.length() + 1), label };
    return { text, {} };
}

void ParamReadoutsDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float>)
{
    auto r = readoutRows::area (*this);
    // Parameters that are not found are skipped, but i still counts them, so the large row appears
    // only when the first named parameter exists.
    for (int i = 0; i < face.readoutParams.size(); ++i)
    {
        // Without a findParam function, no rows are drawn.
        auto* param = findParam ? findParam (face.readoutParams[i]) : nullptr;
        if (param == nullptr)
            continue;
        const auto [value, unit] = splitValue (param->getCurrentValueAsText(), param->getLabel());
        readoutRows::draw (*this, g, r, param->getName (32).toUpperCase(), value, unit, i == 0);
    }
    if (modeLine)
        readoutRows::drawModeLine (*this, g, modeLine());
}

} // namespace quillmoor::hw
