/*
 * Shows one of two things: four level readouts computed from the live feed (gain reduction, its
 * held peak, smoothed input and smoothed output), or the face's own readout lines with their
 * fields expanded, which may include the distortion from a sine measurement. feed updates the
 * levels and measured stores the distortion. Both go through repaintWhenChanged, which compares
 * all the drawn text with what was last painted. paintGlass stacks the rows through readoutRows,
 * draws the first one big, and adds the face's mode line.
 */
#include "HwReadoutsDisplay.h"
#include "HwReadoutRows.h"

#include <cmath>

namespace quillmoor::hw
{

namespace
{
// A line's field that shows the distortion the sine probe measured.
const juce::String thdField ("{@thd}");
} // namespace

ReadoutsDisplay::ReadoutsDisplay (const DisplayContext& context) : Display (context, "Gain reduction")
{
    showTitle = false;
    for (const auto& [label, text] : face().readoutLines)
        lines.push_back ({ label, text });
}

std::vector<MeasureNeed> ReadoutsDisplay::measureNeeds() const
{
    for (const auto& line : lines)
        if (line.text.contains (thdField))
            return { { Measure::sine, {}, 0.0 } };
    return {};
}

void ReadoutsDisplay::measured (size_t, const MeasureResult& result)
{
    // An empty input capture counts as no measurement, so the field falls back to the placeholder
    // dash.
    thdPercent = result.capture.input.empty() ? -1.0f : result.capture.thdPercent;
    // Passes true so the new figure is not held back by the tenth-of-a-second throttle.
    repaintWhenChanged (true);
}

juce::String ReadoutsDisplay::lineText (size_t i) const
{
    // Below 10 % two decimals, otherwise one: 3.456 shows "3.46 %" and 12.34 shows "12.3 %".
    const auto thd = thdPercent < 0.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))
                                       : juce::String (thdPercent, thdPercent < 10.0f ? 2 : 1) + " %";
    return expand (lines[i].text.replace (thdField, thd));
}

juce::String ReadoutsDisplay::modeLineText() const
{
    return face().modeLine.isEmpty() ? juce::String() : expand (face().modeLine);
}

void ReadoutsDisplay::feed (const UiFeed& feed)
{
    // A feed without frames changes nothing and does not advance sinceShown.
    if (feed.frameCount <= 0)
        return;
    sinceShown += feed.dt;
    // In line mode the levels are not computed; only the repaint check runs.
    if (! lines.empty())
    {
        repaintWhenChanged (false);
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
            // grNow takes the lowest grDb among frames that are not bypassed; when every frame is
            // bypassed it stays 0.
            grNow = any ? std::min (grNow, f.grDb) : f.grDb;
            any = true;
        }
        // Mean squares are weighted by sample count, so a 512-sample frame counts twice as much as
        // a 256-sample one, giving the RMS over the whole feed.
        n += f.numSamples;
        inSum += static_cast<double> (f.inMeanSquare) * f.numSamples;
        outSum += static_cast<double> (f.outMeanSquare) * f.numSamples;
    }

    // With no samples the level reads -120, which levelText shows as the dash.
    const float newIn = n < 1.0 ? -120.0f : levelDb (std::sqrt (inSum / n));
    const float newOut = n < 1.0 ? -120.0f : levelDb (std::sqrt (outSum / n));
    // Rises are taken at once; falls approach the target with a 0.3 s time constant. At dt 1/30 s,
    // k is about 0.105, so a fall from -10 toward -40 reaches about -13.2 on one tick.
    const auto k = 1.0f - std::exp (-feed.dt / 0.3f);
    const auto ballistics = [k] (float& level, float target) { level = target > level ? target : level + k * (target - level); };
    ballistics (inDb, newIn);
    ballistics (outDb, newOut);

    const auto now = juce::Time::getMillisecondCounterHiRes();
    // A lower reading replaces the peak at once; otherwise the peak is held for 3 s and then drops
    // to the current value.
    if (grNow < peakGr || now - peakTime > 3000.0)
    {
        peakGr = grNow;
        peakTime = now;
    }
    repaintWhenChanged (false);
}

juce::String ReadoutsDisplay::shownText() const
{
    juce::String text;
    // The '|' separators keep neighbouring figures apart, so a change that only moves digits
    // between rows still counts as a change.
    if (lines.empty())
        text << levelText (grNow) << "|" << levelText (peakGr) << "|" << levelText (inDb) << "|" << levelText (outDb);
    else
        for (size_t i = 0; i < lines.size(); ++i)
            text << lineText (i) << "|";
    return text + "|" + modeLineText();
}

// Figures that change thirty times a second cannot be read: while the display
// is fed, the levels are drawn at most ten times a second of audio, and every
// change still shows within a tenth of a second.
void ReadoutsDisplay::repaintWhenChanged (bool now)
{
    if (! now && sinceShown < minimumShownSeconds)
        return;
    auto text = shownText();
    if (text == shown)
        return;
    shown = std::move (text);
    // sinceShown is reset only on an actual repaint, so an unchanged picture is checked again on
    // every later feed and a change shows at once.
    sinceShown = 0.0f;
    repaint();
}

juce::String ReadoutsDisplay::levelText (float db)
{
    // Any value at or below -119, including the -120 silence value, shows the placeholder dash.
    return db <= -119.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")) : juce::String (db, 1);
}

std::pair<juce::String, juce::String> ReadoutsDisplay::splitLine (const juce::String& text)
{
    // "-3.0 dB" splits into "-3.0" and "dB"; "1 2 ms" splits into "1 2" and "ms".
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
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto [value, unit] = splitLine (lineText (i));
            // Only the first line is drawn big.
            readoutRows::draw (*this, g, r, lines[i].label.toUpperCase(), value, unit, i == 0);
        }
    }
    if (const auto modeLine = modeLineText(); modeLine.isNotEmpty())
        readoutRows::drawModeLine (*this, g, modeLine.toUpperCase());
}

} // namespace quillmoor::hw
