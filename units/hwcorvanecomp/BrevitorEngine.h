#pragma once

// The compressor's DSP engine. This file holds its frame: configuration and
// work memory, parameter slots and banks, the ramped smoothing of every value
// a parameter drives, the sub-block loop, the polyphase oversampling filters
// with their fixed 32-frame latency, the delayed dry path and the In crossfade.

#include <cstdint>
#include <vector>

namespace qx
{

/** Kaiser window shape parameter beta for a stopband attenuation in dB. */
double kaiserBeta (double attenuationDb) noexcept;

/** The compressor's DSP: a base-rate detector and gain computer, an oversampled
    output stage, and the frame that holds them together. Single-threaded;
    configure it before the first process call. */
class BrevitorEngine
{
public:
    /** Parameter slots per bank (0..16 drive laws, 17 selects the bank, 18 holds the wet path out). */
    static constexpr int numSlots = 19;
    /** Number of parameter banks. */
    static constexpr int numBanks = 4;
    /** Most channels the engine processes at once. */
    static constexpr int maxChannels = 8;
    /** Delay of the output against the input, in base-rate frames, at every oversampling factor. */
    static constexpr int latency = 32;
    /** Taps per upsampler phase: the interpolation filter's span in base-rate frames. */
    static constexpr int upsamplerTapsPerPhase = latency + 1;

    /** The parameter slots by meaning; the values are normalised 0..1. */
    enum Slot : int
    {
        noiseFloorSlot, linkSlot, inSlot, thresholdSlot, sideChainSlot, attackSlot, autoFastSlot,
        releaseSlot, antiLogSlot, ratioSlot, eqGainSlot, eqOnSlot, eqFreqSlot, eqTimesTenSlot,
        grLimitSlot, grLimitOnSlot, gainSlot, bankSlot, holdSlot
    };

    /** Every internal value that a parameter drives. Each is ramped over one smoothing period. */
    enum Smoothed : int
    {
        crossfade,      ///< share of the wet path in the output, 0 dry .. 1 wet
        // detector and gain computer, base rate
        thresholdLn, slope, attackOhms, attackCoef, fastEdge, fastGain, releaseLn,
        antiLog, autoFast, link, sideChainMix, grFloor,
        // output stage; drive, satOffset, apCoef and tilt are consumed oversampled
        drive, satOffset, apCoef, tilt, floorAmp,
        numSmoothed
    };

    /** One smoothed value: its law's target and the linear ramp that follows it. */
    struct Ramp
    {
        float target = 0.0f;   ///< where the law wants the value
        float rate = 1.0f;     ///< 1, or 1/oversampling for a value advanced at the oversampled rate
        float value = 0.0f;    ///< the current value, advanced once per sample of its own rate
        float step = 0.0f;     ///< per-sample increment of the running segment
        float end = 0.0f;      ///< where the running segment ends
    };

    /** 48 kHz, oversampling 4, blocks of 128, two channels; no filter design until configured. */
    BrevitorEngine();

    /** Sets the channel count, held to 1..8. */
    void setChannels (int numChannels) noexcept;
    /** Sets the noise seed that reset() starts the noise generator from. */
    void setSeed (uint32_t newSeed) noexcept { seed = newSeed; }
    /** Sets the largest block process() will receive, at least 1. */
    void setMaxBlock (int newMaxBlock) noexcept;
    /** Stores the rate, chooses the oversampling factor and the smoothing period for the current maxBlock. */
    void setRate (double newSampleRate) noexcept;
    /** Designs the oversampling filters for the current rate and factor. May allocate. */
    void designStatic();
    /** Clears and sizes the signal memory, reseeds the noise, reruns every law and settles every ramp. May allocate. */
    void reset();
    /** Full configuration: maxBlock, rate, filter design and reset. */
    void reconfigure (double newSampleRate, int newMaxBlock);
    /** Returns to silence with laws, banks and noise state intact; every ramp settles at its target. */
    void hostReset() noexcept;

    /** Sets a slot to a normalised value; slots beyond 18 are ignored. Safe on the audio thread. */
    void setParam (int slot, double value) noexcept;
    /** Processes n frames of channelCount() channels, in place if in == out; sideChain may be null. */
    void process (const float* const* in, float* const* out, int n, const float* const* sideChain);

    /** Reserves the work buffers for blocks of up to maxBlockFrames, so process() never allocates. */
    void reserveWork (int maxBlockFrames);

