// Host state, programs, user preset loading, A/B compare and undo: nothing
// the user set may be lost.

#include "HwProcessor.h"
#include "support/DelayPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using namespace quillmoor;
using quillmoor::testing::delayUnit;

namespace
{
// Indexes straight into getParameters() with no bounds check, so the tests rely on the order this
// unit declares. In these tests index 0 is the parameter stored as "level" and index 1 the one
// stored as "mode".
juce::AudioProcessorParameter& param (hw::Processor& p, int index)
{
    return *p.getParameters()[index];
}

// Normalised values in parameter order. The bypass parameter comes last, which the compare test
// relies on when it edits back(). The tests compare these vectors with exact float equality, so
// any rounding on a round trip shows up as a failure.
std::vector<float> valuesOf (hw::Processor& p)
{
    std::vector<float> v;
    for (auto* parameter : p.getParameters())
        v.push_back (parameter->getValue());
    return v;
}

// Each call makes a fresh block, so two snapshots can be compared byte for byte.
juce::MemoryBlock stateOf (hw::Processor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

// The block size is narrowed to int because setStateInformation takes an int length.
void restore (hw::Processor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

// A chunk laid out as JUCE writes one (magic number, text length, text and a
// terminating zero) around any bytes at all.
juce::MemoryBlock chunkAround (const char* bytes)
{
    // Adding one makes the write include the terminating zero, so the declared length covers the
    // text plus its zero.
    const auto length = std::strlen (bytes) + 1;
    juce::MemoryOutputStream out;
    // Header order matters: the 4-byte magic number, then the 4-byte length, then the bytes.
    // Truncating a chunk to 9 bytes therefore keeps the header and one byte of text.
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (length));
    out.write (bytes, length);
    return out.getMemoryBlock();
}

// The text must parse, because the parsed element is dereferenced without a check.
juce::MemoryBlock chunkFromXml (const char* xmlText)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (xmlText)), chunk);
    return chunk;
}

// A knob turn as a face control makes it: one gesture, many values.
void turn (juce::AudioProcessorParameter& p, std::initializer_list<float> values)
{
    // The begin/end pair is what makes all the values one gesture. The undo history records one
    // entry per gesture, holding the state from before it.
    p.beginChangeGesture();
    for (float v : values)
        p.setValueNotifyingHost (v);
    p.endChangeGesture();
}
} // namespace

TEST (ProcessorState, RoundTripsEverySetting)
{
    // Both instances get the same extra preset, so program index 2 exists on each side. Without
    // it, a program beyond the list would restore program 0.
    auto unit = delayUnit (0);
    unit.presets.push_back ({ "Third", {} });
    hw::Processor source (std::move (unit));

    turn (param (source, 0), { 0.3f });
    // Switching to B parks A's 0.3 in the other slot. The later edits then belong to B alone.
    source.selectCompareSlot (hw::Processor::Slot::b);
    turn (param (source, 0), { 0.7f });
    turn (param (source, 2), { 0.0f });
    source.setCurrentProgram (2);
    turn (param (source, 1), { 1.0f });
    // Loading the processor's own user-preset XML names the current settings "Mine". The program
    // is still expected to read back as 2 afterwards.
    source.loadUserPresetState (*source.userPresetXml(), "Mine");
    source.setViewProperty ("displayOpen", false);
    source.setViewProperty ("traceGr", true);

    auto unit2 = delayUnit (0);
    unit2.presets.push_back ({ "Third", {} });
    hw::Processor restored (std::move (unit2));
    // A fresh instance restores the chunk, so nothing can carry over from the source except
    // through the chunk.
    restore (restored, stateOf (source));

    EXPECT_EQ (valuesOf (restored), valuesOf (source));
    EXPECT_EQ (restored.getCurrentProgram(), 2);
    EXPECT_EQ (restored.userPresetName(), "Mine");
    EXPECT_EQ (restored.compareSlot(), hw::Processor::Slot::b);
    EXPECT_EQ (restored.getOtherSlot(), source.getOtherSlot());
    EXPECT_FLOAT_EQ (restored.getOtherSlot().values[0], 0.3f) << "A's settings wait in the other slot";
    EXPECT_FALSE (static_cast<bool> (restored.getViewProperty ("displayOpen", true)));
    EXPECT_TRUE (static_cast<bool> (restored.getViewProperty ("traceGr", false)));
    EXPECT_FALSE (restored.undoHistory().canUndo()) << "restoring clears the history";

    // Switching back to A must bring its 0.3 out of the other slot into parameter 0.
    restored.selectCompareSlot (hw::Processor::Slot::a);
    EXPECT_FLOAT_EQ (param (restored, 0).getValue(), 0.3f);
}

