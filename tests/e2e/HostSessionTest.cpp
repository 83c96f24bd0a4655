// The plug-in in qmhost's session, as a user works on a project in a host,
// for each of its formats: a knob dragged and switches flicked with real X
// input, the window closed, the project holding exactly what moved, and the
// project reopened on the same faceplate and, closed untouched (by the close
// box, then by SIGTERM), the same values. A project the session cannot read is
// refused in one line and left as it was.

#include "EditorWindow.h"

#include "HwCorvaneCompUnit.h"

#include <signal.h>

namespace e2e
{
namespace
{
// A vertical drag of one screen pixel at zoom 1, in dial detents, and half of it as the tolerance.
constexpr float detentsPerPixel = 11.0f / 180.0f;
constexpr float halfPixel = detentsPerPixel / 2.0f;

class HostSession : public EditorWindow, public ::testing::WithParamInterface<const char*>
{
protected:
    juce::File bundle() const { return juce::String (GetParam()) == "LV2" ? lv2Path() : vst3Path(); }
    juce::File project() const { return home.getChildFile ("song.xml"); }

    juce::StringArray command() const override
    {
        return { qmhostPath().getFullPathName(), "session", bundle().getFullPathName(), project().getFullPathName() };
    }

    // qmhost's window: a title bar of 26 pixels and a border of one.
    juce::BorderSize<int> frame() const override { return { 27, 1, 1, 1 }; }

    /** Every parameter the project lists, one "id name = value (normalised)" line each. */
    std::string listed() const
    {
        juce::StringArray lines;
        forEachListed ([&] (const juce::XmlElement& p)
                       {
                           lines.add (p.getStringAttribute ("id") + " " + p.getStringAttribute ("name") + " = "
                                      + p.getStringAttribute ("value") + " (" + p.getStringAttribute ("normalised") + ")");
                       });
        return lines.joinIntoString ("\n").toStdString();
    }

    /** The project's values by the product's parameter ids, in the parameters' own units; a parameter is
        recognised by its name, since a VST3 numbers its parameters. */
    Values projectValues() const
    {
        Values values;
        const auto params = hwcorvanecomp::makeUnit().params;
        forEachListed ([&] (const juce::XmlElement& element)
                       {
                           const auto name = element.getStringAttribute ("name");
                           const auto normalised = static_cast<float> (element.getDoubleAttribute ("normalised"));
                           const auto param = std::find_if (params.begin(), params.end(),
                                                            [&] (auto& candidate) { return candidate.name == name; });
                           // An LV2 lists the host's bypass twice: JUCE's and the one LV2 designates; the first counts.
                           // A VST3 publishes its program list as one more parameter, no setting of the unit's.
                           if (param != params.end())
                               values.emplace (param->id, param->makeRange().convertFrom0to1 (normalised));
                           else if (name == "Bypass")
                               values.emplace ("bypass", normalised);
                           else if (name != "Program")
                               ADD_FAILURE() << "the project lists a parameter the product does not have: " << name;
                       });
        return values;
    }

private:
    void forEachListed (const std::function<void (const juce::XmlElement&)>& use) const
    {
        const auto xml = juce::XmlDocument::parse (project());
        const auto* parameters = xml != nullptr ? xml->getChildByName ("PARAMETERS") : nullptr;
        if (parameters != nullptr)
            for (const auto* p : parameters->getChildWithTagNameIterator ("PARAMETER"))
                use (*p);
    }
};
} // namespace

TEST_P (HostSession, SavesWhatTheUserDidAndReopensOnIt)
{
    ASSERT_EQ (editorArea().getWidth(), 1200) << "the window opens at zoom 1";
    const auto step = [this] (const std::function<bool()>& gesture, const char* what)
    {
        const auto before = grabTop();
        ASSERT_TRUE (gesture());
        ASSERT_TRUE (waitForChangeFrom (before)) << what << " showed no change";
    };
    const auto threshold = controlCentre ("l_threshold");
    step ([&] { return drag (threshold, threshold - juce::Point<int> (0, 33)); }, "the Threshold drag");
    step ([this] { return click (controlCentre ("l_auto_fast")); }, "the Auto Fast lever");
    step ([this] { return click (controlCentre ("link")); }, "the Link toggle");
    auto expected = defaults();
    expected["threshold"] += 33.0f * detentsPerPixel;
    expected["autoFast"] = 1.0f;
    expected["link"] = 0.0f;
    const auto face = grabFace();

    closeWindow();
    const auto saved = projectValues();
    // A setting kept from automation is listed where the format cannot mark
    // it so (LV2) and left out where the host leaves it out (VST3).
    for (const auto& p : hwcorvanecomp::makeUnit().params)
        if (! p.automatable && saved.count (p.id) == 0)
            expected.erase (p.id);
    ASSERT_EQ (saved.size(), expected.size()) << "the project lists every parameter a host automates and the bypass";
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (saved.at (id), value, halfPixel) << id;
    const auto xml = juce::XmlDocument::parse (project());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("PLUGIN")->getStringAttribute ("path"), bundle().getFullPathName());
    const auto first = listed();

