#include "HwEditor.h"

#include "HwBrand.h"
#include "UpdateCheckerOverlay.h"

namespace quillmoor::hw
{
namespace
{
constexpr int tickHz = 30;
constexpr double bannerHoldMs = 2500.0;
constexpr float minimumZoom = 0.75f;
constexpr float maximumZoom = 2.0f;
constexpr float slimMinimumHeight = 132.0f;
constexpr int tallBaseHeight = 760;
constexpr float silentLevel = 1.0e-6f;        // -120 dBFS
constexpr float silentReductionDb = 0.01f;
constexpr double settleMs = 8000.0;           // longer than the gain-reduction history and the needle's fall

const char* const defaultHint = "Point at any control to see what it does. Drag a knob up or down, Shift for fine, "
                                "double-click to reset. Right-click any control to MIDI learn.";

Theme themeFor (const UnitSpec& unit)
{
    auto theme = Theme::fromJson (unit.face.themeJson);
    theme.regularTypeface = brandTypeface (false);
    theme.boldTypeface = brandTypeface (true);
    return theme;
}

juce::StringArray parameterIds (const UnitSpec& unit)
{
    juce::StringArray ids;
    for (const auto& p : unit.params)
        ids.add (p.id);
    ids.add (bypassId);
    return ids;
}

juce::Rectangle<int> rounded (juce::Rectangle<float> r)
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
             juce::roundToInt (r.getHeight()) };
}

juce::Font spaced (const Theme& theme, float height, bool bold, float kerning)
{
    return theme.font (height, bold).withExtraKerningFactor (kerning);
}
} // namespace

Editor::Editor (Processor& p, update::CheckerSettings updateSettings)
    : juce::AudioProcessorEditor (p),
      processor (p),
      theme (themeFor (p.unitSpec())),
      lnf (theme),
      layout (FaceLayout::parse (p.unitSpec().face.layoutJson, parameterIds (p.unitSpec()), p.unitSpec().face.bindings)),
      menuBar (lnf, brandWordmark(), p.unitSpec().product.shortName),
      updateChecker (p.unitSpec().product.code, p.unitSpec().product.version, *this, &lnf,
                     withPageOpener (std::move (updateSettings)))
{
    setLookAndFeel (&lnf);
    tooltipWindow.setLookAndFeel (&lnf);

    const auto& face = processor.unitSpec().face;
    faceplate = std::make_unique<Faceplate> (processor, *this, lnf, face, layout);
    displayUnit = std::make_unique<DisplayUnit> (processor, *this, lnf, layout, face.displays, analyser);
    buildChildren();
    displayUnit->setFinish (faceplate->finish());
    menuBar.subtitle = processor.unitSpec().product.description;
    connectMenuBar();

    baseWidth = juce::roundToInt (theme.windowWidth);
    const auto c = static_cast<float> (earCrop());
    if (shape() == slim && layout.height > 0.0f)
    {
        const auto w = juce::jmax ((layout.width - 2.0f * c) * slimMinimumHeight / layout.height,
                                   theme.windowWidth - 2.0f * theme.sideMargin);
        baseWidth = juce::jmax (baseWidth, juce::roundToInt (w + 2.0f * theme.sideMargin));
    }

    setWantsKeyboardFocus (true);
    addMouseListener (this, true);
    setResizable (true, true);
    displayShown = ! isDisplayOpen();
    applyDisplayState();
}