TEST (ProcessorState, BadChunksLeaveEverySettingUntouched)
{
    hw::Processor p (delayUnit (0));
    turn (param (p, 0), { 0.9f });
    p.setViewProperty ("displayOpen", false);
    const auto before = valuesOf (p);
    const auto good = stateOf (p);

    auto foreignUnit = delayUnit (0);
    // Only the product code differs. The chunk is otherwise well formed, so it must be refused on
    // identity alone.
    foreignUnit.product.code = "OtherUnit";
    hw::Processor foreign (std::move (foreignUnit));

    // A fixed seed makes the noise chunk the same on every run.
    juce::Random random (42);
    juce::MemoryBlock noise (777);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char> (random.nextInt (256));

    // Each entry breaks a chunk differently: another product, half of a good chunk, header plus
    // one byte, random bytes, empty, and two texts aimed at the XML reader. Every one must be
    // refused before any setting changes.
    const juce::MemoryBlock chunks[] = {
        stateOf (foreign),
        juce::MemoryBlock (good.getData(), good.getSize() / 2),
        juce::MemoryBlock (good.getData(), 9),
        noise,
        juce::MemoryBlock(),
        // JUCE's XML reader loops for ever on this, and reads past the end of broken UTF-8.
        chunkAround ("<TestUnit><a><?x?>b</a></TestUnit>"),
        chunkAround ("<TestUnit><PARAM id=\"\xc3\" value=\"0.1\"/></TestUnit>"),
    };

    for (const auto& chunk : chunks)
    {
        restore (p, chunk);
        // Both the parameters and the view property must survive each refusal. A partial apply
        // would fail here.
        EXPECT_EQ (valuesOf (p), before);
        EXPECT_FALSE (static_cast<bool> (p.getViewProperty ("displayOpen", true)));
    }
}

TEST (ProcessorState, MissingPiecesFallBackAndCompareValuesAreClamped)
{
    // Program, slot, view and two parameters are all moved off their defaults first, so each
    // fallback below is visible as a change.
    hw::Processor p (delayUnit (0));
    p.setCurrentProgram (1);
    p.selectCompareSlot (hw::Processor::Slot::b);
    p.setViewProperty ("displayOpen", false);
    // Every parameter away from its default, so that a kept value cannot pass for a fallback.
    turn (param (p, 1), { 1.0f });
    turn (param (p, 2), { 0.0f });
    ASSERT_NE (param (p, 1).getValue(), param (p, 1).getDefaultValue());
    ASSERT_NE (param (p, 2).getValue(), param (p, 2).getDefaultValue());

    // This chunk names program 7 and stores only level. Everything else must fall back.
    restore (p, chunkFromXml (R"(<TestUnit program="7"><PARAM id="level" value="2.0"/></TestUnit>)"));
    EXPECT_EQ (p.getCurrentProgram(), 0) << "a program beyond the list restores program 0";
    EXPECT_EQ (p.userPresetName(), "");
    EXPECT_EQ (p.compareSlot(), hw::Processor::Slot::a);
    EXPECT_TRUE (p.getOtherSlot().isEmpty());
    EXPECT_TRUE (p.getViewProperty ("displayOpen", juce::var()).isVoid());
    // The stored level value 2.0 must read back as normalised 0.2.
    EXPECT_FLOAT_EQ (param (p, 0).getValue(), 0.2f);
    EXPECT_EQ (param (p, 1).getValue(), param (p, 1).getDefaultValue()) << "a missing PARAM falls back to the default";
    EXPECT_EQ (param (p, 2).getValue(), param (p, 2).getDefaultValue()) << "a missing PARAM falls back to the default";

    // A NaN stored value is not clamped or kept; it is replaced by the parameter's default.
    restore (p, chunkFromXml (R"(<TestUnit><PARAM id="level" value="nan"/></TestUnit>)"));
    EXPECT_FLOAT_EQ (param (p, 0).getValue(), param (p, 0).getDefaultValue()) << "a stored NaN takes the default";

    // Mode restored off its default, so the other slot cannot take the current value for it.
    restore (p, chunkFromXml (R"(<TestUnit><PARAM id="mode" value="0"/><COMPARE active="B"><OTHER preset="program:1">)"
                              R"(<P id="level" v="3.5"/><P id="on" v="-1"/></OTHER></COMPARE></TestUnit>)"));
    const auto other = p.getOtherSlot();
    ASSERT_EQ (other.values.size(), 4u);
    EXPECT_EQ (other.values[0], 1.0f);
    EXPECT_EQ (other.values[1], param (p, 1).getDefaultValue()) << "a missing P takes the default";
    EXPECT_NE (other.values[1], param (p, 1).getValue());
    EXPECT_EQ (other.values[2], 0.0f);
    EXPECT_EQ (other.tag, "program:1");
    EXPECT_EQ (p.compareSlot(), hw::Processor::Slot::b);
}

