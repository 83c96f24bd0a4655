// qmtestunitshot OUT.png [OUT@2x.png]: the test unit's display area with
// all thirteen display kinds, after its probes have measured it and a tone
// has played through its processor, rendered off-screen at 1x (and at 2x).

#include "EqClipRig.h"
#include "ShotImages.h"

#include <iostream>

namespace
{
using namespace quillmoor;
using shot::renderAt;
using shot::writePng;

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: qmtestunitshot OUT.png [OUT@2x.png]\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::EqClipRig rig;
    rig.set ("drive", 12.0f);
    rig.set ("eqFreq", 2500.0f);
    rig.set ("eqGain", 7.5f);
    rig.set ("eqQ", 1.4f);
    if (! rig.measure())
    {
        std::cerr << "the probes did not deliver\n";
        return 1;
    }
    rig.play (3.0, 220.0, 0.35f);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc && i <= 2; ++i)
        if (! writePng (renderAt (rig.unit, static_cast<float> (i)), cwd.getChildFile (argv[i])))
            return 1;
    return 0;
}
