/*
 * Measures how deeply JSON text nests before JUCE's parser sees it, so text nested too deep is
 * refused with a message instead of being parsed.
 */
#include "QuillJson.h"

namespace quillmoor
{

int jsonNestingDepth (const juce::String& text, int limit)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar quote = 0;   // the parser accepts strings in either quote
    bool escaped = false;

    // The loop stops once deepest passes limit. With limit 2, "[[[1]]]" stops after the third
    // bracket and returns 3, which parseJsonWithDepthLimit refuses.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && deepest <= limit; ++p)
    {
        const auto c = *p;
        // Brackets inside a string do not count, and a backslash makes the next character literal,
        // so an escaped quote does not end the string.
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
            deepest = std::max (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

juce::Result parseJsonWithDepthLimit (const juce::String& text, juce::var& result, int maxDepth)
{
    if (jsonNestingDepth (text, maxDepth) > maxDepth)
        return juce::Result::fail ("nesting deeper than " + juce::String (maxDepth) + " levels");
    return juce::JSON::parse (text, result);
}

} // namespace quillmoor