    launch();
    const auto reopened = grabFace();
    EXPECT_LE (pixelsApart (reopened, face), samePanel)
        << "the reopened project shows the same panel; see "
        << keepPicture (face, juce::String ("session-") + GetParam()).getFullPathName() << " and "
        << keepPicture (reopened, juce::String ("session-reopened-") + GetParam()).getFullPathName();
    closeWindow();
    EXPECT_EQ (listed(), first) << "closing the window untouched keeps every value";

    launch();
    app->signal (SIGTERM);
    EXPECT_EQ (app->waitForExit (15000), 0) << "the session did not end on SIGTERM";
    EXPECT_EQ (listed(), first) << "SIGTERM saves the same values";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostSession, ::testing::Values ("VST3", "LV2"),
                          [] (const ::testing::TestParamInfo<const char*>& format) { return std::string (format.param); });

TEST (HostSessionProject, OneItCannotReadIsRefusedInOneLineAndLeftAsItWas)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qm-e2e-unreadable-project");
    folder.deleteRecursively();
    folder.createDirectory();
    const struct
    {
        const char* what;
        const char* text;
        const char* says;
    } cases[] = {
        { "not XML", "verse, chorus, verse", "cannot be read as XML." },
        { "saved with the LV2",
          R"(<QMHOST_PROJECT><PLUGIN format="LV2" name="QM-K7 Corvane Comp" uid="00000001"/>)"
          R"(<STATE>QUJD</STATE></QMHOST_PROJECT>)",
          "was saved with QM-K7 Corvane Comp (LV2), not with QM-K7 Corvane Comp (VST3)." },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("song.xml");
        const auto log = folder.getChildFile ("session.log");
        file.replaceWithText (c.text);
        log.deleteFile();
        juce::StringPairArray environment;
        environment.set ("DISPLAY", session().displayName());
        Program qmhost ({ qmhostPath().getFullPathName(), "session", vst3Path().getFullPathName(), file.getFullPathName() },
                        environment, log);
        const auto status = qmhost.waitForExit (15000);
        EXPECT_TRUE (status > 0 && status < 128) << c.what << ": exit status " << status;
        const auto said = log.loadFileAsString();
        EXPECT_TRUE (said.startsWith ("qmhost: \"" + file.getFullPathName() + "\" ")
                     && said.endsWith (juce::String (c.says) + "\n") && said.indexOfChar ('\n') == said.length() - 1)
            << c.what << ": " << said;
        EXPECT_EQ (file.loadFileAsString(), c.text) << c.what << ": the project was changed";
    }
    if (! ::testing::Test::HasFailure())
        folder.deleteRecursively();
}

} // namespace e2e
