/*
 * Builds the panel's fixed layout: eight dials with their printed legends, and one panel holding
 * knobs, toggles and lamps for the left channel, the same again mirrored about the centre line for
 * the right, plus the centre link ring, the reserved bare zones and the four rack-ear slots.
 * dials() and panel() each build their data on first call and hand out that same object
 * afterwards. Panel knobs point into the dials() vector, so that vector must never move or change,
 * which its function-local static keeps true.
 */
#include "Geometry.h"

namespace artgen
{

namespace
{
// Every "-" in a legend text is replaced by this string before it is stored.
const juce::String minus = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// Eleven printed legends over twelve detents: the detent `skipped` carries a
// tick but no figure (the hardware leaves one out where the figures crowd).
std::vector<Detent> legend (std::initializer_list<const char*> texts, int skipped)
{
    std::vector<Detent> detents;
    int value = 0;
    // Gives each text the next detent number from 0, stepping over skipped: with skipped 7 the
    // eleven texts take 0 to 6 and 8 to 11, so detent 7 gets a tick but no figure.
    for (const char* text : texts)
    {
        if (value == skipped)
            ++value;
        detents.push_back ({ static_cast<float> (value++), juce::String (text).replace ("-", minus) });
    }
    return detents;
}

std::vector<Dial> makeDials()
{
    // Order matters: addKnobs places dial i at column i % 4 and row i / 4, so the first four fill
    // the upper row and the last four the lower one.
    return {
        { "threshold", "threshold", "Threshold", "THRESHOLD", "dB", 0.0f,
          legend ({ "16", "14", "9", "5", "0", "-5", "-8", "-13", "-15", "-17", "-18" }, 7) },
        { "attack", "attack", "Attack", "ATTACK", "ms", 5.5f,
          legend ({ "0.01", "1.0", "5.0", "8.0", "13", "17", "21", "70", "100", "140", "150" }, 7) },
        { "release", "release", "Release", "RELEASE", "ms", 5.5f,
          legend ({ "5", "7", "12", "26", "50", "85", "150", "380", "600", "930", "1k2" }, 7) },
        { "ratio", "ratio", "Ratio", "RATIO", ":1", 4.0f,
          legend ({ "1.2", "1.3", "1.6", "2.0", "5.0", "10", "-0.3", "-1.0", "-2.0", "-3.0", "-4.0" }, 4) },
        { "eq_gain", "eqGain", "EQ Gain", "EQ GAIN", "dB", 5.5f,
          legend ({ "Lo", "6.0", "4.5", "3.0", "2.0", "1.0", "1.0", "3.0", "4.5", "6.0", "Hi" }, 7) },
        { "eq_freq", "eqFreq", "EQ Freq", "EQ FREQ", "Hz", 5.5f,
          legend ({ "26", "28", "36", "52", "90", "200", "260", "450", "700", "1k3", "2k2" }, 7) },
        { "gr_limit", "grLimit", "GR Limit", "GR LIMIT", "dB", 5.5f,
          legend ({ "21", "19", "17", "15", "13", "11", "9", "5", "3", "1.5", "0" }, 7) },
        { "gain", "gain", "Gain", "GAIN", "dB", 0.0f,
          legend ({ "0", "0.5", "1.0", "2.0", "3.0", "4.0", "6.0", "10", "13", "17", "20" }, 7) },
    };
}

// The left channel, from the rack ear towards the middle; the right channel
// is its mirror image about the panel's centre line.
constexpr float knobColumns[] = { 262.0f, 498.0f, 734.0f, 970.0f };
constexpr float knobRows[] = { 166.0f, 428.0f };
constexpr int toggleColumns[] = { 1150, 1250 };
constexpr int toggleRows[] = { 112, 292, 472 };
constexpr int lampColumn = 1370;

// A kind of switch; texts are UTF-8.
struct SwitchKind
{
    const char* key;
    const char* param;
    const char* label;
    const char* caption;
};

const SwitchKind switchKinds[] = {
    { "auto_fast", "autoFast", "Auto Fast", "AUTO FAST" },
    { "anti_log", "antiLog", "Anti Log", "ANTI LOG" },
    { "sc_extern", "sideChain", "Ext SC", "EXT SC" },
    { "eq_on", "eqOn", "EQ On", "EQ" },
    { "eq_x10", "eqX10", "EQ x10", "EQ \xc3\x97" "10" },
    { "gr_limit_on", "grLimitOn", "GR Limit On", "GR LIMIT" },
};

// The int overload serves toggles and lamps, whose centres are whole pixels; the float one serves
// knobs.
float mirrorX (float x, bool right) { return right ? static_cast<float> (panelSize::width) - x : x; }
int mirrorX (int x, bool right) { return right ? panelSize::width - x : x; }

void addKnobs (Panel& p, bool right)
{
    const auto& all = dials();
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Dial 5 (eq_freq) lands at column 498 on row 428; its right-hand copy sits at
        // panelSize::width minus 498.
        const float x = knobColumns[i % 4];
        const float y = knobRows[i / 4];
        // Each knob keeps a pointer into the static vector from dials(), so it stays valid for the
        // program's life.
        p.knobs.push_back ({ juce::String (right ? "r_" : "l_") + all[i].key, &all[i], { mirrorX (x, right), y } });
    }
}

void addToggles (Panel& p, bool right)
{
    for (size_t i = 0; i < std::size (switchKinds); ++i)
    {
        const auto& kind = switchKinds[i];
        // Six kinds in two columns of three: kind i takes column i / 3 and row i % 3, so eq_on (i
        // = 3) lands at 1250, 112.
        const juce::Point<int> centre { mirrorX (toggleColumns[i / 3], right), toggleRows[i % 3] };
        p.toggles.push_back ({ juce::String (right ? "r_" : "l_") + kind.key, kind.param, kind.label,
                               juce::String (juce::CharPointer_UTF8 (kind.caption)), false, centre });
    }
}

void addLamps (Panel& p, bool right)
{
    // Fourteen lamps per side. Lamps 0 to 12 climb by 34 px from y 522 to y 114 and are labelled
    // 1.5 × (k + 1), with one decimal on even k and none on odd, giving 1.5, 3, 4.5 up to 19.5.
    // Lamp 13 is the amber GRL lamp at y 62.
    for (int k = 0; k <= 13; ++k)
    {
        const bool amber = k == 13;
        const int y = amber ? 62 : 522 - 34 * k;
        const auto label = amber ? juce::String ("GRL") : juce::String (1.5 * (k + 1), k % 2 == 0 ? 1 : 0);
        p.lamps.push_back ({ juce::String (right ? "gr_r_" : "gr_l_") + juce::String (k), label, amber, ! right,
                             { mirrorX (lampColumn, right), y } });
    }
}

void addCentre (Panel& p)
{
    p.ringCentre = { 1600.0f, 290.0f };
    p.ringOuter = 92.0f;
    p.ringInner = 77.0f;

    // The three centre toggles are neither mirrored nor given an l_ or r_ prefix; the link toggle
    // sits on the ring's own centre.
    p.toggles.push_back ({ "left", "active_l", "In", "L IN", true, { 1528, 480 } });
    p.toggles.push_back ({ "link", "link", "Link", "LINK", true, { 1600, 290 } });
    p.toggles.push_back ({ "right", "active_r", "In", "R IN", true, { 1672, 480 } });

    p.zones.push_back ({ "logo", "bare panel above the link ring, kept for the maker's wordmark", { 1440.0f, 28.0f, 320.0f, 140.0f } });
    p.zones.push_back ({ "ring_left", "bare strip up the left flank of the link ring, kept for the model code", { 1450.0f, 185.0f, 46.0f, 210.0f } });
    p.zones.push_back ({ "ring_right", "bare strip down the right flank of the link ring, kept for the model name", { 1704.0f, 185.0f, 46.0f, 210.0f } });
}

void addEars (Panel& p)
{
    // Rack holes 465.1 mm apart, 6 mm in from the top and bottom edges.
    const float inset = (panelSize::widthMm - 465.1f) * 0.5f * panelSize::pxPerMm;
    const float rowTop = 6.0f * panelSize::pxPerMm;
    const float rowBottom = static_cast<float> (panelSize::height) - rowTop;
    // inset places each hole (widthMm − 465.1) / 2 mm in from its side, converted to pixels, so
    // the 465.1 mm spacing is centred on the panel; the rows sit 6 mm from the top and bottom
    // edges, giving one slot per corner.
    p.slots = { { { inset, rowTop }, -5.0f },
                { { inset, rowBottom }, 3.0f },
                { { static_cast<float> (panelSize::width) - inset, rowTop }, 4.0f },
                { { static_cast<float> (panelSize::width) - inset, rowBottom }, -2.0f } };
}

Panel makePanel()
{
    // The same helpers build both sides, with right flipping x about the centre line. Toggles are
    // appended left, then right, then the centre three, and renderStrips writes one strip per
    // toggle in that order.
    Panel p;
    addKnobs (p, false);
    addKnobs (p, true);
    addToggles (p, false);
    addToggles (p, true);
    addCentre (p);
    addLamps (p, false);
    addLamps (p, true);
    addEars (p);
    return p;
}
} // namespace

const std::vector<Dial>& dials()
{
    // Built on first call and never changed afterwards, so every pointer a panel knob holds into
    // it stays valid.
    static const std::vector<Dial> all = makeDials();
    return all;
}

const Panel& panel()
{
    // Built once on first call; every caller shares this one panel.
    static const Panel p = makePanel();
    return p;
}

juce::Colour lampColour (bool amber)
{
    return amber ? juce::Colour (0xffe8a020) : juce::Colour (0xfff54550);
}

} // namespace artgen
