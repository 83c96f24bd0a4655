// Checks of the plug-in's state: what one instance saves, another restores to
// the same sound, and a host may ask for the state from any thread while the
// audio runs (DAWs save projects in the background).

#include "HostedAudio.h"
#include "Parameters.h"
#include "Signals.h"
#include "Validation.h"

#include <atomic>
#include <thread>

namespace quillmoor::host
{

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// Both instances go through the same steps, so that only the state can make
// their output differ: prepare, a block of silence (which also delivers
// parameter changes), release, prepare again, then the test signal.
juce::AudioBuffer<float> renderAfterSettling (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (rate, block);
    auto silence = signals::constant (bufferChannels (plugin), block, 0.0f);
    processBlock (plugin, silence, 0, block);
    plugin.releaseResources();

    plugin.prepareToPlay (rate, block);
    auto audio = bufferFor (plugin, signals::noise (2, static_cast<int> (rate), 0.7f, 23));
    processInBlocks (plugin, audio, fixedBlocks (block));
    return audio;
}

// A parameter that snaps to steps keeps the step nearest what the host set,
// while the host remembers what it set: both show the same text. Any other
// difference shows in the text, and a hidden one in the renders compared after.
std::optional<juce::String> firstParameterDifference (juce::AudioProcessor& saved, juce::AudioProcessor& restored)
{
    const auto a = hostParameters (saved);
    const auto b = hostParameters (restored);
    if (a.size() != b.size())
        return juce::String ("the restored instance has another number of parameters");

    for (int i = 0; i < a.size(); ++i)
        if (std::abs (a[i]->getValue() - b[i]->getValue()) > 1.0e-5f
            && a[i]->getCurrentValueAsText() != b[i]->getCurrentValueAsText())
            return a[i]->getName (64) + " came back as " + b[i]->getCurrentValueAsText() + " instead of "
                   + a[i]->getCurrentValueAsText();
    return std::nullopt;
}

int awayFromDefault (juce::AudioProcessor& plugin)
{
    int count = 0;
    for (const auto* parameter : hostParameters (plugin))
        count += std::abs (parameter->getValue() - parameter->getDefaultValue()) > 1.0e-5f ? 1 : 0;
    return count;
}

class StateRestoreCheck : public Check
{
public:
    juce::String name() const override { return "state restored into a second instance renders sample-identically"; }

    CheckResult run (ValidationContext& context) override
    {
        auto saved = context.create (rate, block);
        auto restored = context.create (rate, block);
        if (! saved.ok || ! restored.ok)
            return CheckResult::failed (saved.ok ? restored.message : saved.message);

        randomiseParameters (*saved.instance, context.random);
        const auto savedOutput = renderAfterSettling (*saved.instance);

        juce::MemoryBlock state;
        saved.instance->getStateInformation (state);
        if (state.isEmpty())
            return CheckResult::failed ("the plug-in saved an empty state");

        restored.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        const auto restoredOutput = renderAfterSettling (*restored.instance);

        if (const auto difference = firstParameterDifference (*saved.instance, *restored.instance))
            return CheckResult::failed (*difference);

        for (int ch = 0; ch < savedOutput.getNumChannels(); ++ch)
            for (int i = 0; i < savedOutput.getNumSamples(); ++i)
                if (savedOutput.getSample (ch, i) != restoredOutput.getSample (ch, i))
                    return CheckResult::failed ("the outputs part at frame " + juce::String (i) + " of channel "
                                                + juce::String (ch + 1));
        return CheckResult::passed (juce::String (state.getSize()) + " bytes of state; parameters off their default: "
                                    + juce::String (awayFromDefault (*restored.instance)));
    }
};

class WorkerThreadStateCheck : public Check
{
public:
    juce::String name() const override { return "state read from a worker thread while audio runs"; }

    CheckResult run (ValidationContext& context) override
    {
        auto made = context.prepared (rate, block);
        if (! made.ok)
            return CheckResult::failed (made.message);
        auto& plugin = *made.instance;

        std::atomic<bool> workerDone { false };
        std::atomic<bool> audioFinite { true };
        std::atomic<int> emptyStates { 0 };

        std::thread audio ([&]
        {
            const auto input = bufferFor (plugin, signals::noise (2, block, 0.5f, 29));
            auto buffer = input;
            while (! workerDone.load())
            {
                buffer.makeCopyOf (input, true);
                processBlock (plugin, buffer, 0, block);
                audioFinite = audioFinite.load() && allFinite (buffer);
            }
        });

        std::thread worker ([&]
        {
            for (int i = 0; i < reads; ++i)
            {
                juce::MemoryBlock state;
                plugin.getStateInformation (state);
                emptyStates += state.isEmpty() ? 1 : 0;
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            workerDone = true;
        });

        // The message thread keeps running: a host's state calls may need it.
        while (! workerDone.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        worker.join();
        audio.join();

        if (emptyStates.load() > 0)
            return CheckResult::failed (juce::String (emptyStates.load()) + " of " + juce::String (reads)
                                        + " states came back empty");
        if (! audioFinite.load())
            return CheckResult::failed ("the audio went non-finite meanwhile");
        return CheckResult::passed (juce::String (reads) + " reads");
    }

private:
    static constexpr int reads = 40;
};
} // namespace

void addStateChecks (std::vector<std::unique_ptr<Check>>& checks)
{
    checks.push_back (std::make_unique<StateRestoreCheck>());
    checks.push_back (std::make_unique<WorkerThreadStateCheck>());
}

} // namespace quillmoor::host