TEST (ProcessorState, ChildrenADamagedChunkHoldsTwiceAreReadOnceAndSavedOnce)
{
    hw::Processor p (delayUnit (0));
    // Each child appears twice with conflicting contents. The first COMPARE says B, the first
    // HW_VIEW closes the display, and the first MIDI_MAPPINGS holds one mapping.
    restore (p, chunkFromXml (R"(<TestUnit><COMPARE active="B"/><HW_VIEW displayOpen="0"/>)"
                              R"(<MIDI_MAPPINGS><MAP cc="7" ch="1" param="level"/></MIDI_MAPPINGS>)"
                              R"(<COMPARE active="A"/><HW_VIEW displayOpen="1"/><MIDI_MAPPINGS/></TestUnit>)"));
    EXPECT_EQ (p.compareSlot(), hw::Processor::Slot::b) << "the first COMPARE counts";
    EXPECT_FALSE (static_cast<bool> (p.getViewProperty ("displayOpen", true)));
    // The mapping count comes from the first MIDI_MAPPINGS. The empty duplicate is ignored, not
    // merged.
    EXPECT_EQ (p.midiLearn().getMappings().size(), 1u);

    const auto saved = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    for (const char* type : { "COMPARE", "HW_VIEW", "MIDI_MAPPINGS" })
    {
        int count = 0;
        // Counts every child with this tag, so a duplicate written on save would make the count 2.
        for (const auto* child : xml->getChildWithTagNameIterator (type))
            count += child != nullptr ? 1 : 0;
        EXPECT_EQ (count, 1) << type;
    }

    // Restoring what was just saved must reproduce the identical bytes.
    restore (p, saved);
    EXPECT_EQ (stateOf (p), saved) << "and the saved state reloads as it was saved";
}

