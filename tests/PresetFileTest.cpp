// User preset files: naming, saving safely, and every reason a file is refused.

#include "HwPresetFile.h"
#include "HwProcessor.h"
#include "support/DelayPort.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::hw;

namespace
{
// Gives the delay test unit from the support code the preset extension that every accepted file
// name below ends in; withExtension and check take this product spec, so the refusal of "a.txt"
// and the suffixes kept or replaced in ExtensionsAndSuggestedNames follow from it.
UnitSpec presetUnit()
{
    auto unit = quillmoor::testing::delayUnit (0);
    unit.product.presetExtension = ".tupreset";
    return unit;
}

// Each test gets its own empty folder in the temp directory and a fresh Processor, and TearDown
// deletes the folder, so files one test writes never reach another.
class PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a "presets" name not already in use, so leftovers from an
        // earlier run cannot share a folder with this one.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("presets", "", false);
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Writes the text with no Unicode header bytes and "\n" line endings, so an ASCII text gives a
    // file with exactly as many bytes as characters; the size tests rely on this.
    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    // Builds a minimal well-formed preset for the test unit, so each refusal case below differs
    // from an acceptable file only in the one flaw it names.
    static juce::String preset (const juce::String& params, const juce::String& attributes = {})
    {
        return "<?xml version=\"1.0\"?>\n<TestUnit product=\"TestUnit\" productName=\"TU\" presetFormat=\"1\""
               + attributes + ">\n" + params + "\n</TestUnit>\n";
    }

    juce::String messageFor (const juce::File& file)
    {
        // Runs only the check, not a load, for the product spec and the expected root name
        // "TestUnit", and returns just the message text.
        return PresetFile::check (processor.unitSpec().product, "TestUnit", file, nullptr).message;
    }

    // Snapshots every parameter's normalised value in getParameters order, so one vector
    // comparison covers the whole state before and after a load.
    std::vector<float> values()
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    }

    juce::File folder;
    Processor processor { presetUnit() };
};
} // namespace

