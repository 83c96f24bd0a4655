#pragma once

// The compressor's DSP engine. Its frame (BrevitorEngine.cpp) holds the
// configuration and work memory, parameter slots and banks, the ramped
// smoothing of every value a parameter drives, the sub-block loop, the delayed
// dry path, the In crossfade, the Mix blend and the change from one
// oversampling factor to another. The laws (BrevitorLaws.cpp),
// the detector and gain computer (BrevitorDetector.cpp), the output stage
// (BrevitorOutputStage.cpp) and the polyphase oversampling filters with their
// fixed 32-frame latency (BrevitorOversampling.cpp) and the key filter the
// user may move (BrevitorKeyFilter.cpp) live beside it.

#include "BrevitorFilters.h"
#include "BrevitorKeyFilter.h"

#include <cstdint>
#include <vector>

namespace qx
{

namespace kernels
{
struct KernelSet;
}

/** Kaiser window shape parameter beta for a stopband attenuation in dB. */
double kaiserBeta (double attenuationDb) noexcept;

/** The compressor's DSP: a base-rate detector and gain computer, an oversampled
    output stage, and the frame that holds them together. Single-threaded;
    configure it before the first process call. */
class BrevitorEngine
{
public:
    /** Parameter slots per bank (0..16 drive laws, 17 selects the bank, 18 holds the wet path out,
        19 sets the wet path's share of the output, 20 the oversampling the user allows,
        21 chooses the key filter, 22 puts the key on the output). */
    static constexpr int numSlots = 23;
    /** Number of parameter banks. */
    static constexpr int numBanks = 4;
    /** Most channels the engine processes at once. */
    static constexpr int maxChannels = 8;
    /** Delay of the output against the input, in base-rate frames, at every oversampling factor. */
    static constexpr int latency = 32;
    /** Taps per upsampler phase: the interpolation filter's span in base-rate frames. */
    static constexpr int upsamplerTapsPerPhase = latency + 1;
    /** Highest oversampling factor, used below 50 kHz. */
    static constexpr int maxOversampling = 4;

    /** The parameter slots by meaning; the values are normalised 0..1. */
    enum Slot : int
    {
        noiseFloorSlot, linkSlot, inSlot, thresholdSlot, sideChainSlot, attackSlot, autoFastSlot,
        releaseSlot, antiLogSlot, ratioSlot, eqGainSlot, eqOnSlot, eqFreqSlot, eqTimesTenSlot,
        grLimitSlot, grLimitOnSlot, gainSlot, bankSlot, holdSlot, mixSlot, oversamplingSlot, keyFilterSlot,
        listenSlot
    };
    static_assert (listenSlot + 1 == numSlots, "one Slot per parameter slot");

    /** Every internal value that a parameter drives. Each is ramped over one smoothing period. */
    enum Smoothed : int
    {
        crossfade,      ///< share of the wet path in the output, 0 dry .. 1 wet
        // detector and gain computer, base rate
        thresholdLn, slope, attackOhms, attackCoef, fastEdge, fastGain, releaseLn,
        antiLog, autoFast, link, sideChainMix, grFloor,
        // output stage; drive, satOffset, apCoef and tilt are consumed oversampled
        drive, satOffset, apCoef, tilt, floorAmp,
        wetShare,       ///< the Mix control: share of the wet path while it is switched in
        listenShare,    ///< share of the filtered key in the output, 0 the unit's output .. 1 the key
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

    /** 48 kHz, oversampling 4, blocks of 128, two channels; nothing designed or
        sized until prepare(). The noise generator starts from the seed at every
        prepare(). */
    explicit BrevitorEngine (uint32_t noiseSeed = 0);

    /** Configures the engine for a sample rate, the largest block process() will
        receive (at least 1) and a channel count (held to 1..8): chooses the
        smoothing period, designs the filters of every oversampling factor the
        rate allows and sizes the work memory for them, so that the user's
        choice can change the factor while audio plays; reseeds the noise,
        reruns every law and clears every signal, settling every ramp at its
        target and the factor at the one wanted. Call it before the first
        process() and whenever one of the three changes. May allocate; process()
        never does. */
    void prepare (double newSampleRate, int newMaxBlock, int numChannels);
    /** Returns to silence with laws, banks and noise state intact; every ramp settles at its target. */
    void hostReset() noexcept;

    /** Runs one instruction set's inner loops from now on, instead of the
        widest this machine has; the baseline's sum in the plain serial order. */
    void useKernels (const kernels::KernelSet& set) noexcept { simd = &set; }

    /** Sets a slot to a normalised value; slots beyond 22 are ignored. Safe on the audio thread. */
    void setParam (int slot, double value) noexcept;
    /** Processes n frames of channelCount() channels, in place if in == out; sideChain may be null.
        Blocks longer than maxBlockSize() run in several sub-blocks. */
    void process (const float* const* in, float* const* out, int n, const float* const* sideChain);

