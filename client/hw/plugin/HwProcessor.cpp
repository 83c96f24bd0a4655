#include "HwProcessor.h"
#include "HwSampleGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillmoor::hw
{

const char* const bypassId = "bypass";

namespace
{
thread_local Processor* madeLast = nullptr;

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& p)
{
    const juce::ParameterID id { p.id, 1 };

    switch (p.kind)
    {
        case ParamKind::continuous:
        {
            const auto range = p.makeRange();
            const float defaultValue = range.snapToLegalValue (p.defaultValue);
            return std::make_unique<juce::AudioParameterFloat> (
                id, p.name, range, defaultValue,
                juce::AudioParameterFloatAttributes()
                    .withLabel (p.unit)
                    .withStringFromValueFunction ([copy = p] (float v, int) { return formatValue (copy, v); })
                    .withAutomatable (p.automatable));
        }
        case ParamKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (id, p.name, p.choices, static_cast<int> (p.defaultValue),
                                                                 juce::AudioParameterChoiceAttributes().withAutomatable (p.automatable));
        case ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue >= 0.5f,
                                                               juce::AudioParameterBoolAttributes().withAutomatable (p.automatable));
    }

    return nullptr;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const std::vector<ParamSpec>& specs)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& p : specs)
        if (auto parameter = makeParameter (p))
            layout.add (std::move (parameter));

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 1 }, "Bypass", false));
    return layout;
}

//==============================================================================
// The main stereo bus and, for a unit with a side-chain switch, a stereo
// side-chain input. VST3 hosts see it as an auxiliary bus that stays off
// until they route something to it. The LV2 client reads every input port it
// declares, so there the ports are enabled and thus ones hosts must connect.
juce::AudioProcessor::BusesProperties Processor::busesOf (const UnitSpec& unit)
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (unit.sideChainParam.isEmpty())
        return buses;
    const bool lv2 = juce::PluginHostType::getPluginLoadedAs() == wrapperType_LV2;
    return buses.withInput ("Side Chain", juce::AudioChannelSet::stereo(), lv2);
}

Processor::Processor (UnitSpec unitSpec)
    : juce::AudioProcessor (busesOf (unitSpec)),
      spec (std::move (unitSpec)),
      tree (*this, nullptr, spec.product.code, makeLayout (spec.params)),
      undo (*this, 128)
{
    housekeeping.startTimerHz (10);
    unitPort = spec.makePort();

    for (const auto& p : spec.params)
    {
        params.push_back (tree.getParameter (p.id));
        rawValues.push_back (tree.getRawParameterValue (p.id));
    }
    bypass = tree.getParameter (bypassId);
    // An LV2 host bypasses through the port LV2 designates for it; the
    // parameter stays for the window, A/B compare and the state, out of the host's sight.
    if (wrapperType != wrapperType_LV2)
        hostBypass = bypass;
    if (const auto& keySwitch = this->unitSpec().sideChainParam; keySwitch.isNotEmpty())
        sideChainSwitch = tree.getParameter (keySwitch);
    if (const auto& listen = this->unitSpec().listenParam; listen.isNotEmpty())
        listenSwitch = tree.getParameter (listen);
    for (auto* parameter : params)
        values.push_back (parameter->getDefaultValue());
    valuesReadFrom.assign (spec.params.size(), std::numeric_limits<float>::quiet_NaN());

    const int latency = unitPort->latencySamples();
    setLatencySamples (latency);
    reported = latency;
    wanted = latency;

    undo.tagGetter = [this] { return presetTag(); };
    undo.tagSetter = [this] (const juce::String& tag) { applyPresetTag (tag); };
    madeLast = this;
}

Processor::~Processor()
{
    if (madeLast == this)
        madeLast = nullptr;
    housekeeping.stopTimer();
    messageThreadRestore.cancelPendingUpdate();
}

const juce::String Processor::getName() const { return spec.product.name; }

