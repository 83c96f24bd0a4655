/*
 * Readers that turn members of the layout file's parsed JSON into floats, ints, text, points,
 * rectangles and film strips. Each reader gets its result by fetching the member and checking its
 * type. A wrong type or a missing key gives the caller's fallback, or zero, instead of failing. A
 * number counts only when it is finite and fits a float, so every later conversion to float or int
 * stays in range. stripOf is built from the other readers.
 */
#include "HwFaceJson.h"

#include <cmath>
#include <limits>

namespace quillmoor::hw::json
{

namespace
{
// A JSON number that a float can hold; anything else counts as missing.
bool isNumber (const juce::var& v)
{
    // Bools and strings are rejected here, even a string such as "2". Infinity, NaN and magnitudes
    // above the largest float (1e39, say) are rejected too, so the cast to float in the callers
    // cannot overflow.
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return false;
    const auto d = static_cast<double> (v);
    return std::isfinite (d) && std::abs (d) <= std::numeric_limits<float>::max();
}

// A bad element reads as 0 rather than voiding the whole array, so ["a", 5] gives the point (0,
// 5).
float elementOr0 (const juce::var& v)
{
    return isNumber (v) ? static_cast<float> (static_cast<double> (v)) : 0.0f;
}
} // namespace

bool isNum (const juce::var& o, const juce::Identifier& key)
{
    return isNumber (o[key]);
}

float num (const juce::var& o, const juce::Identifier& key, float fallback)
{
    const auto& v = o[key];
    return isNumber (v) ? static_cast<float> (static_cast<double> (v)) : fallback;
}

// The value passes through num, so it is a float first: 2.7 truncates to 2 and -2.7 to -2. Ints
// above 2^24 can come back rounded. The clamp to the int range keeps the final cast defined.
int whole (const juce::var& o, const juce::Identifier& key, int fallback)
{
    const double limit = std::numeric_limits<int>::max();
    return static_cast<int> (juce::jlimit (-limit, limit, static_cast<double> (num (o, key, static_cast<float> (fallback)))));
}

// Any other present value is turned into text by var::toString, so a number 3 gives "3" and true
// gives its text form.
juce::String text (const juce::var& o, const juce::Identifier& key, const juce::String& fallback)
{
    const auto& v = o[key];
    if (v.isVoid() || v.isUndefined() || v.isObject())
        return fallback;
    return v.toString();
}

// Elements past the second are ignored.
juce::Point<float> pointOf (const juce::var& o, const juce::Identifier& key)
{
    const auto* a = o[key].getArray();
    if (a == nullptr || a->size() < 2)
        return {};
    return { elementOr0 (a->getReference (0)), elementOr0 (a->getReference (1)) };
}

// Elements past the fourth are ignored; a three-element array gives the empty rectangle, not a
// partial one.
juce::Rectangle<float> rectOf (const juce::var& o, const juce::Identifier& key)
{
    const auto* a = o[key].getArray();
    if (a == nullptr || a->size() < 4)
        return {};
    return { elementOr0 (a->getReference (0)), elementOr0 (a->getReference (1)),
             elementOr0 (a->getReference (2)), elementOr0 (a->getReference (3)) };
}

// Each axis of draw_size falls back on its own to frame_size when it is zero or negative. For
// example, draw_size [0, 48] with frame_size [64, 64] gives (64, 48).
Strip stripOf (const juce::var& o)
{
    Strip s;
    if (o.getDynamicObject() == nullptr)
        return s;
    s.image = text (o, "image");
    s.count = whole (o, "count", 0);
    s.frameSize = pointOf (o, "frame_size");
    const auto drawn = pointOf (o, "draw_size");
    s.drawSize = { drawn.x > 0.0f ? drawn.x : s.frameSize.x, drawn.y > 0.0f ? drawn.y : s.frameSize.y };
    s.position = pointOf (o, "position");
    s.centreInFrame = pointOf (o, "centre_in_frame");
    s.angleFirst = num (o, "angle_first", 0.0f);
    s.angleLast = num (o, "angle_last", 0.0f);
    s.horizontal = static_cast<bool> (o.getProperty ("horizontal", false));
    return s;
}

// Non-numbers are dropped, not zeroed, so later positions move up: [1, "x", 3] gives {1, 3}.
std::vector<float> numbersOf (const juce::var& o, const juce::Identifier& key)
{
    std::vector<float> numbers;
    if (const auto* a = o[key].getArray())
        for (const auto& v : *a)
            if (isNumber (v))
                numbers.push_back (static_cast<float> (static_cast<double> (v)));
    return numbers;
}

// Unlike numbersOf, no element is skipped; each one is converted with toString.
juce::StringArray stringsOf (const juce::var& o, const juce::Identifier& key)
{
    juce::StringArray strings;
    if (const auto* a = o[key].getArray())
        for (const auto& v : *a)
            strings.add (v.toString());
    return strings;
}

} // namespace quillmoor::hw::json
