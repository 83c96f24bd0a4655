#include "StandaloneApp.h"

namespace e2e
{

namespace
{
// The Standalone window's frame around the editor: its title bar and the
// notice that audio input is muted above, a thin border elsewhere.
constexpr int frameTop = 60;
constexpr int frameSide = 4;

juce::File settingsFile (const juce::File& home)
{
    return home.getChildFile (".config").getChildFile ("QM-K7 Corvane Comp.settings");
}

// The plug-in state inside the saved settings: JUCE's binary wrapper (a magic number and a length) around XML.
std::unique_ptr<juce::XmlElement> savedState (const juce::File& home)
{
    const auto settings = juce::XmlDocument::parse (settingsFile (home));
    if (settings == nullptr)
        return nullptr;
    juce::MemoryBlock block;
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            block.fromBase64Encoding (value->getStringAttribute ("val"));
    if (block.getSize() < 8 || block.getBitRange (0, 32) != 0x21324356)
        return nullptr;
    const auto length = static_cast<size_t> (block.getBitRange (32, 32));
    if (length + 8 > block.getSize())
        return nullptr;
    return juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                             static_cast<int> (length)));
}
} // namespace

juce::StringArray StandaloneApp::command() const
{
    return { standalonePath().getFullPathName() };
}

juce::BorderSize<int> StandaloneApp::frame() const
{
    return { frameTop, frameSide, frameSide, frameSide };
}

Values StandaloneApp::savedValues() const
{
    Values values;
    const auto state = savedState (home);
    if (state == nullptr)
        return values;
    // The current parameters; the compare slot's copy sits further down, under COMPARE.
    std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
    {
        for (auto* child : e.getChildIterator())
        {
            if (child->hasTagName ("COMPARE"))
                continue;
            if (child->hasTagName ("PARAM"))
                values.emplace (child->getStringAttribute ("id"), static_cast<float> (child->getDoubleAttribute ("value")));
            else
                collect (*child);
        }
    };
    collect (*state);
    return values;
}

} // namespace e2e
