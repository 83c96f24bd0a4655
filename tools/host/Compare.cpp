// compare: a null test of two files, for telling whether two renders (of two
// formats, two builds or two settings) came out sample for sample the same.

#include "AudioFiles.h"
#include "Commands.h"
#include "Levels.h"

#include <iostream>

namespace quillmoor::host
{

namespace
{
// How two buffers of the same shape differ: how many samples, the largest absolute difference, and
// the earliest differing frame.
struct Difference
{
    juce::int64 samples = 0;
    float largest = 0.0f;
    // Both stay -1 until a difference is found.
    int firstFrame = -1;
    int firstChannel = -1;
};

Difference differenceOf (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Difference difference;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            // The comparison is exact, so any change in a sample counts.
            if (a.getSample (ch, i) == b.getSample (ch, i))
                continue;
            const float delta = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            ++difference.samples;
            difference.largest = std::max (difference.largest, delta);
            // Channels are scanned one after another, so a later channel can hold an earlier
            // frame; the smaller frame wins, and on a tie the lower channel stays. A difference at
            // frame 900 of channel 0, then one at frame 12 of channel 1, reports frame 12 of
            // channel 1.
            if (difference.firstFrame < 0 || i < difference.firstFrame)
            {
                difference.firstFrame = i;
                difference.firstChannel = ch;
            }
        }
    }
    return difference;
}
} // namespace

int runCompare (Arguments& args)
{
    // Both outcomes are built before either is tested; the first failure in this order is
    // reported.
    for (const auto& outcome : { args.expectPositionals (2, "A.wav B.wav"), args.checkAllTaken() })
        if (! outcome.ok)
            return fail (outcome.message);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto a = readAudioFile (cwd.getChildFile (args.positionals()[0]));
    const auto b = readAudioFile (cwd.getChildFile (args.positionals()[1]));
    for (const auto* file : { &a, &b })
        if (! file->ok)
            return fail (file->message);

    // differenceOf indexes b with a's shape, so files that differ in shape are turned away first.
    if (a.sampleRate != b.sampleRate || a.audio.getNumChannels() != b.audio.getNumChannels()
        || a.audio.getNumSamples() != b.audio.getNumSamples())
    {
        std::cout << "different: the files differ in rate, channels or length\n";
        return 1;
    }

    const auto difference = differenceOf (a.audio, b.audio);
    if (difference.samples == 0)
    {
        std::cout << "identical: " << a.audio.getNumSamples() << " frames of " << a.audio.getNumChannels()
                  << " channels match sample for sample\n";
        // The status is 0 only for identical files and 1 otherwise, so a script can use the
        // command as a test.
        return 0;
    }

    std::cout << "different: " << difference.samples << " samples differ, the first at frame " << difference.firstFrame
              << " of channel " << difference.firstChannel + 1 << "; the largest difference is "
              << dBFS (difference.largest) << "\n";
    return 1;
}

} // namespace quillmoor::host
