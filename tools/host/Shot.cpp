// shot: the plug-in's window as a host opens it, captured from the display
// into a PNG, at a zoom (the window resized by the host) and a host scale,
// with any parameters set first.

#include "Commands.h"
#include "DesktopAtoms.h"
#include "Parameters.h"
#include "PluginSource.h"
#include "ShotImages.h"
#include "WindowShot.h"

#include <iostream>

namespace quillmoor::host
{

namespace
{
// Long enough for the editor's first measurements to arrive and be drawn.
constexpr int settleMs = 1500;

struct Percentages
{
    bool ok = false;
    juce::String message;
    int zoom = 100;
    int scale = 100;
};

Percentages readPercentages (Arguments& args)
{
    Percentages result;
    for (auto [name, target] : { std::pair { "zoom", &result.zoom }, std::pair { "scale", &result.scale } })
        if (const auto text = args.take (name))
        {
            const auto parsed = parseInt (*text, 50, 400, juce::String ("--") + name);
            if (! parsed.ok)
                return { false, parsed.message };
            *target = parsed.value;
        }
    result.ok = true;
    return result;
}
} // namespace

int runShot (Arguments& args)
{
    const auto percentages = readPercentages (args);
    if (! percentages.ok)
        return fail (percentages.message);
    const auto assignments = args.takeAll ("set");
    for (const auto& outcome : { args.expectPositionals (2, "PLUGIN OUT.png"), args.checkAllTaken() })
        if (! outcome.ok)
            return fail (outcome.message);
    // Before anything talks to the display: JUCE reads the atoms once, when it connects.
    provideWindowManagerAtoms();
    const DisplayTurn turn;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("There is no display to open the window on.");

    auto opened = PluginSource::open (args.positionals()[0]);
    if (! opened.ok)
        return fail (opened.message);
    auto made = opened.source->create (48000.0, 512);
    if (! made.ok)
        return fail (made.message);
    for (const auto& assignment : assignments)
    {
        const auto setting = parseAssignment (*made.instance, assignment);
        if (! setting.ok)
            return fail (setting.message);
        apply (setting);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (made.instance->createEditorIfNeeded());
    if (editor == nullptr)
        return fail ("The plug-in made no editor.");
    showEditor (*editor, static_cast<float> (percentages.scale) / 100.0f, 300);
    const auto zoom = static_cast<float> (percentages.zoom) / 100.0f;
    editor->setSize (juce::roundToInt (static_cast<float> (editor->getWidth()) * zoom),
                     juce::roundToInt (static_cast<float> (editor->getHeight()) * zoom));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
    // The plug-in's own window inside the host's may keep what it showed before the resize.
    redrawEmbeddedWindows (*editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const auto image = captureWindow (*editor);
    editor.reset();
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (args.positionals()[1]));
    if (! image.isValid() || ! shot::writePng (image, out))
        return fail ("The window could not be captured into " + out.getFullPathName() + ".");
    std::cout << "wrote " << image.getWidth() << " x " << image.getHeight() << " to " << out.getFullPathName() << "\n";
    return 0;
}

} // namespace quillmoor::host
