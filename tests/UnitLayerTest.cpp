// The unit layer: per-channel output trim and coupling high-pass from a
// calibration table's static rows.

#include "HwPort.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillmoor;

namespace
{
// Specimen 1 trims the left output by -0.011 dB and couples it at 1.4496 Hz;
// the right is untrimmed and couples at 1.3733 Hz.
const unit::TableRow staticRows[] = {
    { "threshold", "comp.threshold", "bench", "threshold", 1, { 0, -0.025, 0, 0, 0, -0.025, 0, 0, 0, -0.025, 0, 0 } },
    { "output_gain", "static.gain", "bench", "output", 1, { 0, 0.003, 0, 0, 0, -0.011, 0, 0, 0, 0, 0, 0 } },
    { "output_coupling", "static.lf", "bench", "coupling", 5, { 0, 1.444, 0, 0, 0, 1.4496, 0, 0, 0, 1.3733, 0, 0 } },
};
// All three rows are visible, so both the gain row and the coupling row are found.
const unit::Table staticTable { "Bench", staticRows, 3 };
// A count of 1 exposes only the threshold row, leaving the layer without a trim row or a coupling
// row.
const unit::Table noStaticRows { "Bench", staticRows, 1 };

// A sine at amplitude 0.5.
std::vector<float> tone (double hz, double rate, int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return x;
}

// This takes the peak absolute value of the last `tail` samples, which skips the filter's settling
// at the start. `tail` must not exceed the vector's size.
double peakOfTail (const std::vector<float>& x, int tail)
{
    double peak = 0.0;
    for (size_t i = x.size() - static_cast<size_t> (tail); i < x.size(); ++i)
        peak = std::max (peak, static_cast<double> (std::abs (x[i])));
    return peak;
}
} // namespace

TEST (UnitLayer, ReadsSpecimenOneUnlinked)
{
    hw::UnitLayer layer (staticTable);
    layer.prepare (48000.0);

    // The row fields hold indices into the table: output_gain is row 1 and output_coupling is row
    // 2.
    EXPECT_EQ (layer.gainRow, 1);
    EXPECT_EQ (layer.couplingRow, 2);
    // A -0.011 dB trim is a linear factor of 10^(-0.011 / 20) ≈ 0.998734. The right channel's 0 dB
    // gives exactly 1.
    EXPECT_NEAR (layer.gain[0], 0.998734, 1e-6);
    EXPECT_DOUBLE_EQ (layer.gain[1], 1.0);
    EXPECT_DOUBLE_EQ (layer.couplingHz[0], 1.4496);
    EXPECT_DOUBLE_EQ (layer.couplingHz[1], 1.3733);
    EXPECT_TRUE (layer.couplingActive);
}

TEST (UnitLayer, CouplingBlocksDcAndTrimLowersTheLeft)
{
    hw::UnitLayer layer (staticTable);
    layer.prepare (48000.0);

    // Three seconds of constant 0.5 are pure DC, which the high-pass coupling decays toward zero.
    // The left channel's higher corner (1.4496 Hz against 1.3733 Hz) decays it faster.
    std::vector<float> left (48000 * 3, 0.5f), right (48000 * 3, 0.5f);
    layer.process (left.data(), right.data(), static_cast<int> (left.size()));
    EXPECT_LT (std::abs (left.back()), 1e-6f);
    EXPECT_LT (std::abs (right.back()), 1e-5f);
    EXPECT_LT (std::abs (left.back()), std::abs (right.back())) << "the left corner is higher";

    // The reset clears the filter state left by the DC run before the tone is measured.
    layer.reset();
    auto l = tone (1000.0, 48000.0, 48000), r = l;
    layer.process (l.data(), r.data(), static_cast<int> (l.size()));
    // At 1 kHz, far above corners near 1.4 Hz, both filters pass the tone almost unchanged. The
    // level difference over the last 4800 samples is then just the trim: 20 * log10(0.998734) ≈
    // -0.011 dB.
    const double differenceDb = 20.0 * std::log10 (peakOfTail (l, 4800) / peakOfTail (r, 4800));
    EXPECT_NEAR (differenceDb, -0.011, 0.001);
}

