#pragma once

// An environment variable set for a test's lifetime and restored after it.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillmoor::test
{
/** Sets an environment variable for the object's lifetime. */
class ScopedVariable
{
public:
    ScopedVariable (const char* nameToSet, const juce::File& value) : ScopedVariable (nameToSet, value.getFullPathName()) {}

    ScopedVariable (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* previous = std::getenv (name))
            old = previous;

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (old.has_value())
            ::setenv (name, old->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> old;
};

} // namespace quillmoor::test
