/*
 * Applies a unit's fixed gain and, where the table gives a corner, a first-order high-pass to a
 * stereo block in place. The constructor finds both rows by law once. prepare turns the selected
 * coefficients into a gain and filter per channel and clears the filters, so a change of rate,
 * unitIndex or linkedCoefficients reaches process only through prepare.
 */
#include "HwPort.h"

#include <cstring>

namespace quillmoor::hw
{

namespace
{
// Returns the first exact match, so a later duplicate law is never seen; -1 means no gain row
// (gain 1.0) or no coupling filter.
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
    // An index outside 1..3 falls back to the row's identity value instead of reading
    // coefficients.
    if (unitIndex < 1 || unitIndex > 3)
        return unit::identityOf (r);

    // Coefficients sit in groups of four: group 0 when linked, 1 and 2 for left and right;
    // unlinked, channel 1 with unitIndex 2 reads index 2*4+2 = 10.
    const int group = linkedCoefficients ? 0 : 1 + channel;
    return r.coefficients[group * 4 + unitIndex];
}

void UnitLayer::prepare (double sampleRate)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        // Row values are in dB: -6 becomes 10^(-0.3), about 0.501.
        gain[ch] = gainRow >= 0 ? std::pow (10.0, channelValue (gainRow, ch) / 20.0) : 1.0;
        couplingHz[ch] = couplingRow >= 0 ? channelValue (couplingRow, ch) : 0.0;

        if (sampleRate > 0.0 && couplingHz[ch] > 0.0)
            coupling[ch].coefficients =
                juce::dsp::IIR::Coefficients<double>::makeFirstOrderHighPass (sampleRate, couplingHz[ch]);
    }

    // Both channels need a corner above zero, or neither is filtered and only the gain applies.
    couplingActive = couplingRow >= 0 && couplingHz[0] > 0.0 && couplingHz[1] > 0.0 && sampleRate > 0.0;
    reset();
}

void UnitLayer::reset()
{
    for (auto& filter : coupling)
        filter.reset();
}

void UnitLayer::process (float* left, float* right, int numSamples) noexcept
{
    // A reference layer leaves the block untouched, gain included.
    if (reference)
        return;

    if (left != nullptr)
        processChannel (0, left, numSamples);
    if (right != nullptr)
        processChannel (1, right, numSamples);
}

void UnitLayer::processChannel (int channel, float* samples, int numSamples) noexcept
{
    const double g = gain[channel];

    if (! couplingActive)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float> (g * samples[i]);
        return;
    }

    for (int offset = 0; offset < numSamples; offset += runLength)
        processCoupled (channel, samples + offset, std::min (runLength, numSamples - offset));
}

// The filter's block processing runs its first-order recursion in a tight
// loop, where sample by sample it would go through the general-order path;
// the arithmetic is the same, in double, and it snaps its state to zero at
// the end as it always does.
void UnitLayer::processCoupled (int channel, float* samples, int numSamples) noexcept
{
    const auto n = static_cast<size_t> (numSamples);
    std::copy (samples, samples + numSamples, run.begin());

    double* channels[] = { run.data() };
    juce::dsp::AudioBlock<double> block (channels, 1, n);
    coupling[channel].process (juce::dsp::ProcessContextReplacing<double> (block));

    const double g = gain[channel];
    for (size_t i = 0; i < n; ++i)
        samples[i] = static_cast<float> (g * run[i]);
}

} // namespace quillmoor::hw
