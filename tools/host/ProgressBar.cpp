/*
 * Draws a 40-column bar and a percentage on stderr, redrawing only when the whole percentage
 * changes. It blanks the line when destroyed, provided a bar was drawn.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace quillmoor::host
{

namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (bool wanted) : visible (wanted && ::isatty (STDERR_FILENO) != 0) {}

ProgressBar::~ProgressBar()
{
    if (visible && shownPercent >= 0)
        std::fprintf (stderr, "\r%*s\r", barWidth + 10, "");
}

void ProgressBar::update (double fraction)
{
    const int percent = juce::jlimit (0, 100, static_cast<int> (fraction * 100.0));
    if (! visible || percent == shownPercent)
        return;

    shownPercent = percent;
    // At 37 percent, 37 * 40 / 100 gives 14 '#' and 26 '-'.
    const int filled = percent * barWidth / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(),
                  juce::String::repeatedString ("-", barWidth - filled).toRawUTF8(), percent);
    std::fflush (stderr);
}

} // namespace quillmoor::host
