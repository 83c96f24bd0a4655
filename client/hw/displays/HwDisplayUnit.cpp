// The display unit's construction, layout, probe scheduling and mouse handling.

#include "HwDisplayUnit.h"
#include "HwLevelDisplays.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillmoor::hw
{

namespace
{
const juce::String thdField ("{@thd}");

/** Trace switches shown when the unit has a gain-reduction history. */
std::vector<DisplayUnit::TraceKey> historyTraces()
{
    return { { "INPUT", "traceIn", {} }, { "OUTPUT", "traceOut", {} }, { "GR", "traceGr", {} } };
}

/** Trace switches shown when the unit has a harmonics view instead. */
std::vector<DisplayUnit::TraceKey> harmonicsTraces()
{
    return { { "INPUT", "traceIn", {} }, { "OUTPUT", "traceOut", {} }, { "HARMONICS", "traceHarm", {} } };
}

/** A response probe that lets the unit's ramps settle for its responseSetting, or 0.3 s without one. */
std::unique_ptr<ResponseProbe> makeResponseProbe (const UnitSpec& unit)
{
    auto probe = std::make_unique<ResponseProbe> (unit);
    probe->preRollSeconds = unit.face.responseSetting > 0.0f ? unit.face.responseSetting : 0.3f;
    return probe;
}
} // namespace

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
        if (auto* param = processor.parameterTree().getParameter (tokens[0].trim()))
        {
            if (tokens.size() == 1)
                result += param->getCurrentValueAsText();
            else
            {
                const int m = tokens.size() - 2;
                const int i = juce::jlimit (0, m, static_cast<int> (std::nearbyint (param->getValue() * static_cast<float> (m))));
                result += tokens[i + 1];
            }
        }
        cursor = close + 1;
    }
    return result;
}