juce::StringArray Processor::getAlternateDisplayNames() const { return { spec.product.shortName }; }

juce::AudioProcessorEditor* Processor::createEditor()
{
    return spec.makeEditor != nullptr ? spec.makeEditor (*this) : nullptr;
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto out = layout.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    if (layout.getMainInputChannelSet() != out)
        return false;
    if (layout.inputBuses.size() < 2)
        return true;
    const auto key = layout.getChannelSet (true, 1);
    return key.isDisabled() || key == juce::AudioChannelSet::mono() || key == juce::AudioChannelSet::stereo();
}

//==============================================================================
void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    scratch.assign (static_cast<size_t> (std::max (1, maximumExpectedSamplesPerBlock)), 0.0f);

    if (preparedRate <= 0.0)
    {
        if (unitPort->applyBeforePrepare())
        {
            readParameterValues();
            unitPort->apply (values.data());
        }
        unitPort->prepare (sampleRate, maximumExpectedSamplesPerBlock);
        ++prepares;
    }
    else if (sampleRate != preparedRate)
    {
        unitPort->reconfigure (sampleRate, maximumExpectedSamplesPerBlock);
    }
    else
    {
        unitPort->stop();
    }

    preparedRate = sampleRate;

    const int latency = unitPort->latencySamples();
    setLatencySamples (latency);
    reported = latency;
    wanted.exchange (latency);

    const auto* keyBus = getBus (true, 1);
    keyReached = keyBus != nullptr && keyBus->isEnabled();

    meterTaps.markStale();
    sizeDryRing (latency);
    settlePending = true;

    fadeLength = std::max (1, static_cast<int> (std::round (bypassFadeSeconds * sampleRate)));
    keySilentLimit = std::max (1, static_cast<int> (sampleRate));
    keySilentFrames = 0;
    keySilent = false;
    fadeSnapPending = true;
}

void Processor::reset()
{
    if (preparedRate > 0.0)
        unitPort->stop();
    clearDry();
    settlePending = true;
    fadeSnapPending = true;
}

void Processor::sizeDryRing (int latency)
{
    const int needed = std::max (latency, 4096);
    int length = 1;
    while (length <= needed)
        length <<= 1;

    if (length != dryLength)
    {
        dryRing.assign (2 * static_cast<size_t> (length), 0.0f);
        saneKey.assign (2 * static_cast<size_t> (length), 0.0f);
        dryLength = length;
    }
    clearDry();
}

void Processor::clearDry() noexcept
{
    std::fill (dryRing.begin(), dryRing.end(), 0.0f);
    dryWrite = 0;
}

void Processor::keepDry (const float* left, const float* right, int numSamples) noexcept
{
    const float* channels[] = { left, right };
    for (size_t ch = 0; ch < 2; ++ch)
    {
        if (channels[ch] == nullptr)
            continue;
        // At most two copies: up to the ring's end, then from its start.
        float* ring = dryRing.data() + ch * static_cast<size_t> (dryLength);
        const int untilEnd = std::min (numSamples, dryLength - dryWrite);
        std::copy_n (channels[ch], untilEnd, ring + dryWrite);
        std::copy_n (channels[ch] + untilEnd, numSamples - untilEnd, ring);
    }
    dryWrite = (dryWrite + numSamples) & (dryLength - 1);
}