Editor::~Editor()
{
    stopTimer();
    processor.midiLearn().onChange = nullptr;
    processor.taps().setStreamsEnabled (false);
    // A message or chooser still open draws with this look-and-feel.
    if (auto* window = messageWindow.getComponent())
        delete window;
    chooser.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void Editor::buildChildren()
{
    // The content paints every pixel of its bounds, so nothing under it is painted again on each repaint.
    content.setOpaque (true);
    addAndMakeVisible (content);
    content.addAndMakeVisible (menuBar);
    content.addChildComponent (tray);
    if (shape() == slim && earCrop() > 0)
    {
        content.addAndMakeVisible (cropBox);
        cropBox.setInterceptsMouseClicks (false, true);
        cropBox.addAndMakeVisible (*faceplate);
    }
    else
        content.addAndMakeVisible (*faceplate);
    content.addChildComponent (*displayUnit);
    content.addAndMakeVisible (infoBar);

    // Over the whole window, letterbox bands included; resized() scales it with the zoom.
    addChildComponent (noticesOverlay);
    noticesOverlay.cardColour = theme.card;
    noticesOverlay.inkColour = theme.cardInk;
    noticesOverlay.accentColour = theme.accent;
    noticesOverlay.fieldColour = theme.window;
    noticesOverlay.repaint();
}

void Editor::connectMenuBar()
{
    auto& undo = processor.undoHistory();
    menuBar.onKey = [this] (MenuKey key) { keyClicked (key); };
    menuBar.presetName = [this] { return processor.presetDisplayName(); };
    menuBar.presetModified = [this] { return processor.isPresetModified(); };
    menuBar.compareSlot = [this] { return processor.compareSlot() == Processor::Slot::a ? 0 : 1; };
    menuBar.canUndo = [&undo] { return undo.canUndo(); };
    menuBar.canRedo = [&undo] { return undo.canRedo(); };
    menuBar.banner = [this] { return learnBanner(); };
    menuBar.learnMode = [this] { return isLearnMode(); };
    menuBar.displayOpen = [this] { return isDisplayOpen(); };
    menuBar.hasDisplay = hasDisplayContent();
    processor.midiLearn().onChange = [this] { learnStateChanged(); };
}

//==============================================================================
Editor::Shape Editor::shape() const
{
    const auto p = layout.panelMm;
    if (p.x <= 0.0f || p.y <= 0.0f)
        return standard;
    if (p.x / p.y < 1.2f)
        return tall;
    if (p.x < 300.0f)
        return narrow;
    if (p.y < 60.0f)
        return slim;
    return standard;
}

int Editor::earCrop() const
{
    if (shape() != slim || layout.panelMm.x <= 470.0f || layout.width <= 0.0f)
        return 0;
    const auto c = juce::roundToInt (17.0f * layout.width / layout.panelMm.x);
    for (const auto& zone : layout.zones)
        if (zone.rect.getX() < static_cast<float> (c) || zone.rect.getRight() > layout.width - static_cast<float> (c))
            return 0;
    return c;
}

juce::Rectangle<float> Editor::unitArea() const
{
    const auto m = theme.sideMargin;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    const auto bw = static_cast<float> (baseWidth);
    const auto r = layout.width > 0.0f ? layout.height / layout.width : 0.3f;
    switch (shape())
    {
        case tall:
        {
            const auto t = trayArea();
            const auto h = t.getHeight() - 80.0f;
            const auto rTall = layout.width > 0.0f ? r : 3.5f;
            return { t.getX() + 20.0f, t.getY() + 40.0f, rTall > 0.0f ? h / rTall : h, h };
        }
        case slim:
        {
            const auto artWidth = layout.width - 2.0f * static_cast<float> (earCrop());
            const auto k = artWidth > 0.0f ? layout.height / artWidth : 0.1f;
            const auto w = juce::jmax (slimMinimumHeight / k, theme.windowWidth - 2.0f * m);
            return { m + ((bw - 2.0f * m) - w) / 2.0f, top, w, k * w };
        }
        case narrow:
        {
            const auto d = displayUnit->preferredHeight();
            const auto room = 920.0f - (theme.gapUnitDisplay + top + d + 2.0f * theme.infoBarGap + theme.infoBarHeight) - 28.0f;
            const auto s = juce::jmin (room / layout.panelMm.y, 3.6f);
            const auto w = juce::jmin (s * layout.panelMm.x, bw - 2.0f * m);
            return { m + ((bw - 2.0f * m) - w) / 2.0f, top + 14.0f, w, r * w };
        }
        case standard:
        default:
            return { m, top, bw - 2.0f * m, r * (bw - 2.0f * m) };
    }
}

juce::Rectangle<float> Editor::trayArea() const
{
    const auto m = theme.sideMargin;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    if (shape() == tall)
    {
        const auto r = layout.width > 0.0f && layout.height > 0.0f ? layout.height / layout.width : 3.5f;
        const auto h = static_cast<float> (tallBaseHeight) - top - theme.gapUnitDisplay - theme.infoBarHeight - theme.infoBarGap;
        const auto w = (h - 80.0f) / r + 40.0f;
        const auto x = displayShown ? m : (static_cast<float> (baseWidth) - w) / 2.0f;
        return { x, top, w, h };
    }
    if (shape() == narrow)
    {
        const auto u = unitArea();
        return { m, u.getY() - 14.0f, static_cast<float> (baseWidth) - 2.0f * m, u.getHeight() + 28.0f };
    }
    return {};
}

float Editor::faceHeight() const
{
    switch (shape())
    {
        case tall: return trayArea().getHeight();
        case narrow: return unitArea().getHeight() + 28.0f;
        case standard:
        case slim:
        default: return unitArea().getHeight();
    }
}

juce::Rectangle<float> Editor::displayArea() const
{
    const auto m = theme.sideMargin;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    const auto bw = static_cast<float> (baseWidth);
    if (shape() == tall)
    {
        const auto t = trayArea();
        const auto x = t.getRight() + 16.0f;
        return { x, top, bw - m - x, t.getHeight() };
    }
    return { m, top + faceHeight() + theme.gapUnitDisplay, bw - 2.0f * m, displayUnit->preferredHeight() };
}

int Editor::baseHeightFor (bool open) const
{
    if (shape() == tall)
        return tallBaseHeight;
    const auto top = theme.menuBarHeight + theme.gapBarUnit;
    const auto display = open ? theme.gapUnitDisplay + displayUnit->preferredHeight() : 0.0f;
    return juce::roundToInt (top + faceHeight() + display + 2.0f * theme.infoBarGap + theme.infoBarHeight);
}

//==============================================================================
bool Editor::hasDisplayContent() const
{
    return displayUnit->hasContent();
}

bool Editor::isDisplayOpen() const
{
    return static_cast<bool> (processor.getViewProperty (view::displayOpen, true)) && hasDisplayContent();
}

void Editor::setDisplayOpen (bool open)
{
    processor.setViewProperty (view::displayOpen, open);
    applyDisplayState();
}

// The size the content is shown at: the largest that fits the window the
// editor has, whatever the host granted, so nothing is ever cut off. A
// window one pixel short of the width's zoom (a height rounded to whole
// pixels) still shows it at that zoom.
float Editor::zoom() const
{
    const auto byWidth = static_cast<float> (getWidth()) / static_cast<float> (baseWidth);
    const auto height = static_cast<float> (getHeight());
    if (static_cast<float> (baseHeight) * byWidth <= height + 1.0f)
        return byWidth;
    return height / static_cast<float> (std::max (1, baseHeight));
}

void Editor::applyDisplayState()
{
    const auto open = isDisplayOpen();
    const auto w = getWidth();
    auto z = 1.0f;
    if (open == displayShown)
    {
        if (w > 0)
            return;
    }
    else if (w >= 1)
        z = zoom();

    displayShown = open;
    baseHeight = baseHeightFor (open);
    layoutContent();
    displayUnit->setVisible (open);
    resized();   // the content fits the window the editor has, should the host keep it as it is

    setResizeLimits (juce::roundToInt (minimumZoom * static_cast<float> (baseWidth)),
                     juce::roundToInt (minimumZoom * static_cast<float> (baseHeight)),
                     juce::roundToInt (maximumZoom * static_cast<float> (baseWidth)),
                     juce::roundToInt (maximumZoom * static_cast<float> (baseHeight)));
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (static_cast<double> (baseWidth) / static_cast<double> (baseHeight));
    setSize (juce::roundToInt (static_cast<float> (baseWidth) * z), juce::roundToInt (static_cast<float> (baseHeight) * z));
    menuBar.repaint();
}

void Editor::layoutContent()
{
    const auto m = theme.sideMargin;
    content.setBounds (0, 0, baseWidth, baseHeight);
    menuBar.setBounds (0, 0, baseWidth, juce::roundToInt (theme.menuBarHeight));

    const auto s = shape();
    tray.setVisible (s == tall || s == narrow);
    tray.earWidth = theme.earWidth;
    tray.tall = s == tall;
    tray.setBounds (rounded (trayArea()));

    const auto unit = unitArea();
    const auto c = static_cast<float> (earCrop());
    if (s == slim && c > 0.0f)
    {
        cropBox.setBounds (rounded (unit));
        const auto scale = unit.getWidth() / (layout.width - 2.0f * c);
        faceplate->setBounds (juce::roundToInt (-c * scale), 0, juce::roundToInt (scale * layout.width),
                              juce::roundToInt (unit.getHeight()));
    }
    else
        faceplate->setBounds (rounded (unit));

    displayUnit->setStacked (s == tall);
    displayUnit->setBounds (rounded (displayArea()));
    infoBar.setBounds (rounded ({ m, static_cast<float> (baseHeight) - theme.infoBarGap - theme.infoBarHeight,
                                  static_cast<float> (baseWidth) - 2.0f * m, theme.infoBarHeight }));
}

// A window of another shape than the content (a host that refused or has
// not yet made a resize) shows the content whole and centred, with bands of
// the window's colour beside it.
void Editor::resized()
{
    // A host may resize or rescale the editor before it has any area; at no
    // zoom there is nothing to lay out, and dividing by it would not be a size.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto s = zoom();
    const auto spareX = static_cast<float> (getWidth()) - s * static_cast<float> (baseWidth);
    const auto spareY = static_cast<float> (getHeight()) - s * static_cast<float> (baseHeight);
    content.setTransform (juce::AffineTransform::scale (s).translated (std::round (spareX / 2.0f), std::round (spareY / 2.0f)));
    // Menus are drawn at the look-and-feel's scale, so it carries the host's scale as well as the zoom.
    lnf.scale = juce::jlimit (0.5f, 3.0f, s * hostScale);
    // The cards cover the whole window and are drawn at the zoom, as large against the plug-in at every size.
    noticesOverlay.setTransform (juce::AffineTransform::scale (s));
    noticesOverlay.setBounds ((getLocalBounds().toFloat() / s).getSmallestIntegerContainer());
    updateChecker.setCardScale (s);
}

void Editor::setScaleFactor (float newScale)
{
    hostScale = newScale;
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    resized();
}

// The content covers the window but for the rounding of a zoom; being
// scaled, JUCE paints the editor beneath it on every repaint, so the editor
// fills only the whole pixels the content leaves uncovered.
void Editor::paint (juce::Graphics& g)
{
    const auto covered = content.getBounds().toFloat().transformedBy (content.getTransform());
    const auto inward = [] (float edge, bool up) { return static_cast<int> (up ? std::ceil (edge) : std::floor (edge)); };
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom (inward (covered.getX(), true), inward (covered.getY(), true),
                                                                   inward (covered.getRight(), false),
                                                                   inward (covered.getBottom(), false)));
    g.fillAll (theme.window);
}

