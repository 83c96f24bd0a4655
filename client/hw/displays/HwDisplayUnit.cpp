// The display unit's construction, layout, measurements and mouse handling.

#include "HwDisplayUnit.h"
#include "HwDisplayFactory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace quillmoor::hw
{

namespace
{
/** Trace switches shown when the unit has a gain-reduction history. */
std::vector<DisplayUnit::TraceKey> historyTraces()
{
    // Each chip rectangle starts empty; resized() fills it in.
    return { { "INPUT", view::traceIn, {} }, { "OUTPUT", view::traceOut, {} }, { "GR", view::traceGr, {} } };
}

/** Trace switches shown when the unit has a harmonics view instead. */
std::vector<DisplayUnit::TraceKey> harmonicsTraces()
{
    return { { "INPUT", view::traceIn, {} }, { "OUTPUT", view::traceOut, {} }, { "HARMONICS", view::traceHarm, {} } };
}

bool has (const std::vector<DisplayKind>& kinds, DisplayKind kind)
{
    return std::find (kinds.begin(), kinds.end(), kind) != kinds.end();
}
} // namespace

// Copies the text up to each '{' and replaces the field up to the next '}', then carries on after
// it. A field naming no parameter is dropped, and an unclosed '{' is kept literally along with the
// rest of the text.
juce::String expandModeLine (Processor& processor, const juce::String& text)
{
    juce::String result;
    int cursor = 0;
    while (cursor < text.length())
    {
        const int open = text.indexOfChar (cursor, '{');
        const int close = open < 0 ? -1 : text.indexOfChar (open + 1, '}');
        if (close < 0)
            return result + text.substring (cursor);
        result += text.substring (cursor, open);
        const auto tokens = juce::StringArray::fromTokens (text.substring (open + 1, close), "|", "");
        // The first token is the parameter id; a lone id is replaced by the parameter's current
        // value text.
        if (auto* param = processor.parameterTree().getParameter (tokens[0].trim()))
        {
            if (tokens.size() == 1)
                result += param->getCurrentValueAsText();
            else
            {
                // With choices, the normalised value picks among the m + 1 labels by rounding.
                // Example: "{mode|Soft|Hard}" has m = 1, so a value of 0.7 rounds to 1 and gives
                // "Hard", while 0.4 gives "Soft".
                const int m = tokens.size() - 2;
                const int i = juce::jlimit (0, m, static_cast<int> (std::nearbyint (param->getValue() * static_cast<float> (m))));
                result += tokens[i + 1];
            }
        }
        cursor = close + 1;
    }
    return result;
}

// Displays are built and subscribed first, then the trace switches are gathered, then one strip
// key is added for each parameter the layout leaves off the panel.
DisplayUnit::DisplayUnit (Processor& p, FaceHost& faceHost, const LookAndFeel& look, const FaceLayout& layout,
                          const std::vector<DisplayKind>& kinds, Analyser& unitAnalyser)
    : processor (p), host (faceHost), lnf (look), analyser (unitAnalyser), finish (look.theme.panel)
{
    addDisplays (kinds);
    for (auto& d : displays)
        subscribe (*d);

    const bool hasHarmonics = has (kinds, DisplayKind::waveform) || has (kinds, DisplayKind::harmonicBars);
    // A gain-reduction history takes precedence over the harmonics set; with neither, the list
    // starts empty.
    traceKeys = has (kinds, DisplayKind::grHistory) ? historyTraces() : hasHarmonics ? harmonicsTraces() : std::vector<TraceKey>();
    // Switches the displays ask for are appended in display order; a key already listed keeps its
    // first label.
    for (auto& d : displays)
        for (const auto& [label, key] : d->traceKeys())
            if (std::none_of (traceKeys.begin(), traceKeys.end(), [&] (const TraceKey& t) { return t.key == key; }))
                traceKeys.push_back ({ label, key, {} });

    for (const auto& id : paramsOffPanel (processor, layout))
        addOffPanelControl (id);
}

DisplayContext DisplayUnit::contextFor (const FaceSpec& face)
{
    DisplayContext context (lnf, face);
    // Each callback captures the unit and reaches the processor through it, so displays made from
    // this context read and write the live parameter tree and view properties.
    context.findParam = [this] (const juce::String& id) { return processor.parameterTree().getParameter (id); };
    context.getView = [this] (const juce::Identifier& name, const juce::var& fallback) { return processor.getViewProperty (name, fallback); };
    context.setView = [this] (const juce::Identifier& name, const juce::var& value) { processor.setViewProperty (name, value); };
    context.expand = [this] (const juce::String& text) { return expandModeLine (processor, text); };
    return context;
}

// The header names every display but the readouts. Without a transfer display
// beside it, the EQ display's spectra count as a display of their own.
void DisplayUnit::addDisplays (const std::vector<DisplayKind>& kinds)
{
    // All displays share one context built on the unit spec's face.
    const auto context = contextFor (processor.unitSpec().face);
    juce::StringArray captions;
    for (auto kind : kinds)
    {
        auto d = makeDisplay (kind, context);
        if (d == nullptr)
            continue;
        // Example: the kinds eqCurve and readouts give the EQ title followed by SPECTRUM, since no
        // transfer display is present; the readouts add no title.
        if (kind != DisplayKind::readouts && kind != DisplayKind::paramReadouts)
            captions.add (d->title.toUpperCase());
        if (kind == DisplayKind::eqCurve && ! has (kinds, DisplayKind::transfer))
            captions.add ("SPECTRUM");
        addAndMakeVisible (*d);
        displays.push_back (std::move (d));
    }
    captionLine = captions.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
}

// Displays that need the same measurement share one probe.
void DisplayUnit::subscribe (Display& display)
{
    // Needs are matched with MeasureNeed's ==, which compares the measure, the zeroed parameters
    // in order and the settle time. A need with no match gets a fresh probe from the analyser.
    const auto needs = display.measureNeeds();
    for (size_t i = 0; i < needs.size(); ++i)
    {
        auto same = std::find_if (subscriptions.begin(), subscriptions.end(),
                                  [&] (const Subscription& s) { return s.need == needs[i]; });
        if (same == subscriptions.end())
        {
            subscriptions.push_back ({ needs[i], &analyser.addProbe(), {}, {}, false, false });
            same = subscriptions.end() - 1;
        }
        // The need's index within this display is kept, so measured() receives the number the
        // display itself used.
        same->readers.emplace_back (&display, i);
    }
}

DisplayUnit::~DisplayUnit() = default;

void DisplayUnit::addOffPanelControl (const juce::String& id)
{
    const auto* ps = processor.paramSpec (id);
    // Keys get black ink on a chassis whose perceived brightness is above 0.45, and white
    // otherwise.
    const auto ink = finish.getPerceivedBrightness() > 0.45f ? juce::Colours::black : juce::Colours::white;
    auto control = std::make_unique<StripKey> (keyModel, host, lnf, id, ps, ink);
    addAndMakeVisible (*control);
    controls.push_back (std::move (control));
    // groups stays parallel to controls; a parameter without a spec gets an empty group word.
    groups.add (ps != nullptr ? ps->group : juce::String());
}

juce::StringArray DisplayUnit::paramsOffPanel (const Processor& processor, const FaceLayout& layout)
{
    juce::StringArray bound;
    // Controls with an empty parameter bind nothing and are skipped.
    for (const auto& c : layout.controls)
        if (c.param.isNotEmpty())
            bound.add (c.param);
    juce::StringArray result;
    for (const auto& p : processor.unitSpec().params)
        if (! bound.contains (p.id))
            result.add (p.id);
    return result;
}

bool DisplayUnit::wantsSamples() const
{
    return std::any_of (displays.begin(), displays.end(), [] (const auto& d) { return d->wantsSamples(); });
}

float DisplayUnit::preferredHeight() const
{
    if (displays.empty() && controls.empty())
        return 0.0f;
    const auto& t = lnf.theme;
    // Example: displays but no strip keys give unitHeader + displayHeight.
    return t.unitHeader + (displays.empty() ? 0.0f : t.displayHeight) + (controls.empty() ? 0.0f : t.advancedHeight);
}

juce::Rectangle<float> DisplayUnit::screenArea() const
{
    const auto& t = lnf.theme;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Stacked, the glass fills the unit inside margins of 30 at the sides, 40 above and 30 below,
    // less the strip height. Otherwise it sits between the ears at the header's foot, at the
    // theme's display height.
    if (stacked)
        return { 30.0f, 40.0f, w - 60.0f,
                 displays.empty() ? 0.0f : std::max (0.0f, h - 70.0f - (controls.empty() ? 0.0f : t.advancedHeight)) };
    const float side = t.earWidth + 14.0f;
    return { side, t.unitHeader, w - 2 * side, displays.empty() ? 0.0f : t.displayHeight };
}

juce::Rectangle<float> DisplayUnit::stripArea() const
{
    const auto screen = screenArea();
    // The strip sits directly under the glass with the same x and width, and has zero height when
    // there are no keys.
    return { screen.getX(), screen.getBottom(), screen.getWidth(), controls.empty() ? 0.0f : lnf.theme.advancedHeight };
}

void DisplayUnit::setStacked (bool shouldStack)
{
    // Setting the same orientation again skips the layout pass and repaint.
    if (stacked == shouldStack)
        return;
    stacked = shouldStack;
    resized();
    repaint();
}

void DisplayUnit::feed (const UiFeed& feed)
{
    // Controls are followed first, so measurements finished this tick reach the displays before
    // their feed.
    followControls (feed.sampleRate);
    for (auto& d : displays)
        d->feed (feed);
}

void DisplayUnit::followControls (double sampleRate)
{
    updateMeasurements (sampleRate);
    refreshNotice();
    if (controls.empty())
        return;
    auto pills = pillTexts();
    // Comparing with the last shown texts repaints the strip only when a knob's value text
    // changed, not on every tick.
    if (pills != shownPills)
    {
        shownPills = std::move (pills);
        repaint (stripArea().getSmallestIntegerContainer());
    }
}

void DisplayUnit::refreshNotice()
{
    const auto now = processor.sideChainNotice();
    if (now == notice)
        return;
    notice = now;
    // The cached background is dropped so the next paint draws it anew, and only the band from the
    // top down to the glass is repainted.
    background = {};
    repaint (0, 0, getWidth(), static_cast<int> (std::ceil (screenArea().getY())));
}

juce::StringArray DisplayUnit::pillTexts() const
{
    juce::StringArray texts;
    // Only turn-style keys show a value pill, and only when their parameter exists.
    for (const auto& c : controls)
        if (c->pressStyle == StripKey::turn)
            if (auto* param = processor.parameterTree().getParameter (c->controlSpec().param))
                texts.add (param->getCurrentValueAsText());
    return texts;
}

// The settings every request starts from. The measurements show the unit's
// own law: a side-chain switch stays off for them, whatever the panel shows,
// as they have no key to give, and so does listening to the key, which would
// measure the key instead of the unit; with the host's bypass on they show the
// signal passing unchanged.
void DisplayUnit::readValues (double sampleRate)
{
    const auto& unit = processor.unitSpec();
    current.values.resize (unit.params.size());
    for (size_t i = 0; i < unit.params.size(); ++i)
    {
        auto* param = processor.parameterTree().getParameter (unit.params[i].id);
        const auto& id = unit.params[i].id;
        // Values are normalised 0 to 1; a missing parameter, the side-chain switch and the listen
        // switch all read as 0.
        const float value = param != nullptr && id != unit.sideChainParam && id != unit.listenParam ? param->getValue() : 0.0f;
        // A host may have left a parameter at a value that is not a number; the
        // unit plays such a value as its last sane one, the curves as the default.
        current.values[i] = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : param->getDefaultValue();
    }
    const auto* bypass = processor.getBypassParameter();
    // The host's bypass counts as on from a normalised 0.5 upward; with no bypass parameter the
    // unit is never treated as bypassed.
    current.bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;
    current.sampleRate = sampleRate;
}

void DisplayUnit::updateMeasurements (double sampleRate)
{
    // With no subscriptions nothing is read or requested.
    if (subscriptions.empty())
        return;
    readValues (sampleRate);
    const auto& params = processor.unitSpec().params;
    // Each subscription starts from this tick's settings and zeroes only its own need's
    // parameters, so one need's zeroing never carries into another's request.
    auto request = current;
    for (auto& s : subscriptions)
    {
        request.what = s.need.what;
        request.settleSeconds = s.need.settleSeconds;
        for (size_t k = 0; k < params.size(); ++k)
            request.values[k] = s.need.zeroParams.contains (params[k].id) ? 0.0f : current.values[k];
        // A request goes out only the first time, or when any setting, the rate or the need
        // differs from the last one sent. Sending clears delivered until that result is taken.
        if (! s.hasSent || request != s.sent)
        {
            s.sent = request;
            s.hasSent = true;
            s.delivered = false;
            s.probe->request (request);
        }
        MeasureResult result;
        // A finished result is handed to every reader with its own need index; without one,
        // displays keep what they last drew.
        if (s.probe->take (result))
        {
            s.delivered = true;
            for (auto& [display, need] : s.readers)
                display->measured (need, result);
        }
    }
}

bool DisplayUnit::hasMeasurements() const
{
    // With no subscriptions this is true at once.
    return std::all_of (subscriptions.begin(), subscriptions.end(), [] (const Subscription& s) { return s.delivered; });
}

bool DisplayUnit::waitForMeasurements (int timeoutMs)
{
    // An unknown processor rate falls back to 44.1 kHz for the requests.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto idle = [this]
    {
        return std::all_of (subscriptions.begin(), subscriptions.end(), [] (const Subscription& s) { return s.probe->isIdle(); });
    };
    for (;;)
    {
        updateMeasurements (rate);
        // A probe may finish between the round's take and the look at it; one
        // more round after all are idle collects what they finished.
        if (idle())
        {
            updateMeasurements (rate);
            if (hasMeasurements())
                return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        // Polls every 20 ms on the calling thread until all probes are idle and delivered, or
        // until the deadline passes.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void DisplayUnit::endIdleGestures (double nowMs)
{
    for (auto& key : controls)
        key->endIdleGesture (nowMs);
}

void DisplayUnit::toggleTrace (const juce::Identifier& key)
{
    // A property not yet set reads as on, so the first toggle turns the trace off.
    processor.setViewProperty (key, ! static_cast<bool> (processor.getViewProperty (key, true)));
    repaint();
    // Each display is repainted so those that check the switch with traceOn draw its new state.
    for (auto& d : displays)
        d->repaint();
}

void DisplayUnit::setFinish (juce::Colour colour)
{
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    // Rec. 709 luminance weights give the grey each channel is pulled toward, keeping 35% of its
    // distance. Example: pure red gives l = 0.2126 and a finish of about (0.488, 0.138, 0.138).
    const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const auto keep = [l] (float c) { return juce::jlimit (0.0f, 1.0f, l + (c - l) * 0.35f); };
    finish = juce::Colour::fromFloatRGBA (keep (r), keep (g), keep (b), 1.0f);
    background = {};
    // The key ink follows the brightness of the colour given, not of the muted finish.
    const auto ink = colour.getPerceivedBrightness() > 0.45f ? juce::Colours::black : juce::Colours::white;
    for (auto& c : controls)
        c->setInk (ink);
    repaint();
}

void DisplayUnit::moved() { background = {}; }

void DisplayUnit::parentSizeChanged() { background = {}; }

// Inside a window the unit draws what lies around its corners and is opaque, so its displays'
// repaints stop at it; on its own (a snapshot) the corners stay transparent.
void DisplayUnit::parentHierarchyChanged()
{
    setOpaque (getParentComponent() != nullptr);
    background = {};
}

void DisplayUnit::resized()
{
    background = {};
    const auto screen = screenArea();
    // Displays share a row inset 14 points at the sides and 8 at the top and bottom of the glass,
    // clamped to a non-negative size.
    const auto row = screen.reduced (14.0f, 8.0f).withWidth (std::max (0.0f, screen.getWidth() - 28.0f))
                                                  .withHeight (std::max (0.0f, screen.getHeight() - 16.0f));
    float fixed = 0.0f;
    int flexible = 0;
    for (const auto& d : displays)
    {
        if (d->preferredWidth() > 0.0f)
            fixed += d->preferredWidth();
        else
            ++flexible;
    }
    const auto n = static_cast<float> (std::max<size_t> (displays.size(), 1));
    // Flexible displays split whatever the fixed widths and the 22-point gaps leave. Example: a
    // 600-point row with one 150-point display and two flexible ones gives each (600 - 150 - 2 x
    // 22) / 2 = 203.
    const float share = flexible > 0 ? (row.getWidth() - fixed - (n - 1.0f) * 22.0f) / static_cast<float> (flexible) : 0.0f;

    dividers.clear();
    float x = row.getX(), remaining = row.getWidth();
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const float pw = displays[i]->preferredWidth();
        // Each width is capped by what is left of the row, so fixed widths that overflow squeeze
        // later displays down to zero rather than spilling out.
        const float w = std::max (0.0f, std::min (pw > 0.0f ? pw : share, remaining));
        displays[i]->setBounds (juce::roundToInt (x), juce::roundToInt (row.getY()), juce::roundToInt (w), juce::roundToInt (row.getHeight()));
        x += w;
        remaining -= w;
        if (i + 1 < displays.size())
        {
            // A divider sits in the middle of each 22-point gap, only between neighbouring
            // displays.
            dividers.push_back (x + 11.0f);
            const float gap = std::min (22.0f, remaining);
            x += gap;
            remaining -= gap;
        }
    }

    const auto& t = lnf.theme;
    // Chips end 30 points in from the right edge when stacked, and just inside the right ear
    // otherwise.
    float right = stacked ? static_cast<float> (getWidth()) - 30.0f : static_cast<float> (getWidth()) - t.earWidth - 18.0f;
    const float top = stacked ? 16.0f : (t.unitHeader - 18.0f) / 2.0f;
    const auto chipFont = lnf.theme.font (8.5f, true).withExtraKerningFactor (0.2f);
    // Walking backwards places the last switch rightmost while keeping the list's left-to-right
    // order. Each chip is its label width plus 22 points wide, with 10 points between chips.
    for (auto k = traceKeys.rbegin(); k != traceKeys.rend(); ++k)
    {
        const float w = chipFont.getStringWidthFloat (k->label) + 22.0f;
        k->chip = { right - w, top, w, 18.0f };
        right -= w + 10.0f;
    }
    layoutControls();
}

void DisplayUnit::layoutControls()
{
    if (controls.empty())
        return;
    // Each key takes a slot of at least `s`, wider when its labels need it;
    // a little more room between groups.
    const auto strip = stripArea();
    // Example: an 800-point strip with five keys gives min(112, 680 / 5) = 112 as the base slot.
    const float s = std::min (112.0f, (strip.getWidth() - 120.0f) / static_cast<float> (controls.size()));
    float slot = strip.getX() + 8.0f;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& c = *controls[i];
        // A key whose labels need more than the base slot widens its own slot, and the key stays
        // centred in it.
        const float width = std::max (s, c.preferredWidth() + 16.0f);
        const float cx = slot + width / 2.0f;
        const float top = strip.getY();
        if (c.pressStyle != StripKey::turn)
        {
            // Press-style keys take their preferred width, capped at the slot less 8, and span 27
            // to 45 points below the strip top, with bounds rounded outward.
            const float k = std::min (c.preferredWidth(), width - 8.0f);
            const int x0 = static_cast<int> (std::floor (cx - k / 2)), x1 = static_cast<int> (std::ceil (cx + k / 2));
            const int y0 = static_cast<int> (std::floor (top + 27.0f)), y1 = static_cast<int> (std::ceil (top + 45.0f));
            c.setBounds (x0, y0, x1 - x0, y1 - y0);
        }
        else
        {
            const float r = c.controlSpec().r;
            // Turned keys get a square of twice their radius, centred 30 points below the strip
            // top.
            c.setBounds (juce::Rectangle<float> (2 * r, 2 * r).withCentre ({ cx, top + 30.0f }).getSmallestIntegerContainer());
        }
        // An extra 18 points separates a key from the next when their group words differ.
        slot += width + (i + 1 < controls.size() && groups[static_cast<int> (i + 1)] != groups[static_cast<int> (i)] ? 18.0f : 0.0f);
    }
}

void DisplayUnit::mouseDown (const juce::MouseEvent& e)
{
    // Every chip under the pointer toggles its trace.
    for (const auto& k : traceKeys)
        if (k.chip.contains (e.position))
            toggleTrace (k.key);
}

void DisplayUnit::mouseMove (const juce::MouseEvent& e)
{
    const bool overChip = std::any_of (traceKeys.begin(), traceKeys.end(), [&] (const TraceKey& k) { return k.chip.contains (e.position); });
    setMouseCursor (overChip ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

} // namespace quillmoor::hw
