#pragma once

// Small readers of the layout file's JSON objects. Each one takes whatever
// the file holds and returns a usable value: a wrong type or a missing key
// gives the fallback, never an error.

#include "HwFaceLayout.h"

namespace quillmoor::hw::json
{

/** True when the member is a JSON number that a float can hold. */
bool isNum (const juce::var& o, const juce::Identifier& key);

/** The member as a float when isNum; otherwise fallback (a string "2" is not a number). */
float num (const juce::var& o, const juce::Identifier& key, float fallback);

/** The member as a whole number through num, held inside the int range. */
int whole (const juce::var& o, const juce::Identifier& key, int fallback);

/** The member as text when it is present and not an object or array; otherwise fallback. */
juce::String text (const juce::var& o, const juce::Identifier& key, const juce::String& fallback = {});

/** The first two elements of an array member, or (0, 0) when it is not an array of at least two. */
juce::Point<float> pointOf (const juce::var& o, const juce::Identifier& key);

/** (x, y, w, h) from an array member of at least four, or an empty rectangle. */
juce::Rectangle<float> rectOf (const juce::var& o, const juce::Identifier& key);

/** A film strip described by an object, or an empty strip when o is not one. */
Strip stripOf (const juce::var& o);

/** The numbers of an array member, in order; other elements are left out. */
std::vector<float> numbersOf (const juce::var& o, const juce::Identifier& key);

/** The elements of an array member as text, in order. */
juce::StringArray stringsOf (const juce::var& o, const juce::Identifier& key);

} // namespace quillmoor::hw::json
