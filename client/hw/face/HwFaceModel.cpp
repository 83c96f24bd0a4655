/*
 * Implements the face model over a plug-in processor: each ProcessorModel method forwards to the
 * processor's parameter tree, view properties or undo history. isPowered reads the bypass
 * parameter through whichever parameter lookup the model provides.
 */
#include "HwFaceModel.h"

#include "HwProcessor.h"

namespace quillmoor::hw
{

bool FaceModel::isPowered() const
{
    auto* bypass = parameter (bypassId);
    // Below half counts as not bypassed, so 0.0 gives powered and 1.0 unpowered.
    return bypass != nullptr && bypass->getValue() < 0.5f;
}

juce::RangedAudioParameter* ProcessorModel::parameter (const juce::String& id) const
{
    return processor.parameterTree().getParameter (id);
}

juce::var ProcessorModel::viewProperty (const juce::Identifier& name, const juce::var& fallback) const
{
    return processor.getViewProperty (name, fallback);
}

void ProcessorModel::setViewProperty (const juce::Identifier& name, const juce::var& value)
{
    processor.setViewProperty (name, value);
}

void ProcessorModel::asOneUndoStep (const std::function<void()>& change)
{
    // One checkpoint before, and the history's own capture held off while the parameters move.
    auto& undo = processor.undoHistory();
    undo.checkpoint();
    const ScopedUndoSuppression quiet (undo);
    change();
}

} // namespace quillmoor::hw