TEST (ProcessorPrograms, StepThroughTheOrderAndFromAUserPreset)
{
    auto unit = delayUnit (0);
    // Two presets are ungrouped and three sit in "G" and "H" groups. The expected visits imply a
    // stepping order of 0, 4, 1, 3, 2: P and Q, then G's a and c, then H's b.
    unit.presets = { { "P", {} }, { "G / a", {} }, { "H / b", {} }, { "G / c", {} }, { "Q", {} } };
    hw::Processor p (std::move (unit));

    std::vector<int> visited;
    for (int i = 0; i < 5; ++i)
    {
        p.stepPreset (1);
        visited.push_back (p.getCurrentProgram());
    }
    // Stepping forward five times from program 0 walks that order once and wraps back to 0.
    EXPECT_EQ (visited, (std::vector<int> { 4, 1, 3, 2, 0 }));
    // One step back from 0 wraps to 2, the last entry of the order.
    p.stepPreset (-1);
    EXPECT_EQ (p.getCurrentProgram(), 2) << "backwards wraps too";

    p.setCurrentProgram (1);
    // Only the part after " / " is shown, so "G / a" displays as "a".
    EXPECT_EQ (p.presetDisplayName(), "a");

    ASSERT_TRUE (p.loadUserPresetState (*p.userPresetXml(), "Mine"));
    EXPECT_EQ (p.presetDisplayName(), "Mine");
    EXPECT_EQ (p.presetTag(), "user:Mine");
    // Stepping forward from a user preset goes to the first of the order and drops the user name.
    p.stepPreset (1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.userPresetName(), "");

    p.loadUserPresetState (*p.userPresetXml(), "Mine");
    p.stepPreset (-1);
    EXPECT_EQ (p.getCurrentProgram(), 2) << "backwards from a user preset: the last of the order";

    juce::XmlElement other ("OtherUnit");
    // An element whose tag belongs to another unit is refused and clears the user name.
    EXPECT_FALSE (p.loadUserPresetState (other, "Foreign"));
    EXPECT_EQ (p.userPresetName(), "");
}

// The name is marked while the settings differ from the program or user
// preset they are named after; saving or loading a preset clears the mark.
TEST (ProcessorPrograms, TheNameIsMarkedWhileTheSettingsDifferFromTheirPreset)
{
    auto unit = delayUnit (0);
    // Program 1 sets parameter 0 to 0.25, so that program has a value of its own to move away
    // from.
    unit.presets = { { "P", {} }, { "G / a", { { unit.params[0].id, 0.25f } } } };
    hw::Processor p (std::move (unit));
    auto& first = param (p, 0);
    const float initial = first.getValue();

    // The steps run in sequence on one instance and each builds on the state left by the previous
    // one. Reordering them changes what each should see.
    const struct { const char* what; std::function<void()> action; bool marked; } steps[] = {
        { "a fresh instance", [] {}, false },
        { "a knob moved", [&] { turn (first, { 0.9f }); }, true },
        { "moved back", [&] { turn (first, { initial }); }, false },
        { "moved again", [&] { turn (first, { 0.7f }); }, true },
        { "a program loaded", [&] { p.setCurrentProgram (1); }, false },
        { "the program's own value moved", [&] { turn (first, { 0.6f }); }, true },
        { "saved as a user preset", [&] { p.setUserPresetName ("Mine"); }, false },
        { "moved after saving", [&] { turn (first, { 0.1f }); }, true },
        { "the user preset loaded", [&] { p.loadUserPresetState (*p.userPresetXml(), "Mine"); }, false },
    };
    for (const auto& step : steps)
    {
        step.action();
        EXPECT_EQ (p.isPresetModified(), step.marked) << step.what;
    }
}

TEST (ProcessorCompare, SlotsKeepTheirOwnSettingsAndHistories)
{
    hw::Processor p (delayUnit (0));
    turn (param (p, 0), { 0.25f });
    const auto a = valuesOf (p);

    p.selectCompareSlot (hw::Processor::Slot::b);
    EXPECT_EQ (valuesOf (p), a) << "B starts as a copy of A";

    turn (param (p, 0), { 0.75f });
    turn (param (p, 1), { 0.0f });
    // The bypass is set while on B, to show that it is not part of either slot.
    p.getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto b = valuesOf (p);

    p.selectCompareSlot (hw::Processor::Slot::a);
    auto expectedA = a;
    // Switching slots leaves the bypass at 1, so A's expected vector differs only in the last
    // element.
    expectedA.back() = 1.0f;   // the bypass stays as it is
    EXPECT_EQ (valuesOf (p), expectedA);

    p.selectCompareSlot (hw::Processor::Slot::b);
    EXPECT_EQ (valuesOf (p), b);
    // After three undos, level must be back at A's 0.25 with nothing left to undo. B's history
    // starts where B began.
    p.undoHistory().undo();
    p.undoHistory().undo();
    p.undoHistory().undo();
    EXPECT_FLOAT_EQ (param (p, 0).getValue(), a[0]) << "B's history reaches back to where B began";
    EXPECT_FALSE (p.undoHistory().canUndo()) << "and never into A's changes";

    // Called while on B, this copies A's settings into the live parameters, bringing level back to
    // 0.25.
    p.copyAToB();
    EXPECT_FLOAT_EQ (param (p, 0).getValue(), 0.25f);
}

