#pragma once

// A progress bar on the error stream, drawn only when that is a terminal, so
// that logs and pipes stay clean.

#include <juce_core/juce_core.h>

namespace quillmoor::host
{

/** Shows how much of a long job is done, on one terminal line. */
class ProgressBar
{
public:
    /** Draws only when wanted and the error stream is a terminal. */
    explicit ProgressBar (bool wanted);

    /** Clears the line it drew. */
    ~ProgressBar();

    /** Redraws for a fraction from 0 to 1, when the shown percentage changes. */
    void update (double fraction);

private:
    bool visible = false;
    int shownPercent = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};

} // namespace quillmoor::host