void Editor::Content::paint (juce::Graphics& g)
{
    const auto& window = editor.theme.window;
    g.setGradientFill (juce::ColourGradient::vertical (window, 0.0f, window.darker (0.5f), static_cast<float> (getHeight())));
    g.fillAll();
}

//==============================================================================
void Editor::visibilityChanged() { updateTimer(); }

void Editor::parentHierarchyChanged() { updateTimer(); }

void Editor::updateTimer()
{
    if (! isShowing())
    {
        stopTimer();
        return;
    }
    if (! isTimerRunning())
    {
        feedCollector.start();
        startTimerHz (tickHz);
    }
}

void Editor::timerCallback()
{
    if (isDisplayOpen() != displayShown)
        applyDisplayState();
    // Controllers moved while the window shows answer within a tick, not the processor's tenth of a second.
    processor.midiLearn().wake();
    takeKeyboardWhilePointed();

    const auto wantSamples = displayShown && displayUnit->wantsSamples();
    const auto& feed = feedCollector.collect (processor.taps(), processor.getSampleRate(), wantSamples);
    faceplate->feed (feed);
    const auto now = juce::Time::getMillisecondCounterHiRes();
    faceplate->endIdleGestures (now);
    displayUnit->endIdleGestures (now);
    if (displayShown)
        feedDisplays (feed);

    const auto signature = barSignature();
    if (signature != barText)
    {
        barText = signature;
        menuBar.repaint();
    }
    // Learn-state changes repaint every mark (learnStateChanged); between them only the armed
    // control's ring and the MIDI key pulse.
    if (const auto armed = armedParam(); armed.isNotEmpty() || isLearnMode())
    {
        repaintArmedRings (faceplate->controls(), armed);
        repaintArmedRings (displayUnit->getStripKeys(), armed);
        menuBar.repaint (menuBar.keyArea (MenuKey::midi).getSmallestIntegerContainer());
    }
    refreshInfoText();
}