// Mixes the input delayed by the reported latency into the processed samples
// just kept, moving the dry share a step a sample toward where the bypass
// stands: an equal-gain crossfade between two aligned signals.
void Processor::blendDry (float* left, float* right, int numSamples) noexcept
{
    const int target = bypass->getValue() >= 0.5f ? fadeLength : 0;
    if (fadeSnapPending)
    {
        fadePosition = target;
        fadeSnapPending = false;
    }
    if (fadePosition == 0 && target == 0)
        return;

    const int mask = dryLength - 1;
    const int delay = juce::jlimit (0, dryLength - 1, reported.load (std::memory_order_relaxed));
    const int start = dryWrite - numSamples;
    const int step = target > fadePosition ? 1 : -1;
    float* channels[] = { left, right };
    int position = fadePosition;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        if (channels[ch] == nullptr)
            continue;
        const float* ring = dryRing.data() + ch * static_cast<size_t> (dryLength);
        float* out = channels[ch];
        position = fadePosition;
        for (int i = 0; i < numSamples; ++i)
        {
            position = position == target ? position : position + step;
            const float dry = ring[(start + i - delay) & mask];
            const float mix = static_cast<float> (position) / static_cast<float> (fadeLength);
            out[i] = position == fadeLength ? dry : out[i] + mix * (dry - out[i]);
        }
    }
    fadePosition = position;
}

//==============================================================================
void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    followPortBypass (false);
    render (buffer, midi);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    followPortBypass (true);
    render (buffer, midi);
}

// Without a host bypass parameter the host's bypass arrives as the choice of
// processBlock or processBlockBypassed. The parameter follows it quietly (a
// plain store, no listener called on the audio thread), so that the fade,
// the meters and the window see the host's bypass as they would the parameter.
void Processor::followPortBypass (bool bypassed) noexcept
{
    if (hostBypass == nullptr && (bypass->getValue() >= 0.5f) != bypassed)
        bypass->setValue (bypassed ? 1.0f : 0.0f);
}

void Processor::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    learn.processMidi (midi);

    const auto key = sideChainKey (buffer);
    const int ownChannels = key.beyondBuses ? key.first : buffer.getNumChannels();
    if (sideChainSwitch != nullptr)
        keyReached.store (key.left != nullptr, std::memory_order_relaxed);
    for (int ch = getTotalNumInputChannels(); ch < ownChannels; ++ch)
        if (! buffer.hasBeenCleared())
            buffer.clear (ch, 0, buffer.getNumSamples());

    const int n = buffer.getNumSamples();
    const int c = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    makeInputSane (buffer, c);
    // A block before the first preparation has no scratch or dry ring yet: pass it untouched.
    if (n <= 0 || c <= 0 || preparedRate <= 0.0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = c >= 2 ? buffer.getWritePointer (1) : nullptr;
    watchKey (key, buffer, c);
    const bool keyIsSane = isKeySane (key, n);

    // One reading of the stream switch for the whole block keeps the input
    // and output streams the same length.
    const bool streams = meterTaps.areStreamsEnabled();

    MeterFrame frame;
    frame.bypassed = bypass->getValue() >= 0.5f;

    const auto input = measureLevel (left, right, n);
    frame.inPeak = input.peak;
    frame.inMeanSquare = input.meanSquare;
    meterTaps.tapInput (left, right, n, streams);

    // The unit keeps running while bypassed, so a fade in either direction
    // meets a signal that is current, not a burst of stale state.
    applyParameters();
    const int chunk = dryLength - std::min (reported.load (std::memory_order_relaxed), dryLength - 1);
    for (int offset = 0; offset < n; offset += chunk)
    {
        const int length = std::min (chunk, n - offset);
        float* chunkRight = right != nullptr ? right + offset : nullptr;
        keepDry (left + offset, chunkRight, length);
        const auto chunkKey = keyIsSane ? key.from (offset) : saneCopy (key.from (offset), length);
        runPort (left + offset, chunkRight, chunkKey, length);
        blendDry (left + offset, chunkRight, length);
    }
    keepOutputFinite (buffer, c);

    frame.grDb = unitPort->gainReductionDb();
    frame.thresholdDb = unitPort->thresholdDb();
    meterTaps.tapOutput (left, right, n, frame, streams);

    // The Standalone's extra channels go back silent: on a device with more
    // outputs they are its outputs 3 and 4, which must not play the key.
    for (int ch = ownChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);
}

