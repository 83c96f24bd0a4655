#include "HwCorvaneCompParams.h"

#include "BrevitorLaws.h"
#include "BrevitorDialLaws.h"

#include <cmath>
#include <iterator>
#include <type_traits>

namespace hwcorvanecomp
{

using quillmoor::hw::ParamKind;
using quillmoor::hw::ParamSpec;

namespace
{
using Reading = std::vector<std::pair<double, double>>;

double round4 (double x)
{
    return std::round (x * 10000.0) / 10000.0;
}

// One reading per detent: the value the engine's law gives there. The GR
// limit's law is the deepest gain it allows, so its reading is the negation
// (adding 0 keeps the negated zero of dial 11 a plain zero).
Reading perDetent (const double (&law)[12], double sign = 1.0)
{
    Reading table;
    for (int dial = 0; dial < 12; ++dial)
        table.emplace_back (dial, sign * law[dial] + 0.0);
    return table;
}

// The ratio reading samples the engine's slope law: a ratio 1 / (1 - s) below
// the pole at s = 1, and the (negative) output slope 1 - s beyond it. The
// extra points crowd in on both sides of the pole at dial 6.25.
Reading ratioReading()
{
    std::vector<double> dials;
    for (int k = 0; k <= 48; ++k)
        dials.push_back (k / 8.0);
    for (double d : { 6.05, 6.1, 6.15, 6.175, 6.2, 6.2125, 6.225, 6.25025, 6.3 })
        dials.push_back (d);
    for (int k = 51; k <= 88; ++k)
        dials.push_back (k / 8.0);

    Reading table;
    for (double d : dials)
    {
        const double s = qx::laws::valueAtDial (qx::laws::slope, d);
        table.emplace_back (d, round4 (s < 1.0 ? 1.0 / (1.0 - s) : 1.0 - s));
    }
    return table;
}

// The EQ gain reading is the tilt's shelf gain at either end of the spectrum.
Reading eqGainReading()
{
    Reading table;
    for (int k = 0; k <= 88; ++k)
    {
        const double d = k / 8.0;
        const double g = qx::laws::valueAtDial (qx::laws::tilt, d);
        const double db = 20.0 * std::log10 (1.0 + std::abs (g));
        table.emplace_back (d, round4 (g < 0.0 ? -db : db));
    }
    return table;
}

// What every parameter of the unit states: a range from 0, a default and a help text.
ParamSpec described (const char* id, const char* name, ParamKind kind, float max, float defaultValue, int decimals,
                     const char* help)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = kind;
    p.min = 0.0f;
    p.max = max;
    p.defaultValue = defaultValue;
    p.decimals = decimals;
    p.help = help;
    return p;
}

// A 12-detent dial, 0 to 11, whose text is its physical reading.
ParamSpec knob (const char* id, const char* name, float defaultValue, const char* unit, Reading reading,
                const char* help)
{
    auto p = described (id, name, ParamKind::continuous, 11.0f, defaultValue, 1, help);
    p.nominalUnit = unit;
    p.nominal = std::move (reading);
    p.nominalOnly = true;
    return p;
}

ParamSpec toggle (const char* id, const char* name, float defaultValue, const char* help)
{
    return described (id, name, ParamKind::toggle, 1.0f, defaultValue, 0, help);
}

} // namespace

quillmoor::hw::ProductInfo productInfo()
{
    return { "HwCorvaneComp", "QM-K7", "QM-K7 Corvane Comp", "Corvane Compressor",
             ".hwcorvanecomppreset", "https://" QUILLMOOR_HOST "/manuals/qm-k7-corvane-comp/", "1.0.1" };
}