TEST (ProcessorCompare, StateCanBeReadFromAnotherThreadWhileSlotsSwitch)
{
    // A holds level 0.2 and mode A, B holds level 0.8 and mode C. A chunk read
    // at any moment must be one of the two whole states: the edited slot's
    // values in PARAM and the other slot's in OTHER, never a mixture.
    hw::Processor p (delayUnit (0));
    turn (param (p, 0), { 0.2f });
    turn (param (p, 1), { 0.0f });
    p.selectCompareSlot (hw::Processor::Slot::b);
    turn (param (p, 0), { 0.8f });
    turn (param (p, 1), { 1.0f });

    struct Reading
    {
        juce::String active, level, mode, otherLevel, otherMode;

        juce::String describe() const
        {
            return "active " + active + ", level " + level + ", mode " + mode + ", other level " + otherLevel
                   + ", other mode " + otherMode;
        }

        bool operator== (const Reading& o) const
        {
            return active == o.active && level == o.level && mode == o.mode && otherLevel == o.otherLevel
                   && otherMode == o.otherMode;
        }
    };
    // A null parse returns an empty Reading. That matches neither whole state, so an unreadable
    // chunk counts as mixed.
    const auto read = [] (const juce::MemoryBlock& chunk)
    {
        Reading r;
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
        if (xml == nullptr)
            return r;
        for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            if (id == "level" || id == "mode")
                (id == "level" ? r.level : r.mode) = child->getStringAttribute ("value");
        }
        // Only the first COMPARE child is read, which matches how the processor treats duplicates.
        if (const auto* compare = xml->getChildByName ("COMPARE"))
        {
            r.active = compare->getStringAttribute ("active");
            if (const auto* other = compare->getChildByName ("OTHER"))
                for (const auto* v : other->getChildWithTagNameIterator ("P"))
                {
                    const auto id = v->getStringAttribute ("id");
                    if (id == "level" || id == "mode")
                        (id == "level" ? r.otherLevel : r.otherMode) = v->getStringAttribute ("v");
                }
        }
        return r;
    };
    // Both whole states are captured on one thread before any racing. The second capture leaves A
    // selected.
    const auto wholeB = read (stateOf (p));
    p.selectCompareSlot (hw::Processor::Slot::a);
    const auto wholeA = read (stateOf (p));
    // These checks make sure the two states differ in every field the race could mix. Otherwise a
    // mixture could pass for a whole state.
    ASSERT_EQ (wholeA.active, "A");
    ASSERT_EQ (wholeB.active, "B");
    ASSERT_NE (wholeA.level, wholeB.level) << wholeA.describe();
    ASSERT_NE (wholeA.mode, wholeB.mode) << wholeA.describe();
    ASSERT_NE (wholeA.otherLevel, wholeB.otherLevel) << wholeA.describe();

    // Handshake: each switch starts only once the reader is about to read, and
    // the next waits until that read is done, so every switch meets a read.
    constexpr int switches = 400;
    std::atomic<int> started { 0 }, finished { 0 };
    std::vector<Reading> readings (switches);
    std::thread reader ([&]
    {
        for (int i = 0; i < switches; ++i)
        {
            // Written before the read starts, so the main thread switches only once this read is
            // about to begin.
            started = i + 1;
            juce::MemoryBlock chunk;
            p.getStateInformation (chunk);
            readings[static_cast<size_t> (i)] = read (chunk);
            finished = i + 1;
        }
    });

    for (int i = 0; i < switches; ++i)
    {
        // The main thread waits for read i to start, then switches: B on even i, A on odd i. It
        // then waits for read i to finish before the next switch.
        while (started.load() <= i)
            std::this_thread::yield();
        p.selectCompareSlot (i % 2 == 0 ? hw::Processor::Slot::b : hw::Processor::Slot::a);
        while (finished.load() <= i)
            std::this_thread::yield();
    }
    reader.join();

    int mixed = 0;
    juce::String firstMixed;
    for (const auto& r : readings)
        if (! (r == wholeA || r == wholeB))
            if (mixed++ == 0)
                firstMixed = r.describe();
    EXPECT_EQ (mixed, 0) << "of " << switches << " chunks read while the slots switched; the first: " << firstMixed;
    // 400 switches end on i = 399, which is odd and selects A. The final chunk must therefore
    // equal wholeA.
    EXPECT_TRUE (read (stateOf (p)) == wholeA);
}

