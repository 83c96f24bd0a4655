// qmareashot IN.wav OUT.png SETTINGS...: renders the whole display area
// (chassis, displays with their measured transfer curve, advanced strip) off
// screen, once per SETTINGS, each a comma-separated list of id=value in the
// parameter's own units ("threshold=7,mix=30"). The recording plays through
// the product's processor at 48 kHz and feeds the displays at the editor's
// 30 Hz. OUT.png holds the areas at 1x one above the other, OUT@2x.png the
// same at 2x.

#include "FaceRig.h"
#include "HwDisplayUnit.h"
#include "ShotSupport.h"
#include "ShotImages.h"

#include <iostream>

namespace
{
using namespace quillmoor::hw;

using quillmoor::shot::writePng;

constexpr double playSeconds = 6.2;
constexpr int width = 1200;

bool applySettings (Processor& processor, const juce::String& list)
{
    for (const auto& setting : juce::StringArray::fromTokens (list, ",", ""))
    {
        auto* p = processor.parameterTree().getParameter (setting.upToFirstOccurrenceOf ("=", false, false).trim());
        if (p == nullptr || ! setting.containsChar ('='))
            return false;
        p->setValueNotifyingHost (p->convertTo0to1 (setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
    }
    return true;
}

/** One display area with the settings, fed by the recording and with its curve measured, at both scales. */
std::optional<std::pair<juce::Image, juce::Image>> shoot (const juce::File& recording, const juce::String& settings)
{
    facerig::Rig rig (true, width);
    const LookAndFeel lnf (Theme::fromJson (rig.unit.face.themeJson));
    if (! applySettings (rig.processor, settings))
        return std::nullopt;

    Analyser analyser (rig.unit);
    DisplayUnit area (rig.processor, rig.host, lnf, rig.layout, rig.unit.face.displays, analyser);
    area.setFinish (rig.faceplate->finish());
    area.setSize (width, juce::roundToInt (area.preferredHeight()));
    const auto fed = quillmoor::shot::playRecording (recording, rig.processor, playSeconds, area.wantsSamples(),
                                           [&area] (const UiFeed& feed) { area.feed (feed); });
    if (! fed || ! area.waitForMeasurements (60000))
        return std::nullopt;

    return std::pair { quillmoor::shot::renderAt (area, 1.0f), quillmoor::shot::renderAt (area, 2.0f) };
}

juce::Image stacked (const std::vector<juce::Image>& images)
{
    int height = 0;
    for (const auto& image : images)
        height += image.getHeight();
    juce::Image all (juce::Image::ARGB, images.front().getWidth(), height, true);
    juce::Graphics g (all);
    int y = 0;
    for (const auto& image : images)
    {
        g.drawImageAt (image, 0, y);
        y += image.getHeight();
    }
    return all;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: qmareashot IN.wav OUT.png SETTINGS...\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    std::vector<juce::Image> ones, twos;
    for (int i = 3; i < argc; ++i)
    {
        const auto shot = shoot (cwd.getChildFile (argv[1]), argv[i]);
        if (! shot.has_value())
        {
            std::cerr << "cannot render " << argv[i] << " from " << argv[1] << "\n";
            return 1;
        }
        ones.push_back (shot->first);
        twos.push_back (shot->second);
    }

    const auto out = cwd.getChildFile (argv[2]);
    const auto outTwice = out.getSiblingFile (out.getFileNameWithoutExtension() + "@2x.png");
    return writePng (stacked (ones), out) && writePng (stacked (twos), outTwice) ? 0 : 1;
}