// The main input is ours to change: the output is written over it. Checking
// a whole block first keeps the repair off the path of every sane block.
void Processor::makeInputSane (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = buffer.getWritePointer (ch);
        if (! areSamplesSane (samples, buffer.getNumSamples()))
            makeSamplesSane (samples, buffer.getNumSamples());
    }
}

bool Processor::isKeySane (Key key, int numSamples) const noexcept
{
    return key.left == nullptr
           || (areSamplesSane (key.left, numSamples) && (key.right == key.left || areSamplesSane (key.right, numSamples)));
}

// The key may be the host's own buffer, shared with other plug-ins, so a bad
// one is repaired in a copy of our own; chunks never exceed the ring's length.
Processor::Key Processor::saneCopy (Key key, int numSamples) noexcept
{
    if (key.left == nullptr)
        return key;
    float* left = saneKey.data();
    float* right = left + dryLength;
    copySaneSamples (key.left, left, numSamples);
    copySaneSamples (key.right, right, numSamples);
    return { left, right, key.first, key.beyondBuses };
}

// The last line of defence: should a unit ever produce something that is
// not a number, the host gets silence instead and the unit starts afresh,
// so the next block is sound again.
void Processor::keepOutputFinite (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        if (! areSamplesFinite (buffer.getReadPointer (ch), buffer.getNumSamples()))
        {
            for (int each = 0; each < numChannels; ++each)
                buffer.clear (each, 0, buffer.getNumSamples());
            unitPort->stop();
            return;
        }
}

// The side-chain bus's channels when the host enabled it. The Standalone's
// player knows no side-chain bus: it hands over the device's inputs after the
// main ones in extra channels beyond the processor's own, and those are the key.
Processor::Key Processor::sideChainKey (const juce::AudioBuffer<float>& buffer) const noexcept
{
    if (sideChainSwitch == nullptr || ! keyConnected.load (std::memory_order_relaxed))
        return {};

    Key key;
    int count = 0;
    const auto* bus = getBus (true, 1);
    if (bus != nullptr && bus->isEnabled())
    {
        key.first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
        count = bus->getNumberOfChannels();
    }
    else if (wrapperType == wrapperType_Standalone)
    {
        key.first = std::max (getTotalNumInputChannels(), getTotalNumOutputChannels());
        count = buffer.getNumChannels() - key.first;
        key.beyondBuses = count > 0;
    }

    // A host may pass fewer channels than the bus holds: only those in the buffer are read.
    count = std::min (count, buffer.getNumChannels() - key.first);
    if (count <= 0)
        return key;
    key.left = buffer.getReadPointer (key.first);
    key.right = count >= 2 ? buffer.getReadPointer (key.first + 1) : key.left;
    return key;
}

Processor::Key Processor::Key::from (int offset) const noexcept
{
    if (left == nullptr)
        return *this;
    return { left + offset, right + offset, first, beyondBuses };
}

// Normalising a value costs a trip through its range; the parameter's plain
// value, read first, tells whether it moved since the last block.
void Processor::readParameterValues() noexcept
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const float plain = rawValues[i]->load (std::memory_order_relaxed);
        if (plain != valuesReadFrom[i])
        {
            // A host may send anything: a value that is not a number changes
            // nothing, one out of range is held at the range's end.
            valuesReadFrom[i] = plain;
            const float normalised = params[i]->getValue();
            if (std::isfinite (normalised))
                values[i] = std::clamp (normalised, 0.0f, 1.0f);
        }
    }
}

void Processor::applyParameters() noexcept
{
    readParameterValues();
    unitPort->apply (values.data());

    // Hosts restore state after preparing, so the port learns the user's
    // settings only now. Settling it here makes the very first sample use
    // them, instead of ramping in from the defaults it was prepared with.
    if (settlePending)
    {
        unitPort->stop();
        settlePending = false;
    }

    wanted.store (unitPort->latencySamples(), std::memory_order_relaxed);
}