TEST_F (PresetFileTest, EveryRefusalNamesTheFileAndItsReason)
{
    // A plain number, so this setting on its own would be accepted; it is the baseline the broken
    // files vary.
    const auto level = juce::String ("<PARAM id=\"level\" value=\"2.0\"/>");
    const auto full = preset (level);
    // The full preset followed by a 1048576-character comment after its closing tag: still
    // well-formed XML, so its size is its only flaw.
    juce::String padded = full.trimEnd() + "\n<!--" + juce::String::repeatedString ("x", 1048576) + "-->";

    // In order: wrong extension, file never written, empty, too large, cut off after the first
    // "/>", not XML, nested 200000 deep, a processing instruction inside an element, another
    // product, no product, a newer presetFormat, a value with a unit, a value too large for a
    // float, and an empty id. Every message starts with the quoted file name.
    const struct { juce::File file; const char* message; } cases[] = {
        { write ("a.txt", full), "\"a.txt\" is not a TU preset. TU presets end in .tupreset." },
        { folder.getChildFile ("missing.tupreset"), "\"missing.tupreset\" could not be found." },
        { write ("empty.tupreset", ""), "\"empty.tupreset\" is empty, so it was not loaded." },
        { write ("big.tupreset", padded), "\"big.tupreset\" is too large to be a preset, so it was not loaded." },
        { write ("cut.tupreset", full.upToFirstOccurrenceOf ("/>", true, false)),
          "\"cut.tupreset\" is damaged or incomplete, so it was not loaded." },
        { write ("junk.tupreset", "not xml at all"), "\"junk.tupreset\" is damaged or incomplete, so it was not loaded." },
        { write ("deep.tupreset", "<TestUnit>" + juce::String::repeatedString ("<a>", 200000) + "</TestUnit>"),
          "\"deep.tupreset\" is damaged or incomplete, so it was not loaded." },
        { write ("loop.tupreset", preset ("<a><?x?>b</a>" + level)),
          "\"loop.tupreset\" is damaged or incomplete, so it was not loaded." },
        { write ("other.tupreset", "<OtherUnit product=\"OtherUnit\" productName=\"QM-X9\" presetFormat=\"1\">" + level + "</OtherUnit>"),
          "\"other.tupreset\" is a preset for QM-X9, so it was not loaded." },
        { write ("anon.tupreset", "<Other presetFormat=\"1\">" + level + "</Other>"),
          "\"anon.tupreset\" is not a TU preset, so it was not loaded." },
        { write ("newer.tupreset", preset (level).replace ("presetFormat=\"1\"", "presetFormat=\"2\"")),
          "\"newer.tupreset\" was saved by a newer version of TU, so it was not loaded." },
        { write ("unit.tupreset", preset ("<PARAM id=\"level\" value=\"2.0 dB\"/>")),
          "\"unit.tupreset\" has a setting that is not a number, so it was not loaded." },
        { write ("inf.tupreset", preset ("<PARAM id=\"level\" value=\"1e999\"/>")),
          "\"inf.tupreset\" has a setting that is not a number, so it was not loaded." },
        { write ("none.tupreset", preset ("<PARAM id=\"\" value=\"1\"/>")),
          "\"none.tupreset\" has no TU settings in it, so it was not loaded." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (messageFor (c.file), c.message) << c.file.getFileName();
}

// Pins the size limit both ways: exactly 1048576 bytes loads, one byte more is refused.
TEST_F (PresetFileTest, OneMebibyteIsTheLargestPreset)
{
    // Padded with a comment inside the root, so the file still ends with its closing tag.
    const auto head = preset ("<PARAM id=\"level\" value=\"1e3\"/>\n<!--").upToLastOccurrenceOf ("<!--", true, false);
    const juce::String tail ("-->\n</TestUnit>\n");
    // Pads so that head, padding and tail add up to exactly 1048576 characters; all are ASCII, so
    // the file is that many bytes, as the ASSERT checks.
    const auto exactly = head + juce::String::repeatedString ("x", 1048576 - head.length() - tail.length()) + tail;
    const auto file = write ("exact.tupreset", exactly);
    ASSERT_EQ (file.getSize(), 1048576);

    // Taken before the load so the EXPECT_NE below proves the load really changed the state.
    const auto before = values();
    const auto result = PresetFile::load (processor, file);
    EXPECT_TRUE (result.ok) << result.message;
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 1.0f) << "1e3 is a number; the range clamps it";
    EXPECT_NE (values(), before);

    // One more "\n" makes 1048577 bytes in the same file, which is then refused on size alone.
    write ("exact.tupreset", exactly + "\n");
    EXPECT_EQ (messageFor (file), "\"exact.tupreset\" is too large to be a preset, so it was not loaded.");
}

TEST_F (PresetFileTest, ExtensionsAndSuggestedNames)
{
    const auto& product = processor.unitSpec().product;
    // The expected names show the rules: a suffix with no space is taken as an extension and
    // replaced, one with a space stays part of the name, and the preset extension in any letter
    // case is kept as it is.
    const struct { const char* given; const char* saved; } cases[] = {
        { "Vocal", "Vocal.tupreset" },
        { "Vocal.take2", "Vocal.tupreset" },
        { "Vocal.my take", "Vocal.my take.tupreset" },
        { "Vocal.TUPRESET", "Vocal.TUPRESET" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFile::withExtension (product, folder.getChildFile (c.given)).getFileName(), c.saved);
    // An empty File stays empty rather than gaining an extension.
    EXPECT_EQ (PresetFile::withExtension (product, juce::File()), juce::File());

    // Only the part after " / " is kept; in "a/b:c", with no spaced separator, the slash and colon
    // are dropped instead; a blank name falls back to "My preset".
    EXPECT_EQ (PresetFile::suggestedFileName ("Drums / Room Smash"), "Room Smash");
    EXPECT_EQ (PresetFile::suggestedFileName ("  "), "My preset");
    EXPECT_EQ (PresetFile::suggestedFileName ("a/b:c"), "abc");
    EXPECT_EQ (PresetFile::defaultFolder (product),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillmoor/TU/Presets"));
}

TEST_F (PresetFileTest, SaveThenLoadRestoresEveryParameterAndNamesThePreset)
{
    processor.getParameters()[0]->setValueNotifyingHost (0.8f);
    processor.getParameters()[1]->setValueNotifyingHost (0.0f);
    processor.getParameters()[2]->setValueNotifyingHost (0.0f);
    const auto saved = values();

    // The sub folder does not exist yet and the name has no extension: save must create the folder
    // and add ".tupreset", returning the file it actually wrote.
    const auto result = PresetFile::save (processor, folder.getChildFile ("sub/Vocal"));
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.file.getFileName(), "Vocal.tupreset");
    EXPECT_EQ (processor.userPresetName(), "Vocal");
    const auto xml = juce::parseXML (result.file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("productName"), "TU");
    // MIDI mappings are left out of a saved preset file.
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);

    processor.resetToDefaults();
    // Guards against a vacuous round trip: the reset has to change at least one of the values set
    // above.
    ASSERT_NE (values(), saved);
    const auto loaded = PresetFile::load (processor, result.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;
    EXPECT_EQ (values(), saved);
    EXPECT_EQ (processor.presetDisplayName(), "Vocal");
}

TEST_F (PresetFileTest, FailuresChangeNothing)
{
    processor.getParameters()[0]->setValueNotifyingHost (0.3f);
    const auto before = values();

    // Well-formed, but its only id matches no parameter, so it is refused with the same message as
    // an empty id.
    const auto unknownIds = write ("unknown.tupreset", preset ("<PARAM id=\"ghost\" value=\"1\"/>"));
    EXPECT_EQ (PresetFile::load (processor, unknownIds).message,
               "\"unknown.tupreset\" has no TU settings in it, so it was not loaded.");
    EXPECT_FALSE (PresetFile::load (processor, write ("bad.tupreset", "<TestUnit")).ok);
    EXPECT_EQ (values(), before);

    // A folder already stands where the preset would go: the save fails and
    // leaves what is there alone.
    auto blocked = folder.getChildFile ("Blocked.tupreset");
    // A directory sits at the exact target path, and its name already ends in the extension, so
    // withExtension leaves it unchanged; the save must fail without removing the file inside.
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    blocked.getChildFile ("keep.txt").replaceWithText ("kept");
    const auto result = PresetFile::save (processor, blocked);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.message, "The preset could not be written to " + blocked.getFullPathName()
                                   + ". Check that the folder is not read-only.");
    EXPECT_EQ (blocked.getChildFile ("keep.txt").loadFileAsString(), "kept");

    // The parent is a plain file, so the folder cannot be created; this failure has its own
    // message, distinct from a failed write.
    const auto noFolder = write ("plain-file", "x").getChildFile ("Vocal");
    EXPECT_EQ (PresetFile::save (processor, noFolder).message,
               "The folder " + noFolder.getParentDirectory().getFullPathName() + " could not be created.");
    EXPECT_EQ (PresetFile::save (processor, juce::File()).message, "No file was chosen.");
}
