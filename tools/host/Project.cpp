/*
 * Reads and writes the qmhost project XML. readProject checks the file in order: size,
 * readability, root tag, plug-in identity, state and parameters. It returns the first refusal as a
 * sentence that names the file. writeProject builds the document with toXml and saves it through a
 * temporary file. Both sides share the tag identifiers below, and the state chunk travels as
 * base64 text inside STATE.
 */
#include "Project.h"

#include "QuillText.h"

namespace quillmoor::host
{

namespace
{
const juce::Identifier rootTag ("QMHOST_PROJECT");
const juce::Identifier pluginTag ("PLUGIN");
const juce::Identifier stateTag ("STATE");
const juce::Identifier parametersTag ("PARAMETERS");
const juce::Identifier parameterTag ("PARAMETER");

// A state chunk is kilobytes; anything near this is not a project of ours,
// and JUCE's reader would hold all of it in memory.
constexpr juce::int64 maxProjectBytes = 16 * 1024 * 1024;
// Handed to isReadableXml before parseXML runs, so text it turns down is never parsed.
constexpr int maxDepth = 8;

// The message starts with the quoted full path, so each refusal reads as a sentence about the
// file.
ProjectRead refused (const juce::File& file, const juce::String& rest)
{
    return { false, "\"" + file.getFullPathName() + "\" " + rest, {} };
}

// Strict base64: whitespace a person may have wrapped it with is ignored, and
// the text must be exactly what the decoded bytes encode to, so a cut or a
// stray character is caught rather than decoded into a different state.
bool decodeBase64 (const juce::String& text, juce::MemoryBlock& out)
{
    const auto compact = text.removeCharacters (" \t\r\n");
    // False means writing starts at the beginning of out rather than after what it already holds.
    juce::MemoryOutputStream decoded (out, false);
    if (! juce::Base64::convertFromBase64 (decoded, compact))
        return false;
    // Flushing sets out to the size of the bytes actually written, which the round-trip comparison
    // below relies on.
    decoded.flush();
    // Text that decodes but is not exactly the encoding of its own bytes fails here, as does a cut
    // or an added character.
    return juce::Base64::toBase64 (out.getData(), out.getSize()) == compact;
}

std::unique_ptr<juce::XmlElement> toXml (const Project& project)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    auto* plugin = root->createNewChildElement (pluginTag);
    plugin->setAttribute ("format", project.plugin.format);
    plugin->setAttribute ("name", project.plugin.name);
    // Written as 8 hex digits padded with zeros, which readProject parses back with getHexValue32
    // so that sameAs can compare ids.
    plugin->setAttribute ("uid", juce::String::toHexString (project.plugin.uniqueId).paddedLeft ('0', 8));
    plugin->setAttribute ("path", project.pluginPath);

    auto* parameters = root->createNewChildElement (parametersTag);
    for (const auto& p : project.parameters)
    {
        auto* element = parameters->createNewChildElement (parameterTag);
        element->setAttribute ("id", p.id);
        element->setAttribute ("name", p.name);
        // The readable value and the normalised one are both stored; readProject reads both back
        // into a ParameterValue.
        element->setAttribute ("value", p.text);
        element->setAttribute ("normalised", p.normalised);
    }

    // An empty state gives an empty STATE element, which readProject accepts and leaves as an
    // empty block.
    root->createNewChildElement (stateTag)
        ->addTextElement (juce::Base64::toBase64 (project.state.getData(), project.state.getSize()));
    return root;
}
} // namespace

bool PluginIdentity::sameAs (const PluginIdentity& other) const
{
    // The plug-in path is not compared, so a project still opens with the same plug-in installed
    // elsewhere.
    return format == other.format && name == other.name && uniqueId == other.uniqueId;
}

juce::String PluginIdentity::describe() const
{
    return name + " (" + format + ")";
}

ProjectRead readProject (const juce::File& file, const PluginIdentity& expected)
{
    // The folder test comes first because a folder also fails existsAsFile and would otherwise be
    // reported as missing.
    if (file.isDirectory())
        return refused (file, "is a folder, not a qmhost project.");
    if (! file.existsAsFile())
        return refused (file, "does not exist.");
    // The size is checked before anything is loaded into memory.
    if (file.getSize() > maxProjectBytes)
        return refused (file, "is too large to be a qmhost project.");

    const auto text = file.loadFileAsString();
    // A rejection by isReadableXml and a failed parse give the same message.
    const auto xml = isReadableXml (text, maxDepth) ? juce::parseXML (text) : nullptr;
    if (xml == nullptr)
        return refused (file, "is not a qmhost project: it cannot be read as XML.");
    if (! xml->hasTagName (rootTag.toString()))
        return refused (file, "is not a qmhost project.");

    const auto* plugin = xml->getChildByName (pluginTag);
    // The path attribute is optional and reads as an empty string when it is missing.
    if (plugin == nullptr || ! plugin->hasAttribute ("format") || ! plugin->hasAttribute ("name")
        || ! plugin->hasAttribute ("uid"))
        return refused (file, "is incomplete: it does not say which plug-in it was saved with.");

    ProjectRead result;
    auto& project = result.project;
    project.plugin = { plugin->getStringAttribute ("format"), plugin->getStringAttribute ("name"),
                       plugin->getStringAttribute ("uid").getHexValue32() };
    project.pluginPath = plugin->getStringAttribute ("path");
    // Identity is checked before the state is decoded, so a project for another plug-in is refused
    // without touching its chunk.
    if (! project.plugin.sameAs (expected))
        return refused (file, "was saved with " + project.plugin.describe() + ", not with " + expected.describe() + ".");

    // An empty state is what a plug-in without one saves; only a missing element is a fault.
    const auto* state = xml->getChildByName (stateTag);
    if (state == nullptr)
        return refused (file, "is incomplete: it holds no plug-in state.");
    // Whitespace-only text counts as an empty state and leaves project.state empty; otherwise the
    // chunk is decoded straight into project.state.
    if (state->getAllSubText().trim().isNotEmpty() && ! decodeBase64 (state->getAllSubText(), project.state))
        return refused (file, "is damaged: its plug-in state is not valid base64.");

    // PARAMETERS may be missing; a missing attribute reads as an empty string, or as 0 for
    // normalised.
    if (const auto* parameters = xml->getChildByName (parametersTag))
        for (const auto* p : parameters->getChildWithTagNameIterator (parameterTag.toString()))
            project.parameters.push_back ({ p->getStringAttribute ("id"), p->getStringAttribute ("name"),
                                            p->getStringAttribute ("value"),
                                            static_cast<float> (p->getDoubleAttribute ("normalised")) });
    result.ok = true;
    return result;
}

Outcome writeProject (const juce::File& file, const Project& project)
{
    const auto failed = Outcome::failure ("The project could not be saved to \"" + file.getFullPathName() + "\".");
    // The target's folder must exist and the target must not itself be a folder.
    if (! file.getParentDirectory().isDirectory() || file.isDirectory())
        return failed;

    // The temporary file is created beside the target. Every early return below leaves the
    // existing project untouched.
    const juce::TemporaryFile temporary (file);
    {
        // The stream lives in its own scope so the file is closed before it replaces the target.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return failed;
        toXml (project)->writeTo (out);
        out.flush();
        // Write errors show in the status only after the flush.
        if (out.getStatus().failed())
            return failed;
    }
    return temporary.overwriteTargetFileWithTemporary() ? Outcome::success() : failed;
}

} // namespace quillmoor::host
