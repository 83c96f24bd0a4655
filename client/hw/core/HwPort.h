#pragma once

// The DSP interface every unit implements, the calibration table measured on
// the unit's hardware specimens, and the layer that applies the table's static
// rows (output trim and coupling high-pass) after a unit's engine.

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace quillmoor::unit
{

/** One calibration row: three groups (linked, left, right) of nominal + three specimens. */
struct TableRow
{
    const char* key;
    const char* law;
    const char* source;
    const char* label;
    int mode;                 ///< 0: the coefficient multiplies (identity 1); else it adds (identity 0)
    double coefficients[12];
};

/** A unit's constant calibration table. */
struct Table
{
    const char* name;
    const TableRow* rows;
    int rowCount;
};

/** The coefficient that changes nothing for a row of this mode. */
inline double identityOf (const TableRow& row) noexcept { return row.mode == 0 ? 1.0 : 0.0; }

} // namespace quillmoor::unit

namespace quillmoor::hw
{

/** One DSP instance of a unit. Callers: apply, latencySamples, process, then the readings. */
class Port
{
public:
    virtual ~Port() = default;

    /** First preparation: fully configures and clears the unit. */
    virtual void prepare (double sampleRate, int blockSize) = 0;

    /** True when the unit wants its parameter values before its first prepare. */
    virtual bool applyBeforePrepare() const { return false; }

    /** A later preparation at another sample rate. */
    virtual void reconfigure (double sampleRate, int blockSize) = 0;

    /** Takes the normalised values of all the unit's parameters, in table order. */
    virtual void apply (const float* values) = 0;

    /** Processes two distinct channels in place. */
    virtual void process (float* left, float* right, int numSamples) = 0;

    /** Processes two channels in place keyed by a side-chain input's two channels
        (both null when none is connected). A unit without a side-chain input ignores the key. */
    virtual void processKeyed (float* left, float* right, const float* keyLeft, const float* keyRight, int numSamples)
    {
        juce::ignoreUnused (keyLeft, keyRight);
        process (left, right, numSamples);
    }

    /** Clears the signal memory and keeps the parameter settings. */
    virtual void stop() = 0;

    /** Gain reduction in dB: 0 when idle, negative while reducing, -120 at most. */
    virtual float gainReductionDb() const = 0;

    /** The threshold the unit works at, for the meters. */
    virtual float thresholdDb() const { return 0.0f; }

    /** The delay that process adds, in samples at the host rate. */
    virtual int latencySamples() const = 0;

    /** The factor the unit's oversampled stages run at now, 1 for a unit that
        runs at the host rate alone. Unlike the rest, safe to call from any thread. */
    virtual int oversamplingFactor() const { return 1; }

    /** Switches between calibrated and nominal (uncalibrated) behaviour. */
    virtual void setReference (bool shouldBeReference) = 0;

    /** True in nominal behaviour. */
    virtual bool isReference() const = 0;
};

/** Applies a table's static rows: a per-channel output trim and coupling high-pass. */
class UnitLayer
{
public:
    explicit UnitLayer (const unit::Table& table);

    /** Builds the trims and filters for a sample rate, then clears the filters. */
    void prepare (double sampleRate);

    /** Clears both filters' memory. */
    void reset();

    /** Trims and high-passes each non-null channel in place; nothing in reference mode. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** The coefficient of a row for a channel (0 left, 1 right), or the row's identity. */
    double channelValue (int row, int channel) const noexcept;

    const unit::Table* table;
    int unitIndex = 1;
    bool linkedCoefficients = false;
    /** One channel's coupling high-pass: JUCE's first-order design, run in double. */
    struct CouplingFilter
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0;   ///< normalised coefficients
        double state = 0.0;
    };

    /** Nominal behaviour: no trim, no high-pass. Set from any thread; each
        process call reads it once. */
    std::atomic<bool> reference { false };
    int gainRow = -1;
    int couplingRow = -1;
    double gain[2] { 1.0, 1.0 };
    double couplingHz[2] { 0.0, 0.0 };
    CouplingFilter coupling[2];
    bool couplingActive = false;

private:
    /** The state snaps to zero after every run of this many samples, as JUCE's block path does. */
    static constexpr int runLength = 8192;

    template <int Channels>
    void processCoupled (int first, float* const* samples, int numSamples) noexcept;
};

} // namespace quillmoor::hw
