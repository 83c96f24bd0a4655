// quillmoor_artgen: draws the faceplate art of the QM-K7 Corvane Comp and its
// brand images, writes the face layout and theme beside them, and composes a
// preview of the panel as the plug-in shows it.
//
//   quillmoor_artgen render  [resources-folder] [brand-folder]
//   quillmoor_artgen preview <out.png> [resources-folder] [brand-folder]
//
// Everything is drawn from fixed seeds: the same sources give the same bytes.

#include "BrandArt.h"
#include "Geometry.h"
#include "KnobArt.h"
#include "LampArt.h"
#include "LayoutWriter.h"
#include "PanelArt.h"
#include "PngWriter.h"
#include "Preview.h"
#include "ToggleArt.h"

#include <iostream>

namespace
{
using namespace artgen;

// Writes the PNG, reports the outcome for each file on stdout and returns it so callers can fold
// it into one result.
bool save (const juce::Image& image, const juce::File& file)
{
    const bool ok = writePng (image, file);
    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return ok;
}

// Same reporting as save, for text files written with \n line endings.
bool saveText (const juce::String& text, const juce::File& file)
{
    const bool ok = file.replaceWithText (text, false, false, "\n");
    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return ok;
}

bool renderStrips (const Panel& p, const juce::File& out)
{
    bool ok = save (renderKnobStrip().toImage (true), out.getChildFile ("knob.png"));
    // One strip per toggle, named from its id. save comes before && ok so that a failed write
    // never stops the remaining strips; ok && save (...) would stop at the first failure.
    for (const auto& t : p.toggles)
        ok = save (renderToggleStrip (nutTurnOf (t.id)).toImage (true), out.getChildFile (stateStripName (t.id))) && ok;

    // Both lamp strips are rendered once and shared, and each lamp takes one or the other by its
    // amber flag.
    const auto red = renderLampStrip (lampColour (false)).toImage (true);
    const auto amber = renderLampStrip (lampColour (true)).toImage (true);
    for (const auto& l : p.lamps)
        ok = save (l.amber ? amber : red, out.getChildFile (stateStripName (l.id))) && ok;
    return ok;
}

bool renderBrand (const juce::File& out)
{
    bool ok = save (renderWordmark (lightBrandInk), out.getChildFile ("QuillmoorWordmark.png"));
    ok = save (renderWordmark (darkBrandInk), out.getChildFile ("QuillmoorWordmarkInk.png")) && ok;
    // All three images are tried; the result is false if any write failed.
    return save (renderMark(), out.getChildFile ("QuillmoorMark.png")) && ok;
}

// Returns 0 only when every file was written and 1 otherwise. Layout, theme, brand art, strips and
// background are all attempted even after an earlier failure.
int render (const juce::File& resources, const juce::File& brand)
{
    resources.createDirectory();
    brand.createDirectory();
    const auto& p = panel();
    bool ok = saveText (layoutJson (p), resources.getChildFile ("controls.json"));
    ok = saveText (themeJson(), resources.getChildFile ("theme.json")) && ok;
    ok = renderBrand (brand) && ok;
    ok = renderStrips (p, resources) && ok;
    ok = save (renderPanel (p).toImage (false), resources.getChildFile ("art_bg.png")) && ok;
    return ok ? 0 : 1;
}

int preview (const juce::File& target, const juce::File& resources, const juce::File& brand)
{
    juce::String error;
    // On failure composePreview returns an invalid image and leaves the reason in error.
    const auto image = composePreview (resources, brand, error);
    if (! image.isValid())
    {
        std::cerr << "preview: " << error << "\n";
        return 1;
    }
    return save (image, target) ? 0 : 1;
}

// Takes the argument at index, or the fallback when it is absent, and resolves it against the
// working directory.
juce::File argOr (const juce::StringArray& args, int index, const char* fallback)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (index < args.size() ? args[index] : juce::String (fallback));
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // With no arguments args[0] is an empty string, so the run falls through to the usage text.
    if (args[0] == "render")
        return render (argOr (args, 1, QUILLMOOR_ARTGEN_RESOURCES), argOr (args, 2, QUILLMOOR_ARTGEN_BRAND));
    // preview needs at least the output path, so its "" fallback is never reached.
    if (args[0] == "preview" && args.size() >= 2)
        return preview (argOr (args, 1, ""), argOr (args, 2, QUILLMOOR_ARTGEN_RESOURCES), argOr (args, 3, QUILLMOOR_ARTGEN_BRAND));

    std::cerr << "usage: quillmoor_artgen render [resources-folder] [brand-folder]\n"
                 "       quillmoor_artgen preview <out.png> [resources-folder] [brand-folder]\n";
    // Exit code 2 marks bad usage, distinct from the 1 that render and preview return when a write
    // fails.
    return 2;
}