TEST (UndoHistory, RecordsOneEntryPerGestureAndSkipsNoOps)
{
    hw::Processor p (delayUnit (0));
    auto& history = p.undoHistory();
    auto& level = param (p, 0);

    // Four values inside one gesture make a single undo point.
    turn (level, { 0.1f, 0.2f, 0.3f, 0.4f });
    EXPECT_EQ (history.numUndoPoints(), 1) << "one turn, one entry: the state before it";

    // Both gestures end at 0.4, where level already was, so neither records an entry. One undo
    // then goes straight back to the 0.5 from before the first turn.
    turn (level, { 0.9f, 0.4f });
    turn (level, { 0.4f });
    history.undo();
    EXPECT_FLOAT_EQ (level.getValue(), 0.5f) << "gestures that changed nothing are skipped";

    history.redo();
    EXPECT_FLOAT_EQ (level.getValue(), 0.4f);

    // Undoing to 0.5 and then making a new change discards the redo entry. The following redo
    // leaves level at 0.6.
    history.undo();
    turn (level, { 0.6f });
    EXPECT_FALSE (history.canRedo()) << "a new change ends the redo future";
    history.redo();
    EXPECT_FLOAT_EQ (level.getValue(), 0.6f);
}

TEST (UndoHistory, KeepsTheLatest128AndIgnoresOtherThreads)
{
    hw::Processor p (delayUnit (0));
    auto& history = p.undoHistory();
    auto& level = param (p, 0);

    // This makes 200 separate gestures, one per value i / 200, so 200 entries are offered to a
    // history that keeps 128.
    for (int i = 1; i <= 200; ++i)
        turn (level, { static_cast<float> (i) / 200.0f });
    EXPECT_EQ (history.numUndoPoints(), 128);

    int undos = 0;
    while (history.canUndo())
    {
        history.undo();
        ++undos;
    }
    EXPECT_EQ (undos, 128);
    // Only turns 73 to 200 are kept, 128 of them. Undoing them all lands on turn 72's value, 72 /
    // 200 = 0.36.
    EXPECT_FLOAT_EQ (level.getValue(), 72.0f / 200.0f);

    history.clear();
    // The gesture runs on a thread other than the one the history was used from, and it must leave
    // the cleared history empty.
    std::thread host ([&] { turn (level, { 0.05f }); });
    host.join();
    EXPECT_TRUE (history.numUndoPoints() == 0) << "a host gesture from its own thread makes no entry";
}

TEST (UndoHistory, UndoingAProgramLoadRestoresItsName)
{
    hw::Processor p (delayUnit (0));
    // Program 1 sets level to 0.9. Loading a program is itself one undo entry.
    p.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (param (p, 0).getValue(), 0.9f);

    // Undo must restore the program number and its display name along with the values, not only
    // the values.
    p.undoHistory().undo();
    EXPECT_FLOAT_EQ (param (p, 0).getValue(), 0.5f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.presetDisplayName(), "Init");

    p.undoHistory().redo();
    EXPECT_EQ (p.presetDisplayName(), "Loud");
}