DisplayUnit::DisplayUnit (Processor& p, FaceHost& faceHost, const LookAndFeel& look, const FaceLayout& layout,
                          const std::vector<DisplayKind>& kinds)
    : processor (p), host (faceHost), lnf (look), finish (look.theme.panel)
{
    const auto& face = processor.unitSpec().face;
    juce::StringArray captions;
    bool hasHistory = false, hasHarmonics = false, needsSine = false;
    for (auto kind : kinds)
    {
        auto d = makeDisplay (kind, lnf, face);
        if (d == nullptr)
            continue;
        if (kind != DisplayKind::readouts && kind != DisplayKind::paramReadouts)
            captions.add (d->title.toUpperCase());
        hasHistory = hasHistory || kind == DisplayKind::grHistory;
        hasHarmonics = hasHarmonics || kind == DisplayKind::waveform || kind == DisplayKind::harmonicBars;

        if (face.modeLine.isNotEmpty())
        {
            auto modeLine = [this, text = face.modeLine] { return expandModeLine (processor, text); };
            if (auto* r = dynamic_cast<ReadoutsDisplay*> (d.get()))
                r->modeLine = modeLine;
            if (auto* r = dynamic_cast<ParamReadoutsDisplay*> (d.get()))
                r->modeLine = modeLine;
        }
        if (auto* r = dynamic_cast<ReadoutsDisplay*> (d.get()))
            for (const auto& [label, text] : face.readoutLines)
            {
                needsSine = needsSine || text.contains (thdField);
                r->lines.push_back ({ label, [this, t = text] { return expandModeLine (processor, t.replace (thdField, thdText())); } });
            }
        if (auto* eq = dynamic_cast<EqCurveDisplay*> (d.get()))
            eq->setBands (face.eqBands, face.eqRangeDb,
                          [this] (const juce::String& id) { return processor.parameterTree().getParameter (id); });
        if (auto* h = dynamic_cast<GrHistoryDisplay*> (d.get()))
        {
            h->fixedRange = face.grRangeDb;
            if (face.grRangeDb > 0.0f)
                h->scale = face.grRangeDb;
        }
        wire (*d);
        addAndMakeVisible (*d);
        displays.push_back (std::move (d));
    }

    traceKeys = hasHistory ? historyTraces() : hasHarmonics ? harmonicsTraces() : std::vector<TraceKey>();
    for (auto& d : displays)
    {
        if (auto* s = dynamic_cast<SineCaptureDisplay*> (d.get()))
            sineDisplays.push_back (s);
        if (auto* t = dynamic_cast<TransferDisplay*> (d.get()))
            transferDisplay = t;
        if (auto* eq = dynamic_cast<EqCurveDisplay*> (d.get()))
            eqDisplay = eq;
    }
    if (! sineDisplays.empty() || needsSine)
        sineProbe = std::make_unique<SineProbe> (processor.unitSpec());
    if (transferDisplay != nullptr)
    {
        curveProbe = std::make_unique<TransferProbe> (processor.unitSpec());
        // The transfer display has the curve probe; an EQ display beside it
        // measures its response on its own, or its nodes would never appear.
        if (eqDisplay != nullptr)
            eqProbe = makeResponseProbe (processor.unitSpec());
    }
    else if (eqDisplay != nullptr)
    {
        // Without a transfer display beside it, the EQ display's spectra are a display of their own
        // in the caption; its trace switches come with every display's below.
        curveProbe = makeResponseProbe (processor.unitSpec());
        captions.insert (captions.indexOf (eqDisplay->title.toUpperCase()) + 1, "SPECTRUM");
    }

    for (auto& d : displays)
        if (auto* pc = dynamic_cast<ProcessCurveDisplay*> (d.get()))
        {
            processDisplay = pc;
            for (size_t i = 0; i <= face.responseParts.size(); ++i)
                processProbes.push_back (makeResponseProbe (processor.unitSpec()));
        }

    for (auto& d : displays)
        for (const auto& [label, key] : d->traceKeys())
            if (std::none_of (traceKeys.begin(), traceKeys.end(), [&] (const TraceKey& t) { return t.key == key; }))
                traceKeys.push_back ({ label, key, {} });

    captionLine = captions.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
    for (const auto& id : paramsOffPanel (processor, layout))
        addOffPanelControl (id);
}

DisplayUnit::~DisplayUnit() = default;

void DisplayUnit::wire (Display& d)
{
    d.getView = [this] (const juce::String& name, const juce::var& fallback) { return processor.getViewProperty (name, fallback); };
    d.setView = [this] (const juce::String& name, const juce::var& value) { processor.setViewProperty (name, value); };
    d.findParam = [this] (const juce::String& id) { return processor.parameterTree().getParameter (id); };
}

void DisplayUnit::addOffPanelControl (const juce::String& id)
{
    const auto* ps = processor.paramSpec (id);
    ControlSpec spec;
    spec.id = "advanced." + id;
    spec.param = id;
    spec.label = (ps == nullptr ? id : ps->shortLabel.isNotEmpty() ? ps->shortLabel : ps->name).toUpperCase();
    const bool knob = ps == nullptr || ps->kind == ParamKind::continuous;
    spec.kind = knob ? ControlSpec::Kind::knob : ControlSpec::Kind::lever;
    spec.cx = spec.cy = spec.r = knob ? 15.0f : 12.0f;
    spec.minAngle = -135.0f;
    spec.maxAngle = 135.0f;
    spec.positions = 2;
    spec.defaultPosition = 0;
    spec.onValue = -1.0f;
    spec.refDbfs = -18.0f;
    if (ps != nullptr && ps->kind == ParamKind::choice)
        spec.labels = ps->choices;

    auto control = std::make_unique<FaceControl> (processor, host, lnf, spec, false, ImageLoader());
    control->keyLook = true;
    if (ps != nullptr && ps->kind == ParamKind::choice)
    {
        control->pressStyle = 2;
        control->caption = {};
    }
    else if (ps != nullptr && ps->kind == ParamKind::toggle)
    {
        control->pressStyle = 1;
        control->caption = ps->onText.isNotEmpty() ? ps->onText : "ON";
    }
    control->ink = finish.getPerceivedBrightness() > 0.45f ? juce::Colours::black : juce::Colours::white;
    control->artScale = 1.0f;
    control->repaint();
    addAndMakeVisible (*control);
    controls.push_back (std::move (control));
    groups.add (ps != nullptr ? ps->group : juce::String());
}

