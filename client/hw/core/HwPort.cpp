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

    CouplingFilter filters[static_cast<size_t> (Channels)];
    double g[static_cast<size_t> (Channels)];
    double drive[static_cast<size_t> (Channels)];
    double powers[static_cast<size_t> (Channels)][lookahead + 1];
    for (int c = 0; c < Channels; ++c)
    {
        filters[c] = coupling[first + c];
        g[c] = gain[first + c];
        const auto& f = filters[c];
        drive[c] = f.b1 - f.a1 * f.b0;
        powers[c][0] = 1.0;
        for (int k = 1; k <= lookahead; ++k)
            powers[c][k] = powers[c][k - 1] * -f.a1;
    }

    int i = 0;
    for (; i + lookahead <= numSamples; i += lookahead)
        for (int c = 0; c < Channels; ++c)
        {
            auto& f = filters[c];
            float* x = samples[c] + i;
            double own[lookahead];
            double sum = 0.0;
            for (int j = 0; j < lookahead; ++j)
            {
                sum = drive[c] * x[j] - f.a1 * sum;
                own[j] = sum;
            }
            double before = f.state;
            for (int j = 0; j < lookahead; ++j)
            {
                const double output = x[j] * f.b0 + before;
                before = own[j] + powers[c][j + 1] * f.state;
                x[j] = static_cast<float> (g[c] * output);
            }
            f.state = before;
        }

    for (; i < numSamples; ++i)
        for (int c = 0; c < Channels; ++c)
        {
            auto& f = filters[c];
            const double input = samples[c][i];
            const double output = input * f.b0 + f.state;
            f.state = (input * f.b1) - (output * f.a1);
            samples[c][i] = static_cast<float> (g[c] * output);
        }

    for (int c = 0; c < Channels; ++c)
    {
        juce::dsp::util::snapToZero (filters[c].state);
        coupling[first + c].state = filters[c].state;
    }
}

} // namespace quillmoor::hw