    /** Channels processed. */
    int channelCount() const noexcept { return channels; }
    /** Largest block process() accepts. */
    int maxBlockSize() const noexcept { return maxBlock; }
    /** Oversampling factor the output stage runs at now: 4, 2 or 1. While it
        changes, the old factor until the new one has faded in. */
    int oversamplingFactor() const noexcept { return oversampling; }
    /** The factor the rate allows: 4 below 50 kHz, 2 below 100 kHz, else 1. */
    int rateFactor() const noexcept { return factorOfRate; }
    /** True while the output stage crossfades from one factor to another. */
    bool isChangingFactor() const noexcept { return changingFactor; }
    /** Smoothing period P in frames. */
    int smoothingPeriod() const noexcept { return period; }
    /** The parameter bank the laws read. */
    int parameterBank() const noexcept { return bank; }
    /** True while silence has left the wet path at rest: its result is known and not computed again. */
    bool isResting() const noexcept { return resting; }
    /** True when the wet path has faded out completely and is no longer computed. */
    bool isFullyOut() const noexcept;
    /** One smoothed value, for readings and measurements. */
    const Ramp& smoothed (Smoothed which) const noexcept { return ramps[which]; }
    /** The gain the last sub-block applied to its last frame on one channel (1 before any). */
    float lastGain (int channel) const noexcept { return lastGains[channel]; }
    /** Upsampler taps: oversamplingFactor() phases of upsamplerTapsPerPhase taps, phase after phase. */
    const std::vector<float>& upsamplerTaps() const noexcept { return live().design->upTaps; }
    /** Decimator taps, 32 * oversamplingFactor() + 1 of them. */
    const std::vector<float>& decimatorTaps() const noexcept { return live().design->downTaps; }
    /** The filter the detector hears its key through. */
    const KeyFilter& keyFilter() const noexcept { return key; }
    /** True while the output carries some of the filtered key, or is about to. */
    bool isListening() const noexcept;
    /** The output stage's input low-pass as it runs. */
    const FirstOrderSection& inputLowPassFilter() const noexcept { return inputFilter; }

private:
    // Detector cells: one per channel, then the linked detector.
    static constexpr int cellLanes = maxChannels + 1;

    // The detector circuit's memory, one lane per cell.
    struct DetectorState
    {
        float charge[cellLanes] = {};   // gain reduction held on the detector capacitor, log2 units
        float memory[cellLanes] = {};   // slower-decaying copy of the recent peak of charge
    };

    // configuration
    int channels = 2;
    int maxBlock = 128;
    int oversampling = 4;
    float sampleRateF = 48000.0f;
    double sampleRate = 48000.0;
    int period = 2432;
    float periodInv = 1.0f / 2432.0f;
    uint32_t seed;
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

    // The oversampling filters of one factor; the decimator also as a list of
    // its non-zero terms, each a tap and the delay in frames of the phase
    // plane it reads.
    struct FirTerm
    {
        float tap;
        int phase;   // the phase plane the term reads
        int delay;   // frames back from the output frame
    };
    struct Design
    {
        std::vector<float> upTaps;
        std::vector<float> downTaps;
        int upFirstTerms[maxOversampling] = {};   // each upsampler phase's first non-zero tap
        std::vector<FirTerm> downTerms;
    };
    Design designs[3];   // factors 1, 2 and 4, as far as the rate allows

    // One oversampled output stage at one factor: its phase planes, with the
    // decimator's history in front, and its all-pass states. While the factor
    // changes, a second stage runs beside the live one until it has taken over.
    struct Stage
    {
        const Design* design = nullptr;
        int factor = 1;
        std::vector<float> A;                  // channels x factor planes of latency + frameStride
        float allPass[maxChannels] = {};
    };
    Stage stages[2];
    int liveStage = 0;
    // The four values a stage reads once per oversampled sample: drive,
    // satOffset, apCoef and tilt. The live stage's are ramps[drive..tilt].
    static constexpr int stageRampCount = 4;
    Ramp incomingRamps[stageRampCount];
    const kernels::KernelSet* simd;   // the widest inner loops this machine runs
    KeyFilter key;
    FirstOrderSection inputFilter;

    // signal memory
    float inputStates[maxChannels] = {};
    DetectorState detectors;
    float dryRing[maxChannels][latency] = {};
    int dryPos = 0;
    float lastGains[maxChannels];

    // Silence. Once a silent sub-block leaves every state upstream of the
    // noise floor where the next silent one would leave it again, the wet
    // signal of each channel is a known constant until sound or a moving
    // ramp returns; `restingWet` holds it.
    bool resting = false;
    float restingWet[maxChannels] = {};

    // Work memory, one plane per channel. The filtered input and the
    // oversampled signal (one plane per phase) keep the last `latency` frames
    // of the previous sub-block in front of the current one, so the
    // oversampling filters read their history in place.
    int frameStride = 0;                   // frames per plane, padded for whole vectors
    std::vector<float> X, S, Y, W, L;      // input, side chain then gains, output, wet, linked detector
    std::vector<float> F;                  // filtered input: channels planes of latency + frameStride
    std::vector<float> K;                  // the filtered key as heard, laid out as F, while listening
    std::vector<float> fadingWet;          // the incoming stage's wet signal while the factor changes
    std::vector<float> rampWork;           // per-sample values of the oversampled ramps while they move
    std::vector<double> allPassWork;       // the all-pass's state at every frame, and its weights