juce::StringArray DisplayUnit::paramsOffPanel (const Processor& processor, const FaceLayout& layout)
{
    juce::StringArray bound;
    for (const auto& c : layout.controls)
        if (c.param.isNotEmpty() && ! c.param.startsWith ("view:"))
            bound.add (c.param);
    juce::StringArray result;
    for (const auto& p : processor.unitSpec().params)
        if (! bound.contains (p.id) && p.offPanelKey)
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
    return t.unitHeader + (displays.empty() ? 0.0f : t.displayHeight) + (controls.empty() ? 0.0f : t.advancedHeight);
}

juce::Rectangle<float> DisplayUnit::screenArea() const
{
    const auto& t = lnf.theme;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    if (stacked)
        return { 30.0f, 40.0f, w - 60.0f,
                 displays.empty() ? 0.0f : std::max (0.0f, h - 70.0f - (controls.empty() ? 0.0f : t.advancedHeight)) };
    const float side = t.earWidth + 14.0f;
    return { side, t.unitHeader, w - 2 * side, displays.empty() ? 0.0f : t.displayHeight };
}

juce::Rectangle<float> DisplayUnit::stripArea() const
{
    const auto screen = screenArea();
    return { screen.getX(), screen.getBottom(), screen.getWidth(), controls.empty() ? 0.0f : lnf.theme.advancedHeight };
}

// The probes measure the unit's own law: a side-chain switch stays off for
// them, whatever the panel shows, as they have no key to give.
std::vector<float> DisplayUnit::currentValues() const
{
    const auto& keySwitch = processor.unitSpec().sideChainParam;
    std::vector<float> values;
    for (const auto& p : processor.unitSpec().params)
    {
        auto* param = processor.parameterTree().getParameter (p.id);
        values.push_back (param != nullptr && p.id != keySwitch ? param->getValue() : 0.0f);
    }
    return values;
}

bool DisplayUnit::isReference() const
{
    const auto* bypass = processor.getBypassParameter();
    return bypass != nullptr && bypass->getValue() >= 0.5f;
}

juce::String DisplayUnit::requestKey (const std::vector<float>& values, bool reference, double sampleRate) const
{
    juce::String key;
    key.preallocateBytes (values.size() * 10 + 16);
    for (float v : values)
        key << juce::String (v, 6) << ",";
    return key + (reference ? "B" : "-") + juce::String (sampleRate);
}

void DisplayUnit::feed (const UiFeed& feed)
{
    followControls (feed.sampleRate);
    for (auto& d : displays)
        d->feed (feed);
}

void DisplayUnit::followControls (double sampleRate)
{
    updateCurve (sampleRate);
    const auto now = processor.sideChainNotice();
    if (now != notice)
    {
        notice = now;
        background = {};
        repaint (0, 0, getWidth(), static_cast<int> (std::ceil (screenArea().getY())));
    }
    if (controls.empty())
        return;
    auto pills = pillTexts();
    if (pills != shownPills)
    {
        shownPills = std::move (pills);
        repaint (stripArea().getSmallestIntegerContainer());
    }
}

juce::StringArray DisplayUnit::pillTexts() const
{
    juce::StringArray texts;
    for (const auto& c : controls)
        if (c->pressStyle == 0)
            if (auto* param = processor.parameterTree().getParameter (c->controlSpec().param))
                texts.add (param->getCurrentValueAsText());
    return texts;
}

