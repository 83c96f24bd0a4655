#pragma once

// The test unit's processor with its display area, wide enough for all
// thirteen displays side by side, and a way to play a tone through the
// processor while the display area takes its ticks as the editor would.
// Shared by the display tests, the display benchmark and the render tool.

#include "FaceRig.h"
#include "EqClipUnit.h"
#include "HwDisplayUnit.h"

#include <stdexcept>

namespace quillmoor::testing
{

/** The test unit, its display area and the editor's feed. */
struct EqClipRig
{
    /** Flexible displays get this width in the row. */
    static constexpr float flexibleWidth = 300.0f;

    EqClipRig()
    {
        float row = 0.0f;
        for (const auto& d : unit.getDisplays())
            row += (d->preferredWidth() > 0.0f ? d->preferredWidth() : flexibleWidth) + 22.0f;
        row -= 22.0f;
        unit.setSize (juce::roundToInt (row + 28.0f + 2.0f * (lnf.theme.earWidth + 14.0f)), juce::roundToInt (unit.preferredHeight()));
        processor.setPlayConfigDetails (2, 2, rate, block);
        processor.prepareToPlay (rate, block);
        collector.start();
    }

    /** Sets a parameter to a plain value as the host would. */
    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    /** The display of a kind. */
    template <typename D>
    D& display()
    {
        if (auto* found = unit.findDisplay<D>())
            return *found;
        throw std::logic_error ("the test unit lists every display kind");
    }

    /** Plays a sine of a peak level through the processor, ticking the display area every 1/30 s. */
    void play (double seconds, double hz, float peak)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto blocks = static_cast<int> (seconds * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i, ++t)
            {
                const auto x = peak * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (t) / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            processor.processBlock (buffer, midi);
            auto feed = collector.collect (processor.taps(), rate, unit.wantsSamples());
            feed.dt = 1.0f / 30.0f;
            unit.feed (feed);
        }
    }

    /** Editor ticks without audio until every probe has delivered; false after a minute. */
    bool measure() { return unit.waitForMeasurements (60000); }

    static constexpr double rate = 48000.0;
    static constexpr int block = 1600;   // one editor tick of audio

    hw::UnitSpec description = eqClipUnit();
    hw::Processor processor { description };
    hw::LookAndFeel lnf { hw::Theme() };
    facerig::HostDouble host;
    hw::FaceLayout layout;
    hw::Analyser analyser { description };
    hw::DisplayUnit unit { processor, host, lnf, layout, description.face.displays, analyser };
    hw::FeedCollector collector;
    long t = 0;
};

} // namespace quillmoor::testing