void Editor::feedDisplays (const UiFeed& feed)
{
    // Once nothing but silence has arrived for longer than the displays take to settle, they show
    // what they will keep showing: only what follows the controls still moves.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < feed.frameCount; ++i)
    {
        const auto& frame = feed.frames[i];
        if (frame.inPeak > silentLevel || frame.outPeak > silentLevel || frame.grDb < -silentReductionDb)
            lastSoundMs = now;
    }
    if (now - lastSoundMs < settleMs)
        displayUnit->feed (feed);
    else
        displayUnit->followControls (feed.sampleRate);
}

void Editor::refreshInfoText()
{
    juce::String text;
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under != nullptr && (under == this || isParentOf (under)))
        if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
            text = client->getTooltip().replace ("\n", "   ");
    // With nothing under the pointer, a side chain that is switched on but hears nothing, or an
    // application with no audio device, says so in place of the general hint: nothing is
    // compressed or nothing plays, and the user should know why and what to do.
    if (text.isEmpty())
        text = processor.sideChainNotice();
    if (text.isEmpty())
        text = processor.deviceNotice();
    if (text != infoBar.text)
    {
        infoBar.text = text;
        infoBar.repaint();
    }
}

juce::String Editor::barSignature() const
{
    const auto& undo = processor.undoHistory();
    return processor.presetDisplayName() + (processor.isPresetModified() ? "*|" : "|")
         + juce::String (processor.compareSlot() == Processor::Slot::a ? 0 : 1)
         + "|" + (undo.canUndo() ? "1" : "0") + (undo.canRedo() ? "1" : "0") + "|" + learnBanner();
}