void DisplayUnit::updateCurve (double sampleRate)
{
    if (sineProbe == nullptr && curveProbe == nullptr && processDisplay == nullptr && eqProbe == nullptr)
        return;
    const auto values = currentValues();
    const bool reference = isReference();
    const auto key = requestKey (values, reference, sampleRate);

    if (sineProbe != nullptr)
    {
        if (key != sineKey)
        {
            sineKey = key;
            sineProbe->request (values, sampleRate, reference);
        }
        if (sineProbe->take (capture))
            for (auto* d : sineDisplays)
            {
                d->capture = capture;
                d->repaint();
            }
    }
    updateCurves (values, key, sampleRate, reference);
    if (curveProbe != nullptr)
        exchange (*curveProbe, curveKey, key, values, sampleRate, reference, [this] (Curve c) { takeCurve (std::move (c)); });
    if (eqProbe != nullptr)
        exchange (*eqProbe, eqKey, key, values, sampleRate, reference, [this] (Curve c) { eqDisplay->setResponse (std::move (c)); });
}

void DisplayUnit::exchange (BasicProbeWorker<ProbeCurve>& probe, juce::String& lastKey, const juce::String& key,
                            const std::vector<float>& values, double sampleRate, bool reference,
                            const std::function<void (Curve)>& take)
{
    if (key != lastKey)
    {
        lastKey = key;
        probe.request (values, sampleRate, reference);
    }
    ProbeCurve curve;
    if (probe.take (curve))
        take (std::move (curve));
}

void DisplayUnit::updateCurves (const std::vector<float>& values, const juce::String& key, double sampleRate, bool reference)
{
    if (processDisplay == nullptr)
        return;
    const auto& parts = processor.unitSpec().face.responseParts;
    if (key != processKey)
    {
        processKey = key;
        for (size_t i = 0; i < processProbes.size(); ++i)
        {
            auto v = values;
            if (i >= 1)
                for (size_t k = 0; k < v.size(); ++k)
                    if (parts[i - 1].zeroParams.contains (processor.unitSpec().params[k].id))
                        v[k] = 0.0f;
            processProbes[i]->request (std::move (v), sampleRate, reference);
        }
    }
    for (size_t i = 0; i < processProbes.size(); ++i)
    {
        ProbeCurve curve;
        if (processProbes[i]->take (curve))
            processDisplay->setCurve (i, std::move (curve));
    }
}

void DisplayUnit::takeCurve (Curve curve)
{
    if (transferDisplay != nullptr)
        transferDisplay->setCurve (std::move (curve));
    else if (eqDisplay != nullptr)
        eqDisplay->setResponse (std::move (curve));
}

bool DisplayUnit::hasCurve() const
{
    if (transferDisplay != nullptr)
        return ! transferDisplay->curve.empty();
    return eqDisplay != nullptr && ! eqDisplay->response.empty();
}

