#include "HwPort.h"

#include <cstring>

namespace quillmoor::hw
{

namespace
{
int firstRowWithLaw (const unit::Table& table, const char* law)
{
    for (int i = 0; i < table.rowCount; ++i)
        if (std::strcmp (table.rows[i].law, law) == 0)
            return i;
    return -1;
}

// The coupling filters' values for the channels processed together: one
// double, or both channels' doubles side by side in one vector, so a stereo
// pair runs through each step of the recursion at once.
template <int Channels>
struct ChannelLanes;

template <>
struct ChannelLanes<1>
{
    using Value = double;
    static Value of (const double* perChannel) noexcept { return perChannel[0]; }
    static Value load (float* const* samples, int i) noexcept { return samples[0][i]; }
    static void store (float* const* samples, int i, Value v) noexcept { samples[0][i] = static_cast<float> (v); }
    static double lane (Value v, int) noexcept { return v; }
};

template <>
struct ChannelLanes<2>
{
    typedef double Value __attribute__ ((vector_size (2 * sizeof (double))));
    static Value of (const double* perChannel) noexcept { return Value { perChannel[0], perChannel[1] }; }
    static Value load (float* const* samples, int i) noexcept { return Value { samples[0][i], samples[1][i] }; }
    static void store (float* const* samples, int i, Value v) noexcept
    {
        samples[0][i] = static_cast<float> (v[0]);
        samples[1][i] = static_cast<float> (v[1]);
    }
    static double lane (Value v, int c) noexcept { return v[c]; }
};
} // namespace

UnitLayer::UnitLayer (const unit::Table& t)
    : table (&t),
      gainRow (firstRowWithLaw (t, "static.gain")),
      couplingRow (firstRowWithLaw (t, "static.lf"))
{
}

double UnitLayer::channelValue (int row, int channel) const noexcept
{
    const auto& r = table->rows[row];
    if (unitIndex < 1 || unitIndex > 3)
        return unit::identityOf (r);

    const int group = linkedCoefficients ? 0 : 1 + channel;
    return r.coefficients[group * 4 + unitIndex];
}

void UnitLayer::prepare (double sampleRate)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        gain[ch] = gainRow >= 0 ? std::pow (10.0, channelValue (gainRow, ch) / 20.0) : 1.0;
        couplingHz[ch] = couplingRow >= 0 ? channelValue (couplingRow, ch) : 0.0;

        if (sampleRate > 0.0 && couplingHz[ch] > 0.0)
        {
            const auto design = juce::dsp::IIR::Coefficients<double>::makeFirstOrderHighPass (sampleRate, couplingHz[ch]);
            const auto* raw = design->getRawCoefficients();
            coupling[ch].b0 = raw[0];
            coupling[ch].b1 = raw[1];
            coupling[ch].a1 = raw[2];
        }
    }

    couplingActive = couplingRow >= 0 && couplingHz[0] > 0.0 && couplingHz[1] > 0.0 && sampleRate > 0.0;
    reset();
}

void UnitLayer::reset()
{
    for (auto& filter : coupling)
        filter.state = 0.0;
}

void UnitLayer::process (float* left, float* right, int numSamples) noexcept
{
    if (reference.load (std::memory_order_relaxed))
        return;

    if (! couplingActive)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (float* samples = ch == 0 ? left : right)
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = static_cast<float> (gain[ch] * samples[i]);
        return;
    }

    for (int offset = 0; offset < numSamples; offset += runLength)
    {
        const int n = std::min (runLength, numSamples - offset);
        if (left != nullptr && right != nullptr)
        {
            float* pair[] = { left + offset, right + offset };
            processCoupled<2> (0, pair, n);
        }
        else if (left != nullptr || right != nullptr)
        {
            float* one[] = { (left != nullptr ? left : right) + offset };
            processCoupled<1> (left != nullptr ? 0 : 1, one, n);
        }
    }
}

// The high-pass recursion, then the trim, for the channels from `first` on.
// The filter is JUCE's first-order section in double: out = b0 x + s, then
// s = b1 x - a1 out. Its state alone is a first-order recursion,
// s = (b1 - a1 b0) x - a1 s, which a run of `lookahead` samples can take in
// two parts: the run's own response from a zero state, whose steps do not
// wait for the previous run, and the carried state times powers of -a1. Only
// that last product chains one run to the next, so the runs overlap instead
// of waiting sample by sample; in double the result stays within rounding of
// the serial form, far below what the float output can show.
template <int Channels>
void UnitLayer::processCoupled (int first, float* const* samples, int numSamples) noexcept
{
    constexpr int lookahead = 8;
    using Lanes = ChannelLanes<Channels>;
    using Value = typename Lanes::Value;

    // Each channel's coefficients, then as lanes.
    constexpr auto lanes = static_cast<size_t> (Channels);
    double b0s[lanes], b1s[lanes], a1s[lanes], drives[lanes], gains[lanes], states[lanes];
    double powerOf[lookahead + 1][lanes];
    for (int c = 0; c < Channels; ++c)
    {
        const auto& f = coupling[first + c];
        b0s[c] = f.b0;
        b1s[c] = f.b1;
        a1s[c] = f.a1;
        drives[c] = f.b1 - f.a1 * f.b0;
        gains[c] = gain[first + c];
        states[c] = f.state;
        powerOf[0][c] = 1.0;
        for (int k = 1; k <= lookahead; ++k)
            powerOf[k][c] = powerOf[k - 1][c] * -f.a1;
    }
    const Value b0 = Lanes::of (b0s), b1 = Lanes::of (b1s), a1 = Lanes::of (a1s);
    const Value drive = Lanes::of (drives), g = Lanes::of (gains);
    Value powers[lookahead + 1];
    for (int k = 0; k <= lookahead; ++k)
        powers[k] = Lanes::of (powerOf[k]);
    Value state = Lanes::of (states);

    int i = 0;
    for (; i + lookahead <= numSamples; i += lookahead)
    {
        Value x[lookahead], own[lookahead];
        Value sum {};
        for (int j = 0; j < lookahead; ++j)
        {
            x[j] = Lanes::load (samples, i + j);
            sum = drive * x[j] - a1 * sum;
            own[j] = sum;
        }
        Value before = state;
        for (int j = 0; j < lookahead; ++j)
        {
            const Value output = x[j] * b0 + before;
            before = own[j] + powers[j + 1] * state;
            Lanes::store (samples, i + j, g * output);
        }
        state = before;
    }

    for (; i < numSamples; ++i)
    {
        const Value input = Lanes::load (samples, i);
        const Value output = input * b0 + state;
        state = (input * b1) - (output * a1);
        Lanes::store (samples, i, g * output);
    }

    for (int c = 0; c < Channels; ++c)
    {
        double settled = Lanes::lane (state, c);
        juce::dsp::util::snapToZero (settled);
        coupling[first + c].state = settled;
    }
}

} // namespace quillmoor::hw
