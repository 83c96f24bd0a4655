// Renders the product's faceplate off-screen into PNG files, so that the
// panel can be looked at without a host: at the design width and at twice
// it, with the controls at their defaults and at a setting with lamps lit,
// a full-size crop of the centre at twice the width, and the substitute
// panel drawn when the photograph is missing.
//
// Usage: qmfacerender <output folder>

#include "FaceRig.h"
#include "ShotImages.h"

#include <iostream>

namespace
{
using quillmoor::shot::writePng;

// A setting away from the defaults, with the reduction that lights lamps up to 10.5 dB.
void dialIn (facerig::Rig& rig)
{
    const std::pair<const char*, float> settings[] = { { "threshold", 9.0f }, { "attack", 3.0f }, { "release", 7.0f },
                                                       { "ratio", 8.0f },     { "eqGain", 2.0f }, { "eqFreq", 10.0f },
                                                       { "grLimit", 4.0f },   { "gain", 6.0f },   { "autoFast", 0.0f },
                                                       { "antiLog", 1.0f },   { "eqOn", 0.0f },   { "grLimitOn", 1.0f },
                                                       { "sideChain", 1.0f } };
    for (const auto& [id, value] : settings)
        rig.set (id, value);
    rig.showReduction (-10.5f);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: qmfacerender <output folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    bool ok = true;
    for (const auto width : { 1200, 2400 })
    {
        facerig::Rig rig (true, width);
        ok = writePng (rig.render(), folder.getChildFile ("faceplate-" + juce::String (width) + "-default.png")) && ok;
        dialIn (rig);
        const auto set = rig.render();
        ok = writePng (set, folder.getChildFile ("faceplate-" + juce::String (width) + "-set.png")) && ok;
        if (width == 2400)
        {
            // The centre section at full size: lamps, levers, badges and the nearest knobs.
            const auto detail = set.getClippedImage ({ 900, 0, 1000, set.getHeight() });
            ok = writePng (detail, folder.getChildFile ("faceplate-2400-centre.png")) && ok;
        }
    }
    facerig::Rig placeholder (false, 1200);
    dialIn (placeholder);
    ok = writePng (placeholder.render(), folder.getChildFile ("faceplate-placeholder.png")) && ok;

    std::cout << (ok ? "wrote the faceplate renders to " : "could not write every render to ") << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
