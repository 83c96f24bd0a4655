// The editor check: the plug-in's window opens on the desktop, shows at a
// sensible size, draws something and closes again, twice, as when a user
// opens and closes it. It needs a display; without one it is skipped.

#include "DesktopAtoms.h"
#include "Validation.h"
#include "WindowShot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmoor::host
{

namespace
{
constexpr int openings = 2;

// A window narrower or lower than this shows nothing a user could work with.
// (The desktop gives an editor of no size a window of one pixel.)
constexpr int smallestSide = 32;

// On X a missing DISPLAY is asked first, since JUCE's answer then is a guess.
bool displayAvailable()
{
   #if ! JUCE_WINDOWS
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
   #endif
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

class EditorCheck : public Check
{
public:
    juce::String name() const override { return "the editor opens and closes"; }

    CheckResult run (ValidationContext& context) override
    {
        if (! displayAvailable())
            return CheckResult::skipped ("no display");

        auto made = context.prepared (48000.0, 512);
        if (! made.ok)
            return CheckResult::failed (made.message);
        auto& plugin = *made.instance;
        if (! plugin.hasEditor())
            return CheckResult::passed ("the plug-in has no editor");

        const DisplayTurn turn;
        juce::String size;
        for (int opening = 0; opening < openings; ++opening)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            if (editor == nullptr)
                return CheckResult::failed ("the plug-in says it has an editor but made none");

            showEditor (*editor, 1.0f, 400);

            size = juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
            if (editor->getWidth() < smallestSide || editor->getHeight() < smallestSide)
                return CheckResult::failed ("the editor opened at " + size);
            const auto shown = captureWindow (*editor);
            if (! shown.isValid() || ! showsAnything (shown))
                return CheckResult::failed ("the editor's window stayed blank");

            editor.reset();
            pumpMessages (100);
        }
        return CheckResult::passed ("opened twice at " + size);
    }
};
} // namespace

void addEditorChecks (std::vector<std::unique_ptr<Check>>& checks)
{
    checks.push_back (std::make_unique<EditorCheck>());
}

} // namespace quillmoor::host
