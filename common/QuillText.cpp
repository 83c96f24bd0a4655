#include "QuillText.h"

#include <cstring>

namespace quillmoor
{

namespace
{
// JUCE's XML reader loops for ever on a processing instruction followed by
// text inside an element, and its recovery from a malformed tag makes "inside"
// hard to tell, so none may follow the start of the first element. Text that
// JUCE writes has none there.
bool hasInstructionAfterFirstElement (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && p[1] != '?' && p[1] != '!')
            return p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;
    return false;
}

// The reader recurses once per level, so a text nested hundreds of thousands
// deep would exhaust the stack.
bool nestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inTag = false;
    juce::juce_wchar quote = 0, previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); previous = *p, ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (inTag)
        {
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                inTag = false;
                if (previous == '/')
                    --depth;
            }
        }
        else if (c == '<' && p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            const int end = juce::CharacterFunctions::indexOf (p, juce::CharPointer_ASCII ("-->"));
            if (end < 0)
                return false;
            p += end + 2;
        }
        else if (c == '<' && p[1] == '/')
        {
            --depth;
        }
        else if (c == '<' && p[1] != '!' && p[1] != '?')
        {
            inTag = true;
            if (++depth > maxDepth)
                return true;
        }
    }
    return false;
}
} // namespace

bool isWellFormedText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    return juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size))
        && juce::CharPointer_UTF8::getBytesRequiredFor (text.getCharPointer()) == size;
}

bool isReadableXml (const juce::String& text, int maxDepth)
{
    return isWellFormedText (text) && ! hasInstructionAfterFirstElement (text) && ! nestsDeeperThan (text, maxDepth);
}

} // namespace quillmoor