    // Changing the factor: the stage at the wanted factor starts from the
    // filtered input's history, runs beside the live one until its filters
    // and all-pass hold what they would had it run all along, then fades in.
    int wantedFactor = maxOversampling;
    int factorOfRate = maxOversampling;
    bool changingFactor = false;
    int incomingFrames = 0;    // frames the incoming stage still runs unheard
    int fadePosition = 0;      // frames of the fade done
    int fadeLength = 1;

    void setRate (double newSampleRate) noexcept;
    void designStatic();
    static void designFactor (Design& design, int factor, double rate);
    void reset();
    void sizeWork();

    float slotValue (int slot) const noexcept;
    double dialValue (int slot, const double (&law)[12]) const noexcept;
    bool switchValue (int slot) const noexcept;
    void runLaw (int slot) noexcept;
    void runAllLaws() noexcept;
    void crossfadeLaw() noexcept;
    void thresholdLaw() noexcept;
    void ratioLaw() noexcept;
    void attackLaw() noexcept;
    void releaseLaw() noexcept;
    void grLimitLaw() noexcept;
    void gainLaw() noexcept;
    void eqFrequencyLaw() noexcept;
    void eqGainLaw() noexcept;
    void noiseFloorLaw() noexcept;
    void mixLaw() noexcept;
    void listenLaw() noexcept;
    void setTarget (Smoothed which, float target) noexcept { ramps[which].target = target; }
    void assignRampRates() noexcept;
    void settleRamps() noexcept;
    void startSegment() noexcept;
    int smootherTick (int framesLeft) noexcept;
    const float* rampValues (Ramp& r, int count, float* scratch) noexcept;
    void scaleByMix (float* values, int count) noexcept;
    bool isSteady (Smoothed which) const noexcept { return ramps[which].step == 0.0f; }

    int planeLength() const noexcept { return latency + frameStride; }
    float* plane (std::vector<float>& buffer, int index) noexcept { return buffer.data() + index * frameStride; }
    float* inputPlane (int ch) noexcept { return F.data() + ch * planeLength() + latency; }
    float* keyPlane (int ch) noexcept { return K.data() + ch * planeLength() + latency; }
    float* phasePlane (Stage& stage, int ch, int phase) noexcept
    {
        return stage.A.data() + (ch * stage.factor + phase) * planeLength() + latency;
    }
    const Stage& live() const noexcept { return stages[liveStage]; }
    Stage& live() noexcept { return stages[liveStage]; }
    Stage& incoming() noexcept { return stages[1 - liveStage]; }
    Ramp* stageRamps (const Stage& stage) noexcept { return &stage == &live() ? &ramps[drive] : incomingRamps; }
    void clearWetMemory() noexcept;
    void clearDetectors() noexcept;
    void clearSignalMemory() noexcept;

    void readInput (const float* const* in, const float* const* sideChain, int offset, int frames) noexcept;
    void writeOutput (float* const* out, int offset, int frames) noexcept;
    void core (int frames) noexcept;
    void delayDry (int frames) noexcept;
    void filterInputs (int frames) noexcept;
    template <int Channels, typename KeyPath> void filterInputsFor (int frames, KeyPath path) noexcept;
    void listenToKey (int frames) noexcept;
    void runStage (Stage& stage, float* wet, int frames) noexcept;
    void upsample (Stage& stage, int frames) noexcept;
    void saturate (Stage& stage, int frames) noexcept;
    void tiltEq (Stage& stage, int frames) noexcept;
    void tiltSerially (Stage& stage, int frames) noexcept;
    void tiltByFrames (Stage& stage, int frames, bool tilting) noexcept;
    void detect (int frames) noexcept;
    template <int Channels> void detectFor (int frames) noexcept;
    void decimate (Stage& stage, float* wet, int frames) noexcept;
    void keepFilterHistory (int frames) noexcept;
    void keepStageHistory (Stage& stage, int frames) noexcept;
    int factorWanted() const noexcept;
    void oversamplingLaw() noexcept;
    void useFactor (Stage& stage, int factor) noexcept;
    void followWantedFactor() noexcept;
    void startIncoming() noexcept;
    void runIncoming (int frames) noexcept;
    void followLiveTargets() noexcept;
    void finishFactorChange() noexcept;
    float allPassTarget (int factor) const noexcept;
    void finishWet (int frames) noexcept;
    bool isSilent (int frames) const noexcept;
    bool areUpstreamRampsSteady() const noexcept;
    bool detectorRestsInSilence() const noexcept;
    bool wetPathRests (int frames, const float* allPassBefore) noexcept;
    void restWetPath (int frames) noexcept;
};

/** Gain reduction of the most-reduced channel at the last processed frame, in dB: 0 or negative, -120 at most. */
float gainReductionDb (const BrevitorEngine& engine);

} // namespace qx