//==============================================================================
juce::String Editor::parameterName (const juce::String& id) const
{
    if (auto* parameter = processor.parameterTree().getParameter (id))
        return parameter->getName (32);
    return id;
}

juce::String Editor::learnBanner() const
{
    auto& learn = processor.midiLearn();
    const auto armed = armedParam();
    if (armed.isNotEmpty())
        return "Move a MIDI controller for " + parameterName (armed).toUpperCase();
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (learn.getState() == MidiLearn::learned && learnedAt > 0.0 && now - learnedAt < bannerHoldMs)
        return parameterName (learn.getLastLearnedParameter()) + juce::String::fromUTF8 (" \xe2\x86\x90 CC ")
             + juce::String (learn.getHeardController()) + " (channel " + juce::String (learn.getHeardChannel()) + ")";
    if (learn.isLearnMode())
        return "MIDI Learn: click a control, then move a controller";
    return {};
}

bool Editor::isLearnMode() const { return processor.midiLearn().isLearnMode(); }

juce::String Editor::armedParam() const
{
    auto& learn = processor.midiLearn();
    return learn.getState() == MidiLearn::listening ? learn.getArmedParameter() : juce::String();
}

void Editor::learnClicked (const ControlSpec& spec)
{
    if (processor.parameterTree().getParameter (spec.param) != nullptr)
        processor.midiLearn().armFor (spec.param);
}

