// The engine's laws: from a slot's knob position to the targets of the
// smoothed values it drives. They run when a parameter is set, never per sample.

#include "BrevitorDialLaws.h"
#include "BrevitorEngine.h"
#include "BrevitorLaws.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx
{

namespace laws
{
const double grLimitDb[12] = { -21, -19, -17, -15, -13, -11, -9, -7, -5, -3, -1.5, 0 };
const double gainDb[12] = { 0, 0.5, 1, 2, 3, 4, 6, 7.5, 10, 13, 17, 20 };

namespace
{
// The attack pot's scale: R = t * 666666.67 ohms makes the time constant of
// the detector capacitor, 0.47 uF * R, exactly t * 0.3133 s.
constexpr double attackOhmsPerSecond = 666666.6666666667;

// Auto Fast's parallel charge path has a fixed time constant of 94 us.
constexpr double fastPathSeconds = 9.4e-5;

// Auto Fast acts once a sample charges more than 0.9 of what one time
// constant would.
constexpr double fastEdgeScale = 0.9 / detectorFarads;

// The release current source delivers 376 nA for a release time of 1 s.
constexpr double releaseAmpSeconds = 3.76e-7;

// Dial 0 dB of threshold is a peak of -21 dBFS at the detector.
constexpr double thresholdOffsetDb = 21.0;

// The saturator's rest point: the law cancels the DC of a tanh stage biased by
// 0.004298434 at the input, scaled to the stage's output by 16.285 / 8.7014.
constexpr double restBias = 0.004298434141848327;
constexpr double railLevel = 16.285;
constexpr double outputDivider = 8.70142984443495;
} // namespace

AttackCircuit attackCircuit (double seconds, double sampleRate) noexcept
{
    const double f = sampleRate;
    AttackCircuit c;
    c.ohms = seconds * attackOhmsPerSecond;

    const double tau = detectorFarads * c.ohms;
    c.coef = tau > 1e-14 ? 1.0 - std::exp (-1.0 / (tau * f)) : 1.0;
    c.fastEdge = c.ohms > 0.0 ? fastEdgeScale / (c.ohms * f) : std::numeric_limits<double>::infinity();
    c.fastGain = (1.0 - std::exp (-1.0 / (fastPathSeconds * f))) * f * detectorFarads * c.ohms;
    return c;
}

double releaseCurrentLn (double seconds) noexcept
{
    return std::log (releaseAmpSeconds / seconds);
}

double thresholdLn (double dialDb) noexcept
{
    return std::log (std::pow (10.0, (dialDb - thresholdOffsetDb) / 20.0));
}

double saturatorOffset (double drive) noexcept
{
    const double u = restBias * drive;
    double x = 0.0;
    if (u < -3.0)
        x = -railLevel;
    else if (u > 3.0)
        x = railLevel;
    else
        x = railLevel * u * (27.0 + u * u) / (27.0 + 9.0 * u * u);
    return x / outputDivider;
}
} // namespace laws

namespace
{
// A dial law in milliseconds, read in seconds: each detent divided on its own,
// so every entry is the double nearest its time in seconds.
struct SecondsLaw
{
    double seconds[12];
};

constexpr SecondsLaw inSeconds (const double (&milliseconds)[12]) noexcept
{
    SecondsLaw law {};
    for (int i = 0; i < 12; ++i)
        law.seconds[i] = milliseconds[i] / 1000.0;
    return law;
}

// Attack: the time constant. Release: the time for 4.8 dB of release.
constexpr auto attackSeconds = inSeconds (laws::attack);
constexpr auto releaseSeconds = inSeconds (laws::release);

// Knob positions the laws use for a slot never set in the bank in use. The
// unit powers up with noise floor, link and In on and every other switch off;
// the ratio's default is dial 4 (4/11 as stored in a float). Bank and hold
// have no law; the Mix starts fully wet and the oversampling at x4.
constexpr float slotDefaults[BrevitorEngine::numSlots] = {
    1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.3636363744735718f,
    0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f
};

// The EQ's turnover sits 1.539 times above the frequency the dial shows.
constexpr double turnoverPerDialHz = 1.5392160840608835;
constexpr double timesTenRange = 10.0;

// The noise floor of the unit's output amplifier: -96 dBFS.
constexpr float floorAmplitude = 1.5848931e-05f;

float toFloat (double x) noexcept
{
    return static_cast<float> (x);
}
} // namespace

float BrevitorEngine::slotValue (int slot) const noexcept
{
    return slotIsSet[bank][slot] ? slotValues[bank][slot] : slotDefaults[slot];
}

double BrevitorEngine::dialValue (int slot, const double (&law)[12]) const noexcept
{
    return laws::valueAt (law, static_cast<double> (slotValue (slot)));
}

// A switch slot is on when its value rounds to 1 or more; NaN reads as off.
bool BrevitorEngine::switchValue (int slot) const noexcept
{
    return slotValue (slot) + 0.5f >= 1.0f;
}

namespace
{
// The key filter's six choices spread over 0..1 in fifths; a value that is
// not a number keeps the unit's own filter.
int keyFilterChoice (float value) noexcept
{
    const float position = value * static_cast<float> (KeyFilter::numChoices - 1) + 0.5f;
    return position >= 1.0f ? static_cast<int> (std::min (position, static_cast<float> (KeyFilter::numChoices - 1))) : 0;
}
} // namespace

void BrevitorEngine::runLaw (int slot) noexcept
{
    const auto onOff = [this, slot] (Smoothed which) { setTarget (which, switchValue (slot) ? 1.0f : 0.0f); };

    switch (slot)
    {
        case noiseFloorSlot:    noiseFloorLaw(); break;
        case linkSlot:          onOff (link); break;
        case inSlot:            crossfadeLaw(); break;
        case thresholdSlot:     thresholdLaw(); break;
        case sideChainSlot:     onOff (sideChainMix); break;
        case attackSlot:        attackLaw(); break;
        case autoFastSlot:      onOff (autoFast); break;
        case releaseSlot:       releaseLaw(); break;
        case antiLogSlot:       onOff (antiLog); break;
        case ratioSlot:         ratioLaw(); break;
        case eqGainSlot:
        case eqOnSlot:          eqGainLaw(); break;
        case eqFreqSlot:
        case eqTimesTenSlot:    eqFrequencyLaw(); break;
        case grLimitSlot:
        case grLimitOnSlot:     grLimitLaw(); break;
        case gainSlot:          gainLaw(); break;
        case mixSlot:           mixLaw(); break;
        case oversamplingSlot:  oversamplingLaw(); break;
        case keyFilterSlot:     key.choose (keyFilterChoice (slotValue (keyFilterSlot))); break;
        case listenSlot:        listenLaw(); break;
        case bankSlot:
        case holdSlot:
        default:                break;
    }
}

// In, and the hold flag, fade the wet path in and out over one segment. When
// the wet path comes back after it stopped, it starts from silence rather than
// from the stale filter and detector memory it left with. A switch flicked off
// and on again before the fade-out finished keeps the memory: the wet path was
// still running and audible, and clearing it would drop the sound out.
void BrevitorEngine::crossfadeLaw() noexcept
{
    if (! switchValue (inSlot))
    {
        setTarget (crossfade, 0.0f);
        wasOut = true;
        return;
    }

    setTarget (crossfade, hold ? 0.0f : 1.0f);
    if (wasOut && ! hold && isFullyOut())
        clearWetMemory();
    wasOut = hold;
}

void BrevitorEngine::thresholdLaw() noexcept
{
    setTarget (thresholdLn, toFloat (laws::thresholdLn (dialValue (thresholdSlot, laws::threshold))));
}

// The dial sets the gain-reduction slope 1 - 1/ratio directly; beyond 1 the
// output falls as the input rises.
void BrevitorEngine::ratioLaw() noexcept
{
    setTarget (slope, toFloat (dialValue (ratioSlot, laws::slope)));
}

void BrevitorEngine::attackLaw() noexcept
{
    const auto circuit = laws::attackCircuit (dialValue (attackSlot, attackSeconds.seconds), sampleRate);
    setTarget (attackOhms, toFloat (circuit.ohms));
    setTarget (attackCoef, toFloat (circuit.coef));
    setTarget (fastEdge, toFloat (circuit.fastEdge));
    setTarget (fastGain, toFloat (circuit.fastGain));
}

void BrevitorEngine::releaseLaw() noexcept
{
    setTarget (releaseLn, toFloat (laws::releaseCurrentLn (dialValue (releaseSlot, releaseSeconds.seconds))));
}

// The limit holds the gain at or above its floor; with the switch off the
// floor is 0, which no gain reaches.
void BrevitorEngine::grLimitLaw() noexcept
{
    const double floorDb = dialValue (grLimitSlot, laws::grLimitDb);
    setTarget (grFloor, switchValue (grLimitOnSlot) ? toFloat (std::pow (10.0, floorDb / 20.0)) : 0.0f);
}

void BrevitorEngine::gainLaw() noexcept
{
    const double driveGain = std::pow (10.0, dialValue (gainSlot, laws::gainDb) / 20.0);
    setTarget (drive, toFloat (driveGain));
    setTarget (satOffset, toFloat (laws::saturatorOffset (driveGain)));
}

// The all-pass coefficient depends on the rate the stage runs at; while the
// factor changes, the incoming stage follows the dial at its own.
void BrevitorEngine::eqFrequencyLaw() noexcept
{
    setTarget (apCoef, allPassTarget (oversampling));
    if (isChangingFactor())
        incomingRamps[apCoef - drive].target = allPassTarget (incoming().factor);
}

float BrevitorEngine::allPassTarget (int factor) const noexcept
{
    const double range = switchValue (eqTimesTenSlot) ? timesTenRange : 1.0;
    const double turnover = dialValue (eqFreqSlot, laws::eqFreq) * turnoverPerDialHz * range;
    return toFloat (tiltAllPassCoefficient (turnover, factor * sampleRate));
}

void BrevitorEngine::eqGainLaw() noexcept
{
    setTarget (tilt, switchValue (eqOnSlot) ? toFloat (dialValue (eqGainSlot, laws::tilt)) : 0.0f);
}

void BrevitorEngine::noiseFloorLaw() noexcept
{
    setTarget (floorAmp, switchValue (noiseFloorSlot) ? floorAmplitude : 0.0f);
}

// The Mix blends linearly: the dry and wet paths are aligned and correlated,
// so an equal-power law would lift the level in the middle of its travel. A
// value that is not a number leaves the unit fully wet, as it was before.
void BrevitorEngine::mixLaw() noexcept
{
    const float share = slotValue (mixSlot);
    setTarget (wetShare, share > 0.0f ? std::min (share, 1.0f) : (std::isnan (share) ? 1.0f : 0.0f));
}

// Listening starts from a key history of its own, not one left from the last
// time the user listened.
void BrevitorEngine::listenLaw() noexcept
{
    const bool wasListening = isListening();
    setTarget (listenShare, switchValue (listenSlot) ? 1.0f : 0.0f);
    if (! wasListening)
        std::fill (K.begin(), K.end(), 0.0f);
}

} // namespace qx
