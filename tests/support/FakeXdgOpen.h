#pragma once

// The desktop's opener replaced for one test: an xdg-open of a few shell
// lines in a folder of its own, put first on the PATH (or alone on it), so
// that nothing a test opens reaches a real browser.

#include "support/ScopedVariable.h"

#include <gtest/gtest.h>

namespace quillmoor::test
{

class FakeXdgOpen
{
public:
    /** An xdg-open that runs the lines ("exit 3": it found no browser); with alone, nothing else is on
        the PATH. Without lines the folder stays empty: there is no xdg-open at all. */
    explicit FakeXdgOpen (const juce::String& lines, bool alone = false)
        : path ("PATH", alone ? folder.getFullPathName()
                              : folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        EXPECT_TRUE (folder.createDirectory().wasOk());
        if (lines.isEmpty())
            return;
        const auto script = folder.getChildFile ("xdg-open");
        EXPECT_TRUE (script.replaceWithText ("#!/bin/sh\n" + lines + "\n", false, false, "\n"));
        EXPECT_TRUE (script.setExecutePermission (true));
    }

    ~FakeXdgOpen() { folder.deleteRecursively(); }

    /** A file in the fake's folder, for what its lines write. */
    juce::File file (const char* name) const { return folder.getChildFile (name); }

private:
    const juce::File folder { juce::File::createTempFile ("desktop") };
    const ScopedVariable path;
};

} // namespace quillmoor::test
