#pragma once

// The child processes of this test process that ended and were never
// reaped: zombies that a host would keep until it quits.

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace quillmoor::test
{

/** The ids of this process's children that are zombies, read from /proc, separated by spaces. */
inline juce::String zombieChildren()
{
    juce::StringArray zombies;
    const auto self = juce::String (static_cast<int> (::getpid()));
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after its last ')'.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        fields.removeEmptyStrings();
        if (fields.size() >= 2 && fields[0] == "Z" && fields[1] == self)
            zombies.add (entry.getFileName());
    }
    return zombies.joinIntoString (" ");
}

} // namespace quillmoor::test
