#include "Lv2Turtle.h"

#include <cmath>

namespace quillmoor::lv2
{

namespace
{
TurtleResult failure (const juce::String& sentence)
{
    return { false, sentence };
}

// JUCE writes one statement after another with an empty line between them;
// none holds an empty line of its own in dsp.ttl.
juce::StringArray statementsOf (const juce::String& ttl)
{
    juce::StringArray statements;
    int start = 0;
    for (int gap = ttl.indexOf ("\n\n"); gap >= 0; gap = ttl.indexOf (start, "\n\n"))
    {
        statements.add (ttl.substring (start, gap));
        start = gap + 2;
    }
    statements.add (ttl.substring (start));
    return statements;
}

juce::String subjectOf (const juce::String& statement)
{
    return statement.upToFirstOccurrenceOf ("\n", false, false).trim();
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Adds predicate-object lines before the full stop that ends a statement.
bool extendStatement (juce::String& statement, const juce::String& lines)
{
    const auto end = statement.trimEnd();
    if (! end.endsWith (" ."))
        return false;
    statement = end.dropLastCharacters (2) + " ;\n" + lines + " .";
    return true;
}

// The LV2 unit of a value in a parameter's own units, where LV2 has one.
juce::String unitUriOf (const juce::String& unit)
{
    static const std::pair<const char*, const char*> units[] = {
        { "%", "units:pc" }, { "dB", "units:db" }, { "Hz", "units:hz" },
        { "kHz", "units:khz" }, { "ms", "units:ms" }, { "s", "units:s" },
    };
    for (const auto& [text, uri] : units)
        if (unit == text)
            return uri;
    return {};
}

// A dial whose value is its position and whose readings follow a table has its
// detents at the whole positions: a scale point there names the reading, so a
// host shows "16.0 dB" where it would show 0.
juce::String detentPoints (const hw::ParamSpec& p)
{
    if (p.kind != hw::ParamKind::continuous || p.nominal.size() < 2
        || p.min != std::floor (p.min) || p.max != std::floor (p.max))
        return {};

    juce::String points;
    for (int detent = static_cast<int> (p.min); detent <= static_cast<int> (p.max); ++detent)
        points << (points.isEmpty() ? "\tlv2:scalePoint [\n" : " , [\n")
               << "\t\trdfs:label " << quoted (hw::formatValue (p, static_cast<float> (detent))) << " ;\n"
               << "\t\trdf:value " << detent << " ;\n\t]";
    return points;
}

// A toggle is a boolean parameter; JUCE gives it the port properties of a
// toggled control port, which a parameter cannot carry. A choice keeps its
// scale points and becomes an integer.
TurtleResult amendParameter (juce::String& statement, const hw::ParamSpec& p)
{
    const juce::String portProperty = "\tlv2:portProperty lv2:enumeration ";
    if (p.kind != hw::ParamKind::continuous)
    {
        const int line = statement.indexOf (portProperty);
        if (line < 0 || ! statement.contains ("\trdfs:range atom:Float ;"))
            return failure ("The wrapper described the switch \"" + p.id + "\" in a way this tool does not know.");
        statement = statement.substring (0, line) + statement.substring (statement.indexOf (line, "\n") + 1);
        const auto range = p.kind == hw::ParamKind::toggle ? "atom:Bool" : "atom:Int";
        statement = statement.replace ("\trdfs:range atom:Float ;", juce::String ("\trdfs:range ") + range + " ;");
    }

    juce::String lines;
    if (const auto unit = unitUriOf (p.unit); unit.isNotEmpty())
        lines << "\tunits:unit " << unit;
    if (const auto points = detentPoints (p); points.isNotEmpty())
        lines << (lines.isEmpty() ? "" : " ;\n") << points;

    if (lines.isNotEmpty() && ! extendStatement (statement, lines))
        return failure ("The wrapper's description of \"" + p.id + "\" does not end as this tool expects.");
    return {};
}

const hw::ParamSpec* paramWithIri (const TurtleUnit& unit, const juce::String& iri)
{
    for (const auto& p : unit.params)
        if ("plug:" + p.id == iri)
            return &p;
    return nullptr;
}

// Every parameter's statement amended, the bypass's taken out.
TurtleResult amendParameters (juce::StringArray& statements, const TurtleUnit& unit)
{
    bool bypassSeen = false;
    for (int i = statements.size(); --i >= 0;)
    {
        if (! statements[i].contains ("\ta lv2:Parameter ;"))
            continue;
        const auto subject = subjectOf (statements[i]);
        if (subject == "plug:" + unit.bypassId)
        {
            statements.remove (i);
            bypassSeen = true;
            continue;
        }
        const auto* p = paramWithIri (unit, subject);
        if (p == nullptr)
            return failure ("The wrapper describes a parameter " + subject + " the unit does not have.");
        if (const auto result = amendParameter (statements.getReference (i), *p); ! result.ok)
            return result;
    }
    return bypassSeen ? TurtleResult {} : failure ("The wrapper did not describe the bypass parameter as this tool expects.");
}

// Takes one item out of a property's object list, written one item a line
// ("\t\titem ,") with the last ending the list (" ;").
bool removeListItem (juce::String& statement, const juce::String& property, const juce::String& item)
{
    const int head = statement.indexOf ("\t" + property + "\n");
    if (head < 0)
        return false;
    const int listStart = statement.indexOf (head, "\n") + 1;
    const int listEnd = statement.indexOf (listStart, " ;\n") + 3;
    if (listEnd < 3)
        return false;

    juce::StringArray items;
    items.addTokens (statement.substring (listStart, listEnd), "\n", {});
    items.removeEmptyStrings();
    juce::StringArray kept;
    for (const auto& line : items)
        if (line.trim().upToLastOccurrenceOf (" ", false, false) != item)
            kept.add ("\t\t" + line.trim().upToLastOccurrenceOf (" ", false, false));
    if (kept.size() != items.size() - 1 || kept.isEmpty())
        return false;

    statement = statement.substring (0, listStart) + kept.joinIntoString (" ,\n") + " ;\n" + statement.substring (listEnd);
    return true;
}

// Marks the audio ports of the side-chain groups: hosts offer them in their
// side-chain routing and may leave them unconnected.
TurtleResult amendPorts (juce::String& statement, const juce::StringArray& sideChainGroups, int audioInputs)
{
    int inputCount = 0, marked = 0;
    juce::String amended;
    const juce::String separator = "\t] , [\n";
    int start = 0;
    for (int end = statement.indexOf (separator);; end = statement.indexOf (start, separator))
    {
        auto port = end >= 0 ? statement.substring (start, end) : statement.substring (start);
        if (port.contains ("a lv2:InputPort , lv2:AudioPort ;"))
            ++inputCount;
        for (const auto& group : sideChainGroups)
            if (port.contains ("\t\tpg:group " + group + " ;\n"))
            {
                port << "\t\tlv2:portProperty lv2:isSideChain , lv2:connectionOptional ;\n";
                ++marked;
            }
        amended << port;
        if (end < 0)
            break;
        amended << separator;
        start = end + separator.length();
    }

    if (inputCount != audioInputs)
        return failure ("The wrapper wrote " + juce::String (inputCount) + " audio inputs where the plug-in has "
                        + juce::String (audioInputs) + ".");
    if (sideChainGroups.size() > 0 && marked == 0)
        return failure ("The wrapper put no audio port into the side-chain group.");
    statement = amended;
    return {};
}

// doap:maintainer and doap:release describe a project, not a plug-in: they
// move to the project the plug-in names as its lv2:project, where hosts look
// for them too. Returns the project's statement, or nothing when the wrapper
// wrote them otherwise.
juce::String takeProject (juce::String& statement)
{
    const int start = statement.indexOf ("\tdoap:maintainer [\n");
    const int release = statement.indexOf (start, "\tdoap:release [\n");
    const int end = statement.indexOf (release, "\t] ;\n");
    const auto name = statement.fromFirstOccurrenceOf ("\tdoap:name ", false, false).upToFirstOccurrenceOf ("\n", true, false);
    if (start < 0 || release < 0 || end < 0 || name.isEmpty())
        return {};

    // The wrapper writes the e-mail address as a bare IRI, which a reader
    // resolves against the file's own location; it is a mailto: address.
    const auto described = statement.substring (start, end + 4).replace ("foaf:mbox <", "foaf:mbox <mailto:");
    statement = statement.substring (0, start) + "\tlv2:project plug:project ;\n" + statement.substring (end + 4);
    return "plug:project\n\ta doap:Project ;\n\tdoap:name " + name + described.trimEnd().dropLastCharacters (1) + ".";
}

TurtleResult amendPlugin (juce::String& statement, const TurtleUnit& unit, const juce::StringArray& sideChainGroups)
{

    for (const auto* property : { "patch:writable", "patch:readable" })
        if (! removeListItem (statement, property, "plug:" + unit.bypassId))
            return failure ("The wrapper did not list \"" + unit.bypassId + "\" under " + property + ".");

    return amendPorts (statement, sideChainGroups, unit.audioInputs);
}

// The input groups that are not the plug-in's main input, as "plug:" names.
juce::StringArray sideChainGroupsOf (const juce::StringArray& statements, const juce::String& mainInput)
{
    juce::StringArray groups;
    for (const auto& statement : statements)
        if (statement.contains ("\ta pg:InputGroup ;") && subjectOf (statement) != mainInput)
            groups.add (subjectOf (statement));
    return groups;
}

// Replaces one line of a file that JUCE writes verbatim; false when it is not there.
bool replaceLine (juce::String& ttl, const juce::String& line, const juce::String& with)
{
    const int at = ttl.indexOf (line);
    if (at < 0)
        return false;
    ttl = ttl.substring (0, at) + with + ttl.substring (at + line.length());
    return true;
}

TurtleResult amendFile (const juce::File& file, const std::function<TurtleResult (juce::String&)>& amend)
{
    auto text = file.loadFileAsString();
    if (text.isEmpty())
        return failure (file.getFullPathName() + " is missing or empty.");
    if (const auto result = amend (text); ! result.ok)
        return { false, file.getFileName() + ": " + result.message };
    if (! file.replaceWithText (text))
        return failure (file.getFullPathName() + " could not be written.");
    return {};
}
} // namespace

TurtleResult amendPluginTurtle (juce::String& ttl, const TurtleUnit& unit)
{
    // The plug-in names its main input group ("\tpg:mainInput plug:input_group_1 ;").
    const auto mainInput = ttl.fromFirstOccurrenceOf ("\tpg:mainInput ", false, false).upToFirstOccurrenceOf (" ", false, false);
    auto statements = statementsOf (ttl);
    const auto sideChainGroups = sideChainGroupsOf (statements, mainInput);
    if (const auto result = amendParameters (statements, unit); ! result.ok)
        return result;

    juce::String project;
    for (auto& statement : statements)
    {
        const auto subject = subjectOf (statement);
        if (sideChainGroups.contains (subject) && ! extendStatement (statement, "\tpg:sideChainOf " + mainInput))
            return failure ("The wrapper's side-chain group does not end as this tool expects.");
        if (subject.startsWithChar ('<') && statement.contains ("\ta lv2:Plugin ;"))
        {
            project = takeProject (statement);
            if (const auto result = amendPlugin (statement, unit, sideChainGroups); ! result.ok)
                return result;
        }
    }

    if (project.isEmpty())
        return failure ("The wrapper did not describe the plug-in and its project as this tool expects.");
    statements.insert (statements.size() - 1, project);
    ttl = statements.joinIntoString ("\n\n");
    return {};
}

TurtleResult amendUiTurtle (juce::String& ttl)
{
    // ui:noUserResize is a feature, not extension data, and opts:interface is
    // extension data, not a feature. The window keeps its own aspect as its
    // corner is dragged and asks the host to follow, so the host's frame
    // should not resize it: that is what ui:noUserResize says.
    if (! replaceLine (ttl, "\t\tui:noUserResize ,\n", {})
        || ! replaceLine (ttl, "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n",
                          "\tlv2:optionalFeature\n\t\tui:noUserResize ,\n\t\tui:resize ,\n"))
        return failure ("The wrapper did not list the UI's features as this tool expects.");
    return {};
}

TurtleResult amendManifestTurtle (juce::String& ttl)
{
    // The factory presets store the program's index under a property of the
    // wrapper's own; LV2 wants every property it meets defined and labelled.
    const auto property = ttl.fromFirstOccurrenceOf ("state:state [ <", false, false).upToFirstOccurrenceOf (">", false, false);
    if (property.isEmpty() || ! ttl.startsWith ("@prefix lv2:"))
        return failure ("The wrapper did not store the presets' program as this tool expects.");

    ttl = "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n" + ttl.trimEnd() + "\n\n"
          + "<" + property + ">\n"
            "\ta rdf:Property ;\n"
            "\trdfs:label \"program\" ;\n"
            "\trdfs:comment \"The factory program a preset recalls, by its number.\" ;\n"
            "\trdfs:range xsd:int .\n";
    return {};
}

TurtleResult amendBundle (const juce::File& bundle, const TurtleUnit& unit)
{
    if (auto r = amendFile (bundle.getChildFile ("dsp.ttl"), [&] (auto& t) { return amendPluginTurtle (t, unit); }); ! r.ok)
        return r;
    if (auto r = amendFile (bundle.getChildFile ("ui.ttl"), amendUiTurtle); ! r.ok)
        return r;
    return amendFile (bundle.getChildFile ("manifest.ttl"), amendManifestTurtle);
}

} // namespace quillmoor::lv2
