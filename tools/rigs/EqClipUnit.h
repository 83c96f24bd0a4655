#pragma once

// A second unit for tests only, never shipped: one peaking EQ band followed
// by a soft clipper. Its description lists every display kind, so each
// display is exercised with real probes measuring a real processor.

#include "HwPort.h"
#include "HwUnitSpec.h"

#include <cmath>

namespace quillmoor::testing
{

/** The clipper's static curve: tanh of the driven input, scaled back so small signals pass at unity. */
inline float softClip (float x, float driveDb)
{
    const float k = std::pow (10.0f, driveDb / 20.0f);
    return std::tanh (k * x) / k;
}

/** One peaking EQ band (a textbook biquad) into the soft clipper, on both channels. */
class EqClipPort : public hw::Port
{
public:
    /** The unit's parameter order: drive, eqFreq, eqGain, eqQ, eqOn. */
    explicit EqClipPort (std::vector<hw::ParamSpec> parameters) : params (std::move (parameters)) {}

    void prepare (double sampleRate, int) override { rate = sampleRate; design(); stop(); }
    void reconfigure (double sampleRate, int blockSize) override { prepare (sampleRate, blockSize); }
    void stop() override { state = {}; }
    float gainReductionDb() const override { return 0.0f; }
    int latencySamples() const override { return 0; }
    void setReference (bool r) override { reference = r; }
    bool isReference() const override { return reference; }

    void apply (const float* values) override
    {
        float plain[5];
        for (size_t i = 0; i < 5; ++i)
            plain[i] = params[i].makeRange().convertFrom0to1 (values[i]);
        const bool changed = plain[1] != hz || plain[2] != gainDb || plain[3] != q;
        driveDb = plain[0];
        hz = plain[1];
        gainDb = plain[2];
        q = plain[3];
        eqOn = values[4] >= 0.5f;
        if (changed)
            design();
    }

    void process (float* left, float* right, int n) override
    {
        float* channels[] = { left, right };
        for (size_t c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                float x = channels[c][i];
                if (eqOn)
                {
                    auto& s = state[c];
                    const double y = b[0] * x + s[0];
                    s[0] = b[1] * x - a[1] * y + s[1];
                    s[1] = b[2] * x - a[2] * y;
                    x = static_cast<float> (y);
                }
                channels[c][i] = softClip (x, driveDb);
            }
    }

private:
    void design()
    {
        const double w0 = 2.0 * juce::MathConstants<double>::pi * std::min (static_cast<double> (hz), 0.45 * rate) / rate;
        const double A = std::pow (10.0, gainDb / 40.0);
        const double alpha = std::sin (w0) / (2.0 * std::max (q, 0.1f));
        const double a0 = 1.0 + alpha / A;
        b = { (1.0 + alpha * A) / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha * A) / a0 };
        a = { 1.0, -2.0 * std::cos (w0) / a0, (1.0 - alpha / A) / a0 };
    }

    std::vector<hw::ParamSpec> params;
    double rate = 48000.0;
    float driveDb = 0.0f, hz = 1000.0f, gainDb = 0.0f, q = 1.0f;
    bool eqOn = true, reference = false;
    std::array<double, 3> b { 1.0, 0.0, 0.0 }, a { 1.0, 0.0, 0.0 };
    std::array<std::array<double, 2>, 2> state {};
};

/** The test unit: drive, an EQ band's frequency, gain, Q and switch, and every display kind. */
inline hw::UnitSpec eqClipUnit()
{
    const auto continuous = [] (const char* id, const char* name, float lo, float hi, float def, const char* unit, int decimals) {
        hw::ParamSpec p;
        p.id = id;
        p.name = name;
        p.min = lo;
        p.max = hi;
        p.defaultValue = def;
        p.unit = unit;
        p.decimals = decimals;
        return p;
    };
    auto freq = continuous ("eqFreq", "EQ Freq", 20.0f, 20000.0f, 1000.0f, "Hz", 0);
    freq.skew = 0.2f;
    auto gain = continuous ("eqGain", "EQ Gain", -18.0f, 18.0f, 0.0f, "dB", 1);
    gain.interval = 0.1f;
    hw::ParamSpec on;
    on.id = "eqOn";
    on.name = "EQ On";
    on.kind = hw::ParamKind::toggle;
    on.defaultValue = 1.0f;

    hw::UnitSpec unit;
    unit.product.code = "EqClipUnit";
    unit.product.name = "EQ Clip Test Unit";
    unit.product.shortName = "EQC";
    unit.params = { continuous ("drive", "Drive", 0.0f, 24.0f, 6.0f, "dB", 1), freq, gain,
                    continuous ("eqQ", "EQ Q", 0.3f, 6.0f, 1.0f, "", 2), on };
    unit.presets = { { "Init", {} } };
    unit.makePort = [params = unit.params] { return std::make_unique<EqClipPort> (params); };

    auto& face = unit.face;
    for (int kind = 0; kind <= 12; ++kind)
        face.displays.push_back (static_cast<hw::DisplayKind> (kind));
    face.eqBands.push_back ({ "Mid", "M", juce::Colour (0xffe9b44c), "eqFreq", "eqGain", "eqQ", {}, "eqOn", 0.0f, {}, false });
    face.responseParts.push_back ({ "EQ", { "eqOn" }, { { "EQ", 20.0f, 20000.0f, true } } });
    face.readoutParams = { "drive", "eqFreq", "eqGain" };
    face.readoutLines = { { "Distortion", "{@thd}" }, { "Drive", "{drive}" } };
    face.modeLine = "EQ {eqOn|OUT|IN}";
    face.needleSource = "out";
    return unit;
}

} // namespace quillmoor::testing
