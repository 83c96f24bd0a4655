// The session's project file: what is saved comes back byte for byte, a save
// replaces the old project without leaving anything beside it, and a file
// that is not a project of this plug-in is refused in one sentence naming it.

#include "Project.h"

#include <gtest/gtest.h>

namespace quillmoor::host::testing
{

namespace
{
// The identity the reader must match: format, name and uid, which the project text writes in hex
// ("1234abcd" in goodPlugin).
const PluginIdentity corvane { "VST3", "QM-K7 Corvane Comp", 0x1234abcd };

// A folder of its own for each test.
class ProjectFile : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name in the temporary folder; createDirectory turns it
    // into a folder, so each test starts from an empty directory that TearDown deletes with
    // everything left in it.
    void SetUp() override
    {
        folder = juce::File::createTempFile ("qmhost-project");
        folder.createDirectory();
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

// The state holds every byte value, and the second parameter's name holds &, <, > and quotes, so
// the round trip only passes if the writer escapes them and the reader restores them.
Project sampleProject()
{
    Project project;
    project.plugin = corvane;
    project.pluginPath = "/plug-ins/QM-K7 Corvane Comp.vst3";
    // Every byte value, and a length that needs base64 padding.
    for (int i = 0; i < 256 * 3 + 1; ++i)
        project.state.append (&i, 1);
    project.parameters = { { "602006635", "Threshold", "-13.0 dB", 0.72727f },
                           { "3321850", "Link & <Stereo> \"x\"", "Off", 0.0f } };
    return project;
}

// A project whose PLUGIN and STATE elements are given as they would be written.
juce::String projectText (const juce::String& plugin, const juce::String& state)
{
    // The PLUGIN and STATE texts go in as given, so a case can leave one out with an empty string
    // or put in a broken one.
    return "<?xml version=\"1.0\"?>\n<QMHOST_PROJECT>" + plugin + state + "</QMHOST_PROJECT>\n";
}

// Both match corvane and hold valid base64, so each refused case below breaks exactly one thing
// while the rest stays readable.
const juce::String goodPlugin = R"(<PLUGIN format="VST3" name="QM-K7 Corvane Comp" uid="1234abcd" path="/x.vst3"/>)";
const juce::String goodState = "<STATE>QUJD</STATE>";
} // namespace

TEST_F (ProjectFile, WhatIsSavedComesBackAndReplacesTheOldProject)
{
    // The file exists before the save, so the test checks that a save replaces an old project
    // rather than only creating a new one.
    const auto file = folder.getChildFile ("song.xml");
    file.replaceWithText ("the previous project");
    auto project = sampleProject();
    ASSERT_TRUE (writeProject (file, project).ok);

    const auto read = readProject (file, corvane);
    ASSERT_TRUE (read.ok) << read.message;
    // The state is compared byte for byte; its 769 bytes are 256 groups of three plus one left
    // over, so the encoded text must end in padding and still decode to the same length.
    EXPECT_EQ (read.project.state, project.state);
    EXPECT_EQ (read.project.pluginPath, project.pluginPath);
    ASSERT_EQ (read.project.parameters.size(), project.parameters.size());
    for (size_t i = 0; i < project.parameters.size(); ++i)
    {
        const auto& want = project.parameters[i];
        const auto& got = read.project.parameters[i];
        EXPECT_EQ (got.id, want.id);
        EXPECT_EQ (got.name, want.name);
        EXPECT_EQ (got.text, want.text);
        EXPECT_FLOAT_EQ (got.normalised, want.normalised);
    }
    // Exactly one entry may remain, song.xml itself, so any temporary file the save uses must be
    // gone once writeProject returns.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
}

TEST_F (ProjectFile, APlugInWithoutStateSavesAProjectThatOpensAgain)
{
    const auto file = folder.getChildFile ("song.xml");
    auto project = sampleProject();
    // An empty state must round-trip and read back as empty, unlike the refused "no state" case
    // below, where the STATE element is missing altogether.
    project.state.reset();
    ASSERT_TRUE (writeProject (file, project).ok);
    const auto read = readProject (file, corvane);
    ASSERT_TRUE (read.ok) << read.message;
    EXPECT_TRUE (read.project.state.isEmpty());
}

TEST_F (ProjectFile, ASaveThatCannotBeWrittenSaysSo)
{
    // The folder "gone" is never created, so the write cannot succeed, and the message must name
    // the full path it tried.
    const auto gone = folder.getChildFile ("gone").getChildFile ("song.xml");
    const auto outcome = writeProject (gone, sampleProject());
    EXPECT_FALSE (outcome.ok);
    EXPECT_TRUE (outcome.message.contains (gone.getFullPathName())) << outcome.message;
}

TEST_F (ProjectFile, WhatIsNotAProjectOfThisPlugInIsRefusedInOneSentence)
{
    // Each case gives a label for failures, the file's text and a phrase the message must hold;
    // "cut short" has six base64 characters, not a multiple of four, and "padding inside" has "="
    // before more data, so both must be refused rather than partly decoded.
    const struct
    {
        const char* what;
        juce::String text;
        const char* says;
    } cases[] = {
        { "not XML", "this is not XML <", "cannot be read as XML" },
        { "empty", "", "cannot be read as XML" },
        { "nested too deep", projectText (goodPlugin + juce::String::repeatedString ("<a>", 200)
                                                  + juce::String::repeatedString ("</a>", 200), goodState),
          "cannot be read as XML" },
        { "another root", "<PRESET><STATE>QUJD</STATE></PRESET>", "is not a qmhost project." },
        { "no plug-in", projectText ({}, goodState), "does not say which plug-in" },
        { "no uid", projectText (R"(<PLUGIN format="VST3" name="QM-K7 Corvane Comp"/>)", goodState),
          "does not say which plug-in" },
        { "no state", projectText (goodPlugin, {}), "holds no plug-in state" },
        { "stray character", projectText (goodPlugin, "<STATE>QU$D</STATE>"), "not valid base64" },
        { "cut short", projectText (goodPlugin, "<STATE>QUJDRA</STATE>"), "not valid base64" },
        { "padding inside", projectText (goodPlugin, "<STATE>QQ==QUJD</STATE>"), "not valid base64" },
        { "another format",
          projectText (R"(<PLUGIN format="LV2" name="QM-K7 Corvane Comp" uid="1234abcd"/>)", goodState),
          "was saved with QM-K7 Corvane Comp (LV2), not with QM-K7 Corvane Comp (VST3)." },
        { "another plug-in", projectText (R"(<PLUGIN format="VST3" name="Other" uid="1234abce"/>)", goodState),
          "was saved with Other (VST3)" },
    };
    // Every case rewrites the same song.xml, so the quoted path the message must start with is the
    // same for all of them.
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("song.xml");
        file.replaceWithText (c.text);
        const auto read = readProject (file, corvane);
        EXPECT_FALSE (read.ok) << c.what;
        EXPECT_TRUE (read.message.startsWith ("\"" + file.getFullPathName() + "\" ")) << c.what << ": " << read.message;
        EXPECT_TRUE (read.message.contains (c.says)) << c.what << ": " << read.message;
        // One sentence means no ". " anywhere: a message may end in a full stop, as "another
        // format" does after "(VST3).", but nothing may follow it.
        EXPECT_EQ (read.message.indexOf (". "), -1) << c.what << ": one sentence: " << read.message;
    }
}

TEST_F (ProjectFile, WrappedBase64IsStillRead)
{
    const auto file = folder.getChildFile ("song.xml");
    // The base64 is split over indented lines; the whitespace inside STATE must be skipped, so
    // "QUJD" and "RA==" join into the four bytes the test expects.
    file.replaceWithText (projectText (goodPlugin, "<STATE>\n  QUJD\n  RA==\n</STATE>"));
    const auto read = readProject (file, corvane);
    ASSERT_TRUE (read.ok) << read.message;
    EXPECT_EQ (read.project.state.toString(), "ABCD");
}

} // namespace quillmoor::host::testing