void Processor::runPort (float* left, float* right, Key key, int numSamples) noexcept
{
    if (right != nullptr)
        unitPort->processKeyed (left, right, key.left, key.right, numSamples);
    else if (spec.portTakesMono)
        unitPort->processKeyed (left, nullptr, key.left, key.right, numSamples);
    else
        processMono (left, key, numSamples);
}

void Processor::processMono (float* left, Key key, int numSamples) noexcept
{
    const int chunk = static_cast<int> (scratch.size());
    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const int length = std::min (chunk, numSamples - offset);
        if (spec.monoFeedsSilence)
            std::fill (scratch.begin(), scratch.begin() + length, 0.0f);
        else
            std::copy (left + offset, left + offset + length, scratch.begin());
        const auto chunkKey = key.from (offset);
        unitPort->processKeyed (left + offset, scratch.data(), chunkKey.left, chunkKey.right, length);
    }
}

void Processor::Housekeeping::timerCallback()
{
    const int latency = owner.wanted.load (std::memory_order_relaxed);
    if (latency != owner.getLatencySamples())
        owner.reportLatency (latency);
    owner.learn.wake();
}

void Processor::reportLatency (int samples)
{
    setLatencySamples (samples);
    reported = samples;
}

//==============================================================================
Processor* Processor::lastMadeOnThisThread() noexcept
{
    return madeLast;
}

// A key reached the last block from an input the host connected.
bool Processor::isKeyConnected() const noexcept
{
    return keyReached.load (std::memory_order_relaxed) && keyConnected.load (std::memory_order_relaxed);
}

bool Processor::isSideChainUnheard() const
{
    return sideChainSwitch != nullptr && sideChainSwitch->getValue() >= 0.5f
           && (! isKeyConnected() || keySilent.load (std::memory_order_relaxed));
}

// Listening comes first: what plays is not the processed signal at all.
juce::String Processor::sideChainNotice() const
{
    if (listenSwitch != nullptr && listenSwitch->getValue() >= 0.5f)
        return "Listening to the side chain";
    if (! isSideChainUnheard())
        return {};
    if (! isKeyConnected())
        return sideChainSwitch->getName (64) + " is on but no side-chain input is connected, so nothing is compressed.";
    return sideChainSwitch->getName (64) + " is on but the side-chain input is silent, so nothing is compressed.";
}

// A host may connect a key that carries nothing (every LV2 host and the
// Standalone always have the key's ports): with the switch on, a key that
// stays digitally silent for about a second while the main input plays is
// worth a word. While both are silent nothing is lost and nothing changes.
void Processor::watchKey (Key key, const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const int n = buffer.getNumSamples();
    const bool listening = sideChainSwitch != nullptr && sideChainSwitch->getValue() >= 0.5f && key.left != nullptr;
    if (! listening || ! isDigitalSilence (key.left, n) || ! isDigitalSilence (key.right, n))
    {
        keySilentFrames = 0;
        keySilent.store (false, std::memory_order_relaxed);
        return;
    }
    bool mainSilent = true;
    for (int ch = 0; ch < numChannels && mainSilent; ++ch)
        mainSilent = isDigitalSilence (buffer.getReadPointer (ch), n);
    if (! mainSilent)
        keySilentFrames = std::min (keySilentFrames + n, keySilentLimit);
    keySilent.store (keySilentFrames >= keySilentLimit, std::memory_order_relaxed);
}

const ParamSpec* Processor::paramSpec (const juce::String& id) const
{
    for (const auto& p : spec.params)
        if (p.id == id)
            return &p;
    return nullptr;
}

int Processor::bypassIndex() const
{
    return bypass != nullptr ? bypass->getParameterIndex() : -1;
}

juce::var Processor::getViewProperty (const juce::Identifier& name, const juce::var& defaultValue) const
{
    return view.get (name, defaultValue);
}

void Processor::setViewProperty (const juce::Identifier& name, const juce::var& value)
{
    if (view.set (name, value))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

} // namespace quillmoor::hw