bool DisplayUnit::waitForCurve (int timeoutMs)
{
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    // A probe may finish between a round's take and the look at its state; a
    // probe seen idle is taken from once more, so an older result is never
    // mistaken for the one just requested.
    const auto until = [&] (const std::function<bool()>& idle, const std::function<bool()>& has) {
        for (;;)
        {
            updateCurve (rate);
            if (idle())
            {
                updateCurve (rate);
                if (has())
                    return true;
            }
            if (juce::Time::getMillisecondCounterHiRes() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    };
    const auto idle = [] (const auto& probe) { return ! probe->isBusy() && ! probe->isPending(); };
    if (processDisplay != nullptr
        && ! until ([&] { return std::all_of (processProbes.begin(), processProbes.end(), idle); },
                    [&] { return processDisplay->hasCurves(); }))
        return false;
    if (sineProbe != nullptr && ! until ([&] { return idle (sineProbe); }, [&] { return ! capture.input.empty(); }))
        return false;
    if (eqProbe != nullptr && ! until ([&] { return idle (eqProbe); }, [&] { return ! eqDisplay->response.empty(); }))
        return false;
    return curveProbe == nullptr || until ([&] { return idle (curveProbe); }, [&] { return hasCurve(); });
}

void DisplayUnit::toggleTrace (const juce::String& key)
{
    processor.setViewProperty (key, ! static_cast<bool> (processor.getViewProperty (key, true)));
    repaint();
    for (auto& d : displays)
        d->repaint();
}

void DisplayUnit::setFinish (juce::Colour colour)
{
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const auto keep = [l] (float c) { return juce::jlimit (0.0f, 1.0f, l + (c - l) * 0.35f); };
    finish = juce::Colour::fromFloatRGBA (keep (r), keep (g), keep (b), 1.0f);
    background = {};
    const auto ink = colour.getPerceivedBrightness() > 0.45f ? juce::Colours::black : juce::Colours::white;
    for (auto& c : controls)
    {
        c->ink = ink;
        c->repaint();
    }
    repaint();
}

juce::String DisplayUnit::thdText() const
{
    if (capture.input.empty())
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
    return juce::String (capture.thdPercent, capture.thdPercent < 10.0f ? 2 : 1) + " %";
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
    const float share = flexible > 0 ? (row.getWidth() - fixed - (n - 1.0f) * 22.0f) / static_cast<float> (flexible) : 0.0f;

    dividers.clear();
    float x = row.getX(), remaining = row.getWidth();
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const float pw = displays[i]->preferredWidth();
        const float w = std::max (0.0f, std::min (pw > 0.0f ? pw : share, remaining));
        displays[i]->setBounds (juce::roundToInt (x), juce::roundToInt (row.getY()), juce::roundToInt (w), juce::roundToInt (row.getHeight()));
        x += w;
        remaining -= w;
        if (i + 1 < displays.size())
        {
            dividers.push_back (x + 11.0f);
            const float gap = std::min (22.0f, remaining);
            x += gap;
            remaining -= gap;
        }
    }

    const auto& t = lnf.theme;
    float right = stacked ? static_cast<float> (getWidth()) - 30.0f : static_cast<float> (getWidth()) - t.earWidth - 18.0f;
    const float top = stacked ? 16.0f : (t.unitHeader - 18.0f) / 2.0f;
    const auto chipFont = lnf.theme.font (8.5f, true).withExtraKerningFactor (0.2f);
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
    const auto strip = stripArea();
    const float s = std::min (112.0f, (strip.getWidth() - 120.0f) / static_cast<float> (controls.size()));
    float slot = strip.getX() + 8.0f;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& c = *controls[i];
        const float cx = slot + s / 2.0f;
        const float top = strip.getY();
        if (c.pressStyle == 1 || c.pressStyle == 2)
        {
            const float k = c.pressStyle == 1 ? std::min (52.0f, s - 8.0f)
                                              : std::min (24.0f * static_cast<float> (std::max (2, c.controlSpec().labels.size())), s - 8.0f);
            const int x0 = static_cast<int> (std::floor (cx - k / 2)), x1 = static_cast<int> (std::ceil (cx + k / 2));
            const int y0 = static_cast<int> (std::floor (top + 27.0f)), y1 = static_cast<int> (std::ceil (top + 45.0f));
            c.setBounds (x0, y0, x1 - x0, y1 - y0);
        }
        else
        {
            const float r = c.controlSpec().r;
            c.setBounds (juce::Rectangle<float> (2 * r, 2 * r).withCentre ({ cx, top + 30.0f }).getSmallestIntegerContainer());
        }
        slot += s + (i + 1 < controls.size() && groups[static_cast<int> (i + 1)] != groups[static_cast<int> (i)] ? 18.0f : 0.0f);
    }
}

void DisplayUnit::mouseDown (const juce::MouseEvent& e)
{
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