std::vector<ParamSpec> table()
{
    auto floor = toggle ("noiseFloor", "Floor", 1.0f, "A very low noise floor (-96 dB) under the output, as the unit has.");
    floor.shortLabel = "FLOOR";
    floor.group = "level";
    floor.onText = "ON";

    // Percent steps; a knob on the advanced strip, beside Floor.
    auto mix = described ("mix", "Mix", ParamKind::continuous, 100.0f, 100.0f, 0,
                          "Blends the compressed signal with the untouched input: 100 % is fully compressed, "
                          "lower settings keep the dry signal underneath (parallel compression).");
    mix.unit = "%";
    mix.interval = 1.0f;
    mix.shortLabel = "MIX";
    mix.group = "mix";

    // The rate may allow less: x4 below 50 kHz, x2 below 100 kHz, none above.
    // A quality setting rather than a sound to move while playing, so hosts
    // are asked not to offer it for automation.
    auto oversampling = described ("oversampling", "Oversampling", ParamKind::choice, 2.0f, 2.0f, 0,
                                   "How many times the rate the output stage runs at: x4 is the unit's own sound; "
                                   "lower settings cost less and let more of the saturation's harmonics fold back.");
    oversampling.choices = { "Off", juce::String::fromUTF8 ("\xc3\x97" "2"), juce::String::fromUTF8 ("\xc3\x97" "4") };
    oversampling.automatable = false;
    oversampling.shortLabel = "OVERSAMPLING";
    oversampling.group = "quality";

    // Side-chain tools. The unit's own coupling filter stays the default, so
    // nothing changes until the user moves it; the other corners are
    // second-order Butterworth high-passes. They shape only what the detector
    // hears, never the audio.
    auto keyFilter = described ("scFilter", "SC Filter", ParamKind::choice, 5.0f, 0.0f, 0,
                                "A high-pass on what the compressor listens to, never on what you hear: raise it so "
                                "a kick or a bass line stops pumping everything else. Unit is the unit's own gentle "
                                "filter.");
    keyFilter.choices = { "Unit", "60 Hz", "100 Hz", "150 Hz", "250 Hz", "400 Hz" };
    keyFilter.shortLabel = "SC FILTER";
    keyFilter.group = "sidechain";

    // A monitoring aid rather than a sound: factory programs leave it off.
    auto keyListen = toggle ("scListen", "SC Listen", 0.0f,
                             "Plays what the compressor listens to, through SC Filter, in place of the output, so "
                             "you can tune the filter by ear. Switch it off before you bounce.");
    keyListen.shortLabel = "SC LISTEN";
    keyListen.group = "sidechain";
    keyListen.onText = "ON";

    // In ParamIndex order.
    const ParamSpec params[] = {
        knob ("threshold", "Threshold", 0.0f, "dB",
              perDetent (qx::laws::threshold),
              "Where compression starts: turn clockwise to compress more of the signal."),
        knob ("attack", "Attack", 5.5f, "ms",
              perDetent (qx::laws::attack),
              "How fast the compressor grabs: turn up to let more of each transient through."),
        knob ("release", "Release", 5.5f, "ms",
              perDetent (qx::laws::release),
              "How fast the gain comes back after a peak: short for punch, long for smooth."),
        knob ("ratio", "Ratio", 4.0f, ":1", ratioReading(),
              "How hard it compresses above the threshold: up to 10:1, then a limit, then negative ratios "
              "that turn loud parts down below quiet ones."),
        knob ("eqGain", "EQ Gain", 5.5f, "dB", eqGainReading(),
              "Tilts the tone of the output: left toward the lows, right toward the highs (negative readings "
              "are the low side). It never changes what the compressor hears."),
        knob ("eqFreq", "EQ Freq", 5.5f, "Hz",
              perDetent (qx::laws::eqFreq),
              "Where the tilt turns over (times ten with x10)."),
        knob ("grLimit", "GR Limit", 5.5f, "dB",
              perDetent (qx::laws::grLimitDb, -1.0),
              "The most gain reduction allowed, when GR Limit is on: the compressor never pulls down further."),
        knob ("gain", "Gain", 0.0f, "dB",
              perDetent (qx::laws::gainDb),
              "The level into the output stage: more drives it harder and adds colour."),
        toggle ("autoFast", "Auto Fast", 0.0f, "Lets the attack speed up on sudden peaks."),
        toggle ("antiLog", "Anti Log", 0.0f, "Changes the release curve: snappier, more aggressive recovery."),
        toggle ("eqOn", "EQ On", 0.0f, "Switches the tilt EQ in."),
        toggle ("eqX10", "EQ x10", 0.0f, "Multiplies the EQ frequency by ten."),
        toggle ("grLimitOn", "GR Limit On", 0.0f, "Switches the gain reduction limit in."),
        toggle ("link", "Link", 1.0f, "Both channels compress together, from one detector; off, each channel has its own."),
        toggle ("active", "In", 1.0f, "Switches the processing in; out, the input passes through, delayed to match."),
        floor,
        mix,
        toggle ("sideChain", "Ext SC", 0.0f,
                "Keys the compressor from the side-chain input instead of its own signal: route another track "
                "there, a kick to duck a bass under it. With nothing routed there, it hears silence and does not "
                "compress."),
        oversampling,
        keyFilter,
        keyListen,
    };
    static_assert (std::extent_v<decltype (params)> == numParams, "one description per ParamIndex");

    return { std::begin (params), std::end (params) };
}

} // namespace hwcorvanecomp
