#pragma once

// The plain description of one hardware unit: identity, parameters with their
// laws and texts, factory presets, the DSP and editor factories and the faceplate. The
// framework builds everything it shows, stores and processes from this value.

#include "HwParamSpec.h"
#include "HwProductInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace quillmoor::hw
{

class Port;
class Processor;

/** A factory preset: the (id, value) pairs it sets; everything else goes to its default. */
struct Preset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

/** The analysis displays a unit can list. */
enum class DisplayKind : int32_t
{
    readouts = 0,
    grHistory = 1,
    transfer = 2,
    eqCurve = 3,
    envelope = 4,
    harmonics = 5,
    needle = 6,
    processCurve = 7,
    stereoScope = 8,
    paramReadouts = 9,
    waveform = 10,
    waveshaper = 11,
    harmonicBars = 12
};

/** The faceplate and display description of a unit. */
struct FaceSpec
{
    /** Binds a layout element to a parameter, a gain-reduction lamp or nothing. */
    struct Binding
    {
        juce::String param;
        bool invert = false;
        juce::StringArray modes;
        int defaultPosition = 0;
        float onValue = -1.0f;
        juce::String companion;
        bool mirrored = false;
        int bitMask = 0;
        bool keepParam = false;
    };

    /** One band drawn by the EQ curve display. */
    struct EqBand
    {
        juce::String name;
        juce::String tag;
        juce::Colour colour;
        juce::String freqParam;
        juce::String gainParam;
        juce::String qParam;
        juce::String shapeParam;
        juce::String enableParam;
        float fixedHz = 0.0f;
        std::vector<float> freqSteps;
        bool dialGain = false;
    };

    /** One part of the process whose effect the process curve display draws. */
    struct ResponsePart
    {
        /** Where to look for the part's effect. */
        struct TagSpec
        {
            juce::String name;
            float lowHz = 0.0f;
            float highHz = 0.0f;
            bool difference = false;
        };

        juce::String label;
        juce::StringArray zeroParams;
        std::vector<TagSpec> tags;
    };

    std::map<juce::String, Binding> bindings;
    juce::String layoutJson;
    std::function<juce::Image (const juce::String&)> image;
    std::vector<DisplayKind> displays;
    juce::String needleSource = "gr";
    float grRangeDb = 0.0f;
    juce::String modeLine;
    std::vector<std::pair<juce::String, juce::String>> readoutLines;
    juce::String themeJson;
    std::vector<EqBand> eqBands;
    float eqRangeDb = 18.0f;
    std::vector<ResponsePart> responseParts;
    float responseSetting = 0.0f;
    juce::StringArray readoutParams;
};

/** Everything the framework needs to know about one unit. */
struct UnitSpec
{
    ProductInfo product;
    std::vector<ParamSpec> params;
    std::vector<Preset> presets;
    std::function<std::unique_ptr<Port>()> makePort;
    /** Makes the unit's window for a processor; a unit without one has no editor. The
        product's plug-in entry binds it, so that the processor itself knows no editor. */
    std::function<juce::AudioProcessorEditor* (Processor&)> makeEditor;
    FaceSpec face;
    bool monoFeedsSilence = true;
    bool portTakesMono = false;
    /** The switch that keys the unit from its side-chain input; empty for a unit without one. */
    juce::String sideChainParam;
    /** The choice of the unit's oversampling, whose help also says what runs now; empty for a unit without one. */
    juce::String oversamplingParam;
    /** The switch that puts the detector's key on the output for the user to hear; the window
        says so while it is on, and the curves never measure with it. Empty for a unit without one. */
    juce::String listenParam;
};

} // namespace quillmoor::hw
