#include "HwStateChunk.h"

#include "QuillText.h"

namespace quillmoor::hw
{

namespace
{
// A damaged chunk can hold a child twice. Only the first counts, and no other
// may stay in the tree, where the next save would keep it and the next load
// could find it first. Returns the first, taken out of the tree.
juce::ValueTree takeFirstChild (juce::ValueTree& state, const juce::Identifier& type)
{
    const auto first = state.getChildWithName (type);
    for (auto child = first; child.isValid(); child = state.getChildWithName (type))
        state.removeChild (child, nullptr);
    return first;
}

// The same for a child that stays in the tree: every copy after the first goes.
void keepFirstChildOnly (juce::ValueTree& state, const juce::Identifier& type)
{
    const auto first = state.getChildWithName (type);
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (type) && state.getChild (i) != first)
            state.removeChild (i, nullptr);
}

// Deeper than any state the processor writes, far shallower than the stack allows.
constexpr int maxStateDepth = 32;

// The XML text of a chunk where getXmlFromBinary reads it: after the magic
// number and the text's length.
juce::String chunkText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    return length > 0 ? juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length))
                      : juce::String();
}
} // namespace

bool StateChunk::read (const void* data, int sizeInBytes, const juce::Identifier& product, StateChunk& chunk)
{
    // A chunk from a damaged project can hold text that JUCE's XML reader cannot take safely.
    const auto xml = isReadableXml (chunkText (data, sizeInBytes), maxStateDepth)
                         ? juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes)
                         : nullptr;
    if (xml == nullptr || ! xml->hasTagName (product.toString()))
        return false;

    auto state = juce::ValueTree::fromXml (*xml);
    chunk.program = state.getProperty ("program", 0);
    chunk.userPreset = state.getProperty ("userPreset", juce::String()).toString();
    state.removeProperty ("program", nullptr);
    state.removeProperty ("userPreset", nullptr);
    chunk.compare = takeFirstChild (state, "COMPARE");
    chunk.view = takeFirstChild (state, "HW_VIEW");
    keepFirstChildOnly (state, "MIDI_MAPPINGS");
    chunk.parameters = state;
    return true;
}

void StateChunk::write (juce::MemoryBlock& destination) const
{
    auto state = parameters.createCopy();
    state.setProperty ("program", program, nullptr);
    if (userPreset.isNotEmpty())
        state.setProperty ("userPreset", userPreset, nullptr);
    state.appendChild (compare, nullptr);
    state.appendChild (view, nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

} // namespace quillmoor::hw
