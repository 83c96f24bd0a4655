#pragma once

// The project file of qmhost's session: which plug-in it was saved with, the
// plug-in's state chunk, and every parameter's value as a host shows it, in a
// small XML document a person can read without decoding the chunk.

#include "HostResult.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quillmoor::host
{

/** What tells one plug-in from another across sessions: its format, name and the format's unique id. */
struct PluginIdentity
{
    juce::String format;   ///< "VST3" or "LV2"
    juce::String name;
    int uniqueId = 0;

    /** True when both name the same plug-in in the same format. */
    bool sameAs (const PluginIdentity& other) const;

    /** The name and the format, as a sentence names the plug-in: "Name (VST3)". */
    juce::String describe() const;
};

/** One parameter as the host showed it when the project was saved. */
struct ParameterValue
{
    juce::String id;        ///< the format's identifier
    juce::String name;
    juce::String text;      ///< the value as the plug-in shows it
    float normalised = 0.0f;
};

/** Everything a project holds. */
struct Project
{
    PluginIdentity plugin;
    juce::String pluginPath;
    juce::MemoryBlock state;
    std::vector<ParameterValue> parameters;
};

/** A project read from its file, or the sentence that says why it cannot be used. */
struct ProjectRead
{
    bool ok = false;
    juce::String message;
    Project project;
};

/** Reads a project file for the given plug-in. Fails, naming the file, when it is not a project
    (not XML, another root), lacks the plug-in or its state, holds a state that is not base64, or
    was saved with another plug-in. */
ProjectRead readProject (const juce::File& file, const PluginIdentity& expected);

/** Writes the project through a temporary file that replaces the old one only once it is complete,
    so a failed save leaves the previous project as it was. */
Outcome writeProject (const juce::File& file, const Project& project);

} // namespace quillmoor::host
