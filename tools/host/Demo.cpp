// demo: writes the synthesised drum-and-bass loop that the demo renders and
// the format comparison feed through the plug-in.

#include "AudioFiles.h"
#include "Commands.h"
#include "Levels.h"
#include "Signals.h"

#include <iostream>

namespace quillmoor::host
{

int runDemo (Arguments& args)
{
    // Used when --rate or --seconds is absent: 8 seconds at 48 kHz.
    double rate = 48000.0;
    int seconds = 8;

    if (const auto text = args.take ("rate"))
    {
        const auto parsed = parseRate (*text);
        if (! parsed.ok)
            return fail (parsed.message);
        rate = parsed.value;
    }
    if (const auto text = args.take ("seconds"))
    {
        const auto parsed = parseInt (*text, 1, 600, "The length in seconds");
        if (! parsed.ok)
            return fail (parsed.message);
        seconds = parsed.value;
    }
    // Both options are taken before checkAllTaken, so only unknown options are left to report.
    for (const auto& outcome : { args.expectPositionals (1, "OUT.wav"), args.checkAllTaken() })
        if (! outcome.ok)
            return fail (outcome.message);

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (args.positionals()[0]);
    const auto loop = signals::drumAndBassLoop (rate, seconds);
    const auto written = writeWavFile (target, loop, rate);
    if (! written.ok)
        return fail (written.message);

    // The levels are measured on the loop in memory, not on the written file.
    const auto level = measure (loop);
    std::cout << "wrote " << target.getFileName() << ": " << seconds << " s drum-and-bass loop, stereo, " << rate
              << " Hz, peak " << dBFS (level.peak) << ", RMS " << dBFS (level.rms) << "\n";
    return 0;
}

} // namespace quillmoor::host
