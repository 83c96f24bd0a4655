// qmlv2ttl: amends the Turtle files JUCE's LV2 wrapper wrote into the
// product's bundle (see Lv2Turtle.h). The build runs it after the wrapper's
// own helper; a description it does not recognise fails the build.
//
//   qmlv2ttl BUNDLE.lv2 AUDIO_INPUTS

#include "HwCorvaneCompUnit.h"
#include "HwProcessor.h"
#include "Lv2Turtle.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: qmlv2ttl BUNDLE.lv2 AUDIO_INPUTS\n";
        return 1;
    }

    const quillmoor::lv2::TurtleUnit unit { hwcorvanecomp::makeUnit().params, quillmoor::hw::bypassId,
                                           juce::String (argv[2]).getIntValue() };
    const auto result = quillmoor::lv2::amendBundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), unit);
    if (! result.ok)
    {
        std::cerr << "qmlv2ttl: " << result.message << "\n";
        return 1;
    }
    return 0;
}