void Editor::learnStateChanged()
{
    auto& learn = processor.midiLearn();
    // The armed parameter itself, not armedParam(): that is empty once the state has left listening,
    // which is exactly when a controller heard for an armed control is about to be mapped.
    if (learn.getState() == MidiLearn::heard && learn.getArmedParameter().isEmpty() && ! learn.isLearnMode())
        learn.cancel();
    if (learn.getState() == MidiLearn::learned)
        learnedAt = juce::Time::getMillisecondCounterHiRes();
    takeKeyboardWhilePointed();
    repaintAll();
}

juce::String Editor::Tooltips::getTipFor (juce::Component& c)
{
    if (&c != &editor && ! editor.isParentOf (&c))
        return {};
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    auto* client = dynamic_cast<juce::TooltipClient*> (&c);
    return client != nullptr ? client->getTooltip() : juce::String();
}

// MIDI learn, or a card over the window, ends with Escape.
bool Editor::waitsForEscape() const
{
    const auto& learn = processor.midiLearn();
    const auto* card = updateChecker.getOverlay();
    return learn.isLearnMode() || learn.getState() != MidiLearn::idle || noticesOverlay.isVisible()
           || (card != nullptr && card->isVisible());
}

// A menu that closes leaves the keyboard with whatever had it before, often
// the host. While something waits for Escape and the pointer is over the
// window, the window takes the keyboard back; every key it does not use still
// goes on to the host.
void Editor::takeKeyboardWhilePointed()
{
    if (waitsForEscape() && pointerInside && ! hasKeyboardFocus (true) && isShowing())
        grabKeyboardFocus();
}

void Editor::mouseEnter (const juce::MouseEvent&)
{
    pointerInside = true;
    takeKeyboardWhilePointed();
}

// Leaving one part of the window for another also reports an exit.
void Editor::mouseExit (const juce::MouseEvent& e)
{
    pointerInside = getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
}

void Editor::repaintAll()
{
    faceplate->repaint();
    displayUnit->repaint();
    menuBar.repaint();
}

//==============================================================================
juce::String Editor::valueHelp (const ParamSpec& spec) const
{
    juce::String text;
    if (spec.help.isNotEmpty())
        text << "\n" << spec.help;
    if (spec.kind == ParamKind::choice)
        text << "\n" << spec.choices.joinIntoString (" / ") << ".";
    else if (spec.kind == ParamKind::continuous)
        text << "\n" << formatValue (spec, spec.min) << juce::String::fromUTF8 (" \xe2\x80\x93 ")
             << formatValue (spec, spec.max) << ". Double-click for " << formatValue (spec, spec.defaultValue) << ".";
    return text;
}

juce::String Editor::tooltipFor (const ControlSpec& spec) const
{
    const auto title = labelFor (spec);
    if (spec.view)
    {
        const auto k = static_cast<int> (processor.getViewProperty (*spec.view, 0));
        return juce::isPositiveAndBelow (k, spec.labels.size()) ? title + ": " + spec.labels[k] : title;
    }
    auto* parameter = processor.parameterTree().getParameter (spec.param);
    if (parameter == nullptr)
        return title;
    if (spec.param == bypassId)
        return title + ": " + (parameter->getValue() >= 0.5f ? "Off (bypassed)" : "On") + "\nSwitches the unit in and out.";
    auto text = title + ": " + parameter->getCurrentValueAsText();
    if (spec.param == processor.unitSpec().oversamplingParam)
        text << " (" << runningOversampling() << ")";
    if (const auto* paramSpec = processor.paramSpec (spec.param))
        text << valueHelp (*paramSpec);
    return text;
}

