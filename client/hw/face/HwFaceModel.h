#pragma once

// What a face control may read and write: parameters by id, the editor's view
// properties, and one undo step for a change of several parameters. The
// metering reaches controls on the editor's tick, in the UiFeed, so nothing
// here reads the audio side.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quillmoor::hw
{

class Processor;

/** The narrow model behind the face controls. */
class FaceModel
{
public:
    virtual ~FaceModel() = default;

    /** The parameter with that id, or nullptr. */
    virtual juce::RangedAudioParameter* parameter (const juce::String& id) const = 0;

    /** A view property, or fallback when it is not set. */
    virtual juce::var viewProperty (const juce::Identifier& name, const juce::var& fallback) const = 0;

    /** Sets a view property (saved with the project). */
    virtual void setViewProperty (const juce::Identifier& name, const juce::var& value) = 0;

    /** Runs change, whose parameter changes then undo together as one step. */
    virtual void asOneUndoStep (const std::function<void()>& change) = 0;

    /** True while the unit is not bypassed (a unit without a bypass parameter is never powered). */
    bool isPowered() const;
};

/** The face model of a plug-in processor. */
class ProcessorModel final : public FaceModel
{
public:
    /** Reads and writes the processor, which must outlive the model. */
    explicit ProcessorModel (Processor& p) : processor (p) {}

    // The model's operations on the processor's parameter tree, view properties and undo history.
    juce::RangedAudioParameter* parameter (const juce::String& id) const override;
    juce::var viewProperty (const juce::Identifier& name, const juce::var& fallback) const override;
    void setViewProperty (const juce::Identifier& name, const juce::var& value) override;
    void asOneUndoStep (const std::function<void()>& change) override;

private:
    Processor& processor;
};

} // namespace quillmoor::hw