    /** Channels processed. */
    int channelCount() const noexcept { return channels; }
    /** Largest block process() accepts. */
    int maxBlockSize() const noexcept { return maxBlock; }
    /** Oversampling factor of the output stage: 4, 2 or 1. */
    int oversamplingFactor() const noexcept { return oversampling; }
    /** Smoothing period P in frames. */
    int smoothingPeriod() const noexcept { return period; }
    /** The parameter bank the laws read. */
    int parameterBank() const noexcept { return bank; }
    /** True when the wet path has faded out completely and is no longer computed. */
    bool isFullyOut() const noexcept;
    /** One smoothed value, for readings and measurements. */
    const Ramp& smoothed (Smoothed which) const noexcept { return ramps[which]; }
    /** The gain the last sub-block applied to its last frame on one channel (1 before any). */
    float lastGain (int channel) const noexcept { return lastGains[channel]; }
    /** Upsampler taps: oversamplingFactor() phases of upsamplerTapsPerPhase taps, phase after phase. */
    const std::vector<float>& upsamplerTaps() const noexcept { return upTaps; }
    /** Decimator taps, 32 * oversamplingFactor() + 1 of them. */
    const std::vector<float>& decimatorTaps() const noexcept { return downTaps; }

private:
    // Per-channel state of the first-order filters around the detector and the output stage.
    struct ChannelFilterState
    {
        float inputLowPass = 0.0f;
        float sideChainHighPass = 0.0f;
        float allPass = 0.0f;
    };

    // The detector circuit's memory, per channel and once more for the linked pair.
    struct DetectorState
    {
        float charge = 0.0f;   // gain reduction held on the detector capacitor, log2 units
        float memory = 0.0f;   // slower-decaying copy of the recent peak of charge
    };

    // configuration
    int channels = 2;
    int maxBlock = 128;
    int oversampling = 4;
    float sampleRateF = 48000.0f;
    double sampleRate = 48000.0;
    int period = 2432;
    float periodInv = 1.0f / 2432.0f;
    uint32_t seed = 0;
    uint32_t noiseState = 1;

    // parameters
    float slotValues[numBanks][numSlots] = {};
    bool slotIsSet[numBanks][numSlots] = {};
    int bank = 0;
    bool hold = false;
    bool wasOut = false;

    // smoothing
    Ramp ramps[numSmoothed];
    int segmentCounter = 0;

    // filter designs
    std::vector<float> upTaps;
    std::vector<float> downTaps;

    // signal memory
    ChannelFilterState filterStates[maxChannels];
    DetectorState detectors[maxChannels + 1];   // the last one serves the linked pair
    float dryRing[latency * maxChannels] = {};
    int dryPos = 0;
    std::vector<float> upHistory;
    int upPos = 0;
    std::vector<float> downHistory;
    int downPos = 0;
    float lastGains[maxChannels];

    // work buffers, frame-interleaved
    std::vector<float> X, S, Y, L, F, A, B, W;

    float slotValue (int slot) const noexcept;
    void runLaw (int slot) noexcept;
    void crossfadeLaw() noexcept;
    void setTarget (Smoothed which, float target) noexcept { ramps[which].target = target; }
    void assignRampRates() noexcept;
    void settleRamps() noexcept;
    void startSegment() noexcept;
    int smootherTick (int framesLeft) noexcept;

    int decimatorLength() const noexcept { return latency * oversampling + 1; }
    void clearWetMemory() noexcept;
    void clearDetectors() noexcept;
    void clearSignalMemory() noexcept;
    void sizeWork (int frames);

    void readInput (const float* const* in, const float* const* sideChain, int offset, int frames) noexcept;
    void writeOutput (float* const* out, int offset, int frames) const noexcept;
    void core (int frames) noexcept;
    void delayDry (int frames) noexcept;
    void detector (int frames) noexcept;
    void inputLowPass (int frames) noexcept;
    void upsample (int frames) noexcept;
    void saturate (int frames) noexcept;
    void tiltEq (int frames) noexcept;
    void decimate (int frames) noexcept;
    void applyGains (int frames) noexcept;
    void addNoiseFloor (int frames) noexcept;
    void mixDryAndWet (int frames) noexcept;
};

} // namespace qx

namespace hwcorvanecomp
{

/** Reserves the engine's work memory for blocks of up to maxBlock frames. */
void reserveWork (qx::BrevitorEngine& engine, int maxBlock);

/** Gain reduction of the most-reduced channel at the last processed frame, in dB: 0 or negative, -120 at most. */
float gainReductionDb (const qx::BrevitorEngine& engine);

} // namespace hwcorvanecomp