// What the rate lets the choice run at, as the user reads it: "x2 at 96 kHz", "none at 192 kHz".
juce::String Editor::runningOversampling() const
{
    const auto rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    const auto factor = processor.oversamplingFactor();
    const auto kilohertz = juce::String (rate / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return (factor > 1 ? juce::String::fromUTF8 ("\xc3\x97") + juce::String (factor) : juce::String ("none")) + " at "
           + kilohertz + " kHz";
}

//==============================================================================
bool Editor::keyPressed (const juce::KeyPress& key)
{
    // A card over the window takes its keys even when the keyboard stayed with the editor, as it does
    // when the card was opened from a menu (closing the menu hands the focus back).
    if (noticesOverlay.isVisible() && noticesOverlay.keyPressed (key))
        return true;
    if (auto* card = updateChecker.getOverlay(); card != nullptr && card->isVisible() && card->keyPressed (key))
        return true;

    auto& learn = processor.midiLearn();
    if (key == juce::KeyPress::escapeKey && (learn.getState() != MidiLearn::idle || learn.isLearnMode()))
    {
        learn.setLearnMode (false);
        learn.cancel();
        return true;
    }
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto code = juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    if (code == 'Z')
    {
        keyClicked (mods.isShiftDown() ? MenuKey::redo : MenuKey::undo);
        return true;
    }
    if (code == 'Y' && ! mods.isShiftDown())
    {
        keyClicked (MenuKey::redo);
        return true;
    }
    return false;
}

//==============================================================================
void Editor::showMessage (const juce::String& title, const juce::String& text)
{
    openModal (new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon));
}

void Editor::openModal (juce::AlertWindow* window)
{
    if (auto* previous = messageWindow.getComponent())
        delete previous;
    window->setLookAndFeel (&lnf);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    messageWindow = window;
    window->enterModalState (true, nullptr, true);
}

juce::Image Editor::snapshot (float scale)
{
    return createComponentSnapshot (getLocalBounds(), true, scale);
}

//==============================================================================
Editor::InfoBar::InfoBar (Editor& e) : editor (e)
{
    setInterceptsMouseClicks (false, false);
}

void Editor::InfoBar::paint (juce::Graphics& g)
{
    const auto& theme = editor.theme;
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillRoundedRectangle (0.0f, 0.0f, w - 1.0f, h - 1.0f, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 6.0f, 1.0f);

    const auto iw = juce::jmax (w - 28.0f, 0.0f);
    const auto labelFont = spaced (theme, 8.5f, true, 0.2f);
    const juce::Rectangle<float> help (14.0f, 0.0f, juce::jmin (iw, 44.0f), h);
    g.setFont (labelFont);
    g.setColour (theme.keyInk);
    g.drawText ("HELP", help, juce::Justification::centredLeft, false);

    const auto name = editor.processor.unitSpec().product.shortName.toUpperCase();
    const auto nameWidth = juce::jmin (labelFont.getStringWidthFloat (name) + 4.0f, iw - help.getWidth());
    const juce::Rectangle<float> nameBox (w - 14.0f - nameWidth, 0.0f, nameWidth, h);
    g.setColour (theme.inkDim);
    g.drawText (name, nameBox, juce::Justification::centredRight, false);

    const auto textArea = juce::Rectangle<float>::leftTopRightBottom (help.getRight(), 0.0f, nameBox.getX() - 12.0f, h);
    g.setColour (theme.keyInk.withAlpha (0.85f));
    g.setFont (theme.font (10.0f, false));
    g.drawFittedText (text.isNotEmpty() ? text : juce::String (defaultHint), textArea.toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.8f);
}

//==============================================================================
UnitSpec withEditor (UnitSpec unit)
{
    unit.makeEditor = [] (Processor& processor) -> juce::AudioProcessorEditor* { return new Editor (processor); };
    return unit;
}

} // namespace quillmoor::hw
