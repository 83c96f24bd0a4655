/*
 * Reads an audio file wholly into a float buffer, and writes one as 32-bit float WAV. A file is
 * rejected if it is missing, unreadable, not one or two channels, empty, too large to hold in
 * memory or at a rate outside 8 to 384 kHz. Every failure comes back as a value with a message
 * naming the file: AudioFileContents for reading and Outcome for writing. writeWavFile runs
 * checkWavTarget first, then writes into a temporary file that replaces the target only after the
 * whole write has succeeded.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillmoor::host
{

namespace
{
// Everything is processed in memory; this keeps that to about a gigabyte.
constexpr juce::int64 maxSamples = juce::int64 (1) << 28;

// A failed result has an empty buffer and a rate of 0, so callers must test ok before touching
// either.
AudioFileContents unreadable (const juce::File& file, const juce::String& why)
{
    return { false, "Cannot read \"" + file.getFullPathName() + "\": " + why, {}, 0.0 };
}
} // namespace

AudioFileContents readAudioFile (const juce::File& file)
{
    // Existence is tested first so that a missing file gets its own message rather than the
    // reader's generic failure below.
    if (! file.existsAsFile())
        return unreadable (file, "there is no such file.");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader is held in a unique_ptr so that it is released on every early return below.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return unreadable (file, "it is not a WAV, AIFF, FLAC or Ogg Vorbis file, or it is damaged.");

    const auto channels = static_cast<int> (reader->numChannels);
    if (channels < 1 || channels > 2)
        return unreadable (file, "it has " + juce::String (channels) + " channels; only mono and stereo are processed.");
    if (reader->lengthInSamples <= 0)
        return unreadable (file, "it holds no audio.");
    // The cap counts samples over all channels: 2^28 is 268,435,456 floats, a gigabyte at 4 bytes
    // each, which a stereo 48 kHz file reaches after about 46.6 minutes; it also keeps the length
    // within an int for setSize below.
    if (reader->lengthInSamples * channels > maxSamples)
        return unreadable (file, "it is too long to process in memory.");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
        return unreadable (file, "its sample rate of " + juce::String (reader->sampleRate) + " Hz is not one a plug-in runs at.");

    AudioFileContents contents;
    contents.sampleRate = reader->sampleRate;
    // The int cast cannot truncate, since the length was capped at 2^28 above.
    contents.audio.setSize (channels, static_cast<int> (reader->lengthInSamples));

    if (! reader->read (&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true))
        return unreadable (file, "its audio could not be read to the end.");

    // ok is set only after the whole file has been read, so a short read still returns a failure.
    contents.ok = true;
    return contents;
}

Outcome checkWavTarget (const juce::File& file)
{
    // The tests run in this order, so a wrong extension is reported before a missing folder; the
    // folder is never created here.
    if (! file.hasFileExtension ("wav"))
        return Outcome::failure ("The output \"" + file.getFileName() + "\" must be a .wav file.");
    if (! file.getParentDirectory().isDirectory())
        return Outcome::failure ("The folder of \"" + file.getFullPathName() + "\" does not exist.");
    if (file.isDirectory())
        return Outcome::failure ("The output \"" + file.getFullPathName() + "\" is a folder.");
    return Outcome::success();
}

Outcome writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The target is checked before anything is created on disk, so a bad path leaves no temporary
    // file behind.
    const auto target = checkWavTarget (file);
    if (! target.ok)
        return target;

    const juce::String couldNot = "Could not write \"" + file.getFullPathName() + "\"";
    // Any return before the overwrite below lets the TemporaryFile delete its file, leaving an
    // existing target as it was.
    juce::TemporaryFile temporary (file);
    {
        // This inner scope destroys the writer, which closes its stream, before the temporary file
        // is moved over the target.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return Outcome::failure (couldNot + ": the folder is not writable.");

        // JUCE's WAV writer stores 32 bits per sample as IEEE float.
        juce::WavAudioFormat wav;
        // The writer gets 32 bits per sample, no metadata and quality 0.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            return Outcome::failure (couldNot + ": the WAV writer refused the format.");
        // Ownership passes to the writer only once it exists; if creation failed, the unique_ptr
        // still deletes the stream on return.
        stream.release();

        // flush is tested as well, so data still buffered but failing to reach disk is also
        // reported as a failure.
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
            return Outcome::failure (couldNot + ": the disk may be full.");
    }

    // The replacement happens only after the scope above has finished the file, which is how an
    // existing file survives a failed write.
    if (! temporary.overwriteTargetFileWithTemporary())
        return Outcome::failure (couldNot + ": the existing file could not be replaced.");
    return Outcome::success();
}

} // namespace quillmoor::host
