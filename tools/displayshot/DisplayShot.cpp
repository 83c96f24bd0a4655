// qmdisplayshot IN.wav OUT.png: plays a recording through the product's
// processor at 48 kHz, drains its taps into the level displays at the
// editor's 30 Hz, and renders each display at its design size on the display
// glass, once at 1x and once at 2x, into one composite PNG. With a third
// argument, a folder, each display is also written there on its own.

#include "HwCorvaneCompUnit.h"
#include "HwDisplayUnit.h"
#include "HwEnvelopeDisplay.h"
#include "HwGrHistoryDisplay.h"
#include "HwNeedleDisplay.h"
#include "HwParamReadoutsDisplay.h"
#include "HwProcessor.h"
#include "HwReadoutsDisplay.h"
#include "HwStereoScopeDisplay.h"
#include "ShotSupport.h"
#include "ShotImages.h"

#include <iostream>

namespace
{
using namespace quillmoor::hw;
using quillmoor::shot::writePng;

constexpr int designHeight = 196;   // the display row inside a 212-point glass
constexpr int gap = 22;
constexpr double playSeconds = 10.2;   // stops in the middle of a bar, with every display busy

struct Shot
{
    std::unique_ptr<Display> display;
    int width;
};

void setDial (Processor& processor, const char* id, float dial)
{
    if (auto* p = processor.parameterTree().getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (dial));
}

/** The level displays at their design widths, connected to the processor as the display unit connects them. */
std::vector<Shot> makeShots (Processor& processor, const LookAndFeel& lnf, FaceSpec& face)
{
    face.readoutParams = { "threshold", "ratio", "attack", "release" };
    DisplayContext context (lnf, face);
    context.findParam = [&processor] (const juce::String& id) { return processor.parameterTree().getParameter (id); };
    context.getView = [&processor] (const juce::Identifier& name, const juce::var& fallback)
    { return processor.getViewProperty (name, fallback); };
    context.expand = [&processor] (const juce::String& text) { return expandModeLine (processor, text); };

    std::vector<Shot> shots;
    shots.push_back ({ std::make_unique<ReadoutsDisplay> (context), 132 });
    shots.push_back ({ std::make_unique<GrHistoryDisplay> (context), 323 });
    shots.push_back ({ std::make_unique<NeedleDisplay> (context), 220 });
    shots.push_back ({ std::make_unique<EnvelopeDisplay> (context), 323 });
    shots.push_back ({ std::make_unique<StereoScopeDisplay> (context), 210 });
    shots.push_back ({ std::make_unique<ParamReadoutsDisplay> (context), 150 });
    for (auto& shot : shots)
        shot.display->setBounds (0, 0, shot.width, designHeight);
    return shots;
}

/** Plays the file through the processor, feeding every display once per 1/30 s of audio. */
bool play (const juce::File& file, Processor& processor, std::vector<Shot>& shots)
{
    return quillmoor::shot::playRecording (file, processor, playSeconds, true, [&shots] (const UiFeed& feed)
    {
        for (auto& shot : shots)
            shot.display->feed (feed);
    });
}

/** The displays side by side on the glass, at a scale. */
juce::Image renderRow (std::vector<Shot>& shots, const Theme& theme, float scale)
{
    int width = 2 * 14 - gap;
    for (const auto& shot : shots)
        width += shot.width + gap;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt ((designHeight + 16) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (theme.displayGlass);
    g.fillRect (0, 0, width, designHeight + 16);
    int x = 14;
    for (auto& shot : shots)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (x, 8);
        shot.display->paintEntireComponent (g, false);
        x += shot.width + gap;
    }
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: qmdisplayshot IN.wav OUT.png [FOLDER]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    Processor processor (hwcorvanecomp::makeUnit());
    setDial (processor, "threshold", 7.0f);
    setDial (processor, "ratio", 5.0f);
    const LookAndFeel lnf (Theme::fromJson (processor.unitSpec().face.themeJson));
    FaceSpec face = processor.unitSpec().face;
    auto shots = makeShots (processor, lnf, face);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (! play (cwd.getChildFile (argv[1]), processor, shots))
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    const auto one = renderRow (shots, lnf.theme, 1.0f);
    const auto two = renderRow (shots, lnf.theme, 2.0f);
    juce::Image composite (juce::Image::ARGB, two.getWidth(), one.getHeight() + two.getHeight(), true);
    {
        juce::Graphics g (composite);
        g.fillAll (lnf.theme.displayBezel);
        g.drawImageAt (one, 0, 0);
        g.drawImageAt (two, 0, one.getHeight());
    }
    if (! writePng (composite, cwd.getChildFile (argv[2])))
        return 1;

    if (argc > 3)
    {
        const auto folder = cwd.getChildFile (argv[3]);
        folder.createDirectory();
        for (auto& shot : shots)
            for (const float scale : { 1.0f, 2.0f })
            {
                std::vector<Shot> single;
                single.push_back ({ std::move (shot.display), shot.width });
                writePng (renderRow (single, lnf.theme, scale),
                          folder.getChildFile (single[0].display->title.replaceCharacter (' ', '-') + "@" + juce::String (scale, 0) + "x.png"));
                shot.display = std::move (single[0].display);
            }
    }
    return 0;
}
