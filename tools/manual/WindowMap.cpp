// qmwindowmap OUT.json: where the parts of the product's window lie, in the
// window's pixels at zoom 1 with the display area open, as the editor lays
// them out: the menu bar's keys, the faceplate's controls, the displays, the
// display area's trace switches and the advanced strip's keys, and the
// information bar. scripts/manual.sh labels its shot of the window from it,
// so the labels follow the window wherever its parts move.

#include "HwCorvaneCompUnit.h"
#include "HwEditor.h"
#include "HwStripKey.h"

#include <iostream>

namespace
{
using namespace quillmoor::hw;

const std::pair<MenuKey, const char*> menuKeys[] = {
    { MenuKey::menu, "menu" },   { MenuKey::save, "save" }, { MenuKey::preset, "preset" }, { MenuKey::previous, "previous" },
    { MenuKey::next, "next" },   { MenuKey::a, "a" },       { MenuKey::b, "b" },           { MenuKey::copy, "copy" },
    { MenuKey::undo, "undo" },   { MenuKey::redo, "redo" }, { MenuKey::view, "view" },     { MenuKey::midi, "midi" },
    { MenuKey::settings, "settings" }, { MenuKey::help, "help" },
};

/** A rectangle as [x, y, width, height], to a tenth of a pixel. */
juce::var box (juce::Rectangle<float> r)
{
    juce::Array<juce::var> values;
    for (const auto v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
        values.add (std::round (static_cast<double> (v) * 10.0) / 10.0);
    return values;
}

/** One named part: its name, what it moves (when anything) and its area in the window. */
juce::var part (const juce::String& name, const juce::String& param, juce::Rectangle<float> area)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    if (param.isNotEmpty())
        object->setProperty ("param", param);
    object->setProperty ("area", box (area));
    return object;
}

juce::Rectangle<float> inWindow (Editor& editor, const juce::Component& c, juce::Rectangle<float> local)
{
    return editor.getLocalArea (&c, local);
}

juce::Rectangle<float> whole (Editor& editor, const juce::Component& c)
{
    return inWindow (editor, c, c.getLocalBounds().toFloat());
}

juce::var map (Editor& editor)
{
    auto& bar = editor.getMenuBar();
    auto& face = editor.getFaceplate();
    auto& area = editor.getDisplayUnit();
    juce::Array<juce::var> keys, controls, displays, traces, strip, parts;
    for (const auto& [key, name] : menuKeys)
        keys.add (part (name, {}, inWindow (editor, bar, bar.keyArea (key))));
    for (const auto& control : face.controls())
        controls.add (part (control->controlSpec().id, control->controlSpec().param, whole (editor, *control)));
    for (const auto& display : area.getDisplays())
        displays.add (part (display->title, {}, whole (editor, *display)));
    for (const auto& trace : area.getTraceKeys())
        traces.add (part (trace.label, {}, inWindow (editor, area, trace.chip)));
    for (const auto& key : area.getStripKeys())
        strip.add (part (key->controlSpec().id, key->controlSpec().param, whole (editor, *key)));

    parts.add (part ("menuBar", {}, whole (editor, bar)));
    parts.add (part ("faceplate", {}, whole (editor, face)));
    parts.add (part ("displayArea", {}, whole (editor, area)));
    parts.add (part ("screen", {}, inWindow (editor, area, area.screenArea())));
    parts.add (part ("strip", {}, inWindow (editor, area, area.stripArea())));
    // The information bar is the content's one child below the display area.
    for (auto* child : editor.getContent().getChildren())
        if (child->isVisible() && child->getY() >= area.getBottom())
            parts.add (part ("infoBar", {}, whole (editor, *child)));

    auto* object = new juce::DynamicObject();
    object->setProperty ("window", box (editor.getLocalBounds().toFloat()));
    object->setProperty ("parts", parts);
    object->setProperty ("keys", keys);
    object->setProperty ("controls", controls);
    object->setProperty ("displays", displays);
    object->setProperty ("traces", traces);
    object->setProperty ("strip", strip);
    return object;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: qmwindowmap OUT.json\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    Processor processor (withEditor (hwcorvanecomp::makeUnit()));
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
        return 1;
    editor->setDisplayOpen (true);

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! out.replaceWithText (juce::JSON::toString (map (*editor)) + "\n", false, false, "\n"))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