TEST (UnitLayer, ReferenceAndMissingRowsLeaveTheSignalAlone)
{
    hw::UnitLayer reference (staticTable);
    reference.prepare (48000.0);
    // The reference flag is set after prepare and must bypass both the trim and the coupling.
    reference.reference = true;

    hw::UnitLayer bare (noStaticRows);
    bare.prepare (48000.0);
    EXPECT_FALSE (bare.couplingActive);

    hw::UnitLayer unprepared (staticTable);
    // A zero sample rate leaves no coupling filter.
    unprepared.prepare (0.0);
    EXPECT_FALSE (unprepared.couplingActive) << "no rate, no coupling; the trim still applies";

    const auto input = tone (50.0, 48000.0, 4800);
    // Both the reference and the table without static rows must leave the signal bit for bit
    // unchanged.
    for (auto* layer : { &reference, &bare })
    {
        auto l = input, r = input;
        layer->process (l.data(), r.data(), static_cast<int> (l.size()));
        EXPECT_EQ (l, input);
        EXPECT_EQ (r, input);
    }

    auto l = input;
    // A null right channel is accepted. With coupling off, only the left trim applies, so each
    // sample becomes 0.998734 times its input.
    unprepared.process (l.data(), nullptr, static_cast<int> (l.size()));
    EXPECT_FLOAT_EQ (l[100], static_cast<float> (0.998734 * input[100]));
}

TEST (UnitLayer, CouplingStaysWithinAMillionthOfTheSerialFilterAtEveryRate)
{
    // The serial form of the coupling filter, sample by sample in double, is
    // the oracle: ten seconds of loud noise with a DC step and a swell, fed in
    // blocks of every awkward length, at the four rates.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        hw::UnitLayer layer (staticTable);
        layer.prepare (rate);
        // The seeds 3 and 4 give the channels different noise.
        auto left = quillmoor::testing::noise (static_cast<int> (rate) * 10, 3u);
        auto right = quillmoor::testing::noise (static_cast<int> (rate) * 10, 4u);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The swell moves between 0.1 and 1.9, so left peaks reach about 1.9 * 1.9 = 3.61,
            // plus the 0.5 DC step over the second half.
            const float swell = 1.0f + 0.9f * std::sin (static_cast<float> (i) * 1e-4f);
            left[i] = 1.9f * left[i] * swell + (i > left.size() / 2 ? 0.5f : 0.0f);
            right[i] *= 1.9f * swell;
        }

        auto expectedLeft = left, expectedRight = right;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The oracle is a first-order filter in transposed direct form: y = b0 * x + s, then s
            // = b1 * x - a1 * y, run in double with the channel's trim applied afterwards.
            const auto& f = layer.coupling[ch];
            double state = 0.0;
            for (auto& x : ch == 0 ? expectedLeft : expectedRight)
            {
                const double output = x * f.b0 + state;
                state = x * f.b1 - output * f.a1;
                x = static_cast<float> (layer.gain[ch] * output);
            }
        }

        float largest = 0.0f;
        // Block lengths run 1, 8, 15, 22 and so on, each being block % 997 + 7. Once the length
        // passes 997 it wraps (995 gives 1002, then 12), so many odd lengths and block boundaries
        // are exercised.
        for (size_t at = 0, block = 1; at < left.size(); at += block, block = block % 997 + 7)
        {
            // The last block is cut to the samples that remain.
            const int n = static_cast<int> (std::min (block, left.size() - at));
            layer.process (left.data() + at, right.data() + at, n);
        }
        for (size_t i = 0; i < left.size(); ++i)
            largest = std::max ({ largest, std::abs (left[i] - expectedLeft[i]), std::abs (right[i] - expectedRight[i]) });
        // The block-wise processing must match the serial double-precision filter to within 1e-6
        // at every sample of both channels.
        EXPECT_LE (largest, 1e-6f) << rate << " Hz";
    }
}
