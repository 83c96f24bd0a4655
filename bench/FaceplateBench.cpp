// Painting cost of the product's faceplate into a software image: one full
// paint at the design width and at twice it, and one knob's repaint.

#include "FaceRig.h"

#include <benchmark/benchmark.h>

namespace
{
// The message manager the components need, made once and left to the end
// of the process (shutting JUCE down from a static destructor crashes).
void ensureJuce()
{
    static const bool ready = []
    {
        juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (ready);
}

void fullPaint (benchmark::State& state)
{
    ensureJuce();
    facerig::Rig rig (true, static_cast<int> (state.range (0)));
    juce::Image image (juce::Image::ARGB, rig.faceplate->getWidth(), rig.faceplate->getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.faceplate->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (fullPaint)->Arg (1200)->Arg (2400)->Unit (benchmark::kMillisecond);

void knobRepaint (benchmark::State& state)
{
    ensureJuce();
    facerig::Rig rig (true, static_cast<int> (state.range (0)));
    auto& knob = *rig.faceplate->control ("l_threshold");
    juce::Image image (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true, juce::SoftwareImageType());
    int step = 0;
    for (auto _ : state)
    {
        rig.set ("threshold", static_cast<float> (step++ % 12));
        juce::Graphics g (image);
        knob.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (knobRepaint)->Arg (1200)->Arg (2400)->Unit (benchmark::kMicrosecond);
} // namespace
