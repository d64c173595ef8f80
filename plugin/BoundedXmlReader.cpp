#include "BoundedXmlReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace
{
constexpr auto npos = std::string_view::npos;
constexpr std::array<std::string_view, 5> predefinedEntities { "amp", "quot", "apos", "lt", "gt" };

// Strict UTF-8 check of the text up to its first zero byte or `size`, whichever comes first:
// every lead byte must be followed by the continuation bytes (10xxxxxx) it announces, with no
// overlong forms, surrogates or values beyond U+10FFFF. JUCE's UTF-8 readers (the string's and
// the parser's) step over the continuation bytes that a lead byte announces without looking for
// the end, so text that is not valid UTF-8 would be read past its end.
bool isWellFormedUtf8 (const char* text, int size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (int i = 0; i < size && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        const auto extra = lead < 0x80                    ? 0
                           : lead >= 0xc2 && lead <= 0xdf ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : -1;

        if (extra < 0 || i + extra >= size + (extra == 0 ? 1 : 0))
            return false;

        for (int k = 1; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        const auto second = extra > 0 ? bytes[i + 1] : 0;

        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
            (lead == 0xf4 && second > 0x8f))
            return false;

        i += extra + 1;
    }

    return true;
}

bool isDigitIn (std::string_view digits, bool hexadecimal) noexcept
{
    return std::all_of (
        digits.begin(),
        digits.end(),
        [hexadecimal] (char c)
        { return (c >= '0' && c <= '9') || (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))); });
}

bool equalsIgnoringCase (std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() &&
           std::equal (
               a.begin(), a.end(), b.begin(), [] (char x, char y) { return (x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x) == y; });
}

// The length of the entity reference at the start of `text` (from its '&' to its ';'), or 0 when
// it is not one that the parser reads exactly and nothing beyond: one of the five predefined
// names, or a decimal (up to 12 digits) or hexadecimal (up to 8) character reference. For any
// other name the parser would skip ahead to the next ';' wherever it is, and a document without
// a document type has no other names.
size_t referenceLength (std::string_view text) noexcept
{
    const auto semicolon = text.substr (0, 16).find (';');

    if (semicolon == npos || semicolon < 2)
        return 0;

    const auto name = text.substr (1, semicolon - 1);
    const auto hexadecimal = name.size() > 2 && (name.substr (0, 2) == "#x" || name.substr (0, 2) == "#X");
    const auto valid = hexadecimal ? name.size() <= 10 && isDigitIn (name.substr (2), true)
                       : name[0] == '#'
                           ? name.size() >= 2 && name.size() <= 13 && isDigitIn (name.substr (1), false)
                           : std::any_of (predefinedEntities.begin(),
                                          predefinedEntities.end(),
                                          [name] (std::string_view predefined) { return equalsIgnoringCase (name, predefined); });

    return valid ? semicolon + 1 : 0;
}

// From just after a start tag's '<' to just past its '>', or npos when the tag holds a '<', a
// '&' outside a quoted value, a malformed reference inside one, or has no end.
size_t endOfStartTag (std::string_view text, size_t at, bool& selfClosing) noexcept
{
    for (char quote = 0; at < text.size(); ++at)
    {
        const auto c = text[at];

        if (c == '<')
            return npos;

        if (c == '&')
        {
            const auto length = quote != 0 ? referenceLength (text.substr (at)) : 0;

            if (length == 0)
                return npos;

            at += length - 1;
        }
        else if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            selfClosing = text[at - 1] == '/';
            return at + 1;
        }
    }

    return npos;
}

size_t skipPast (std::string_view text, size_t at, std::string_view terminator) noexcept
{
    const auto found = text.find (terminator, at);
    return found == npos ? npos : found + terminator.size();
}
} // namespace

bool BoundedXmlReader::isWithinBounds (const char* data, int size) noexcept
{
    if (data == nullptr || size <= 0)
        return false;

    // The parser reads up to the first zero byte.
    const std::string_view text (data, ::strnlen (data, (size_t) size));
    int depth = 0;

    // Reads the text as the parser does, where they could differ refusing it, so that every start
    // tag the parser descends into is counted here. Comments, processing instructions and
    // character data are skipped whole, as the parser skips them.
    for (size_t at = 0; at < text.size();)
    {
        const auto rest = text.substr (at);

        if (rest[0] == '&')
        {
            const auto length = referenceLength (rest);

            if (length == 0)
                return false;

            at += length;
        }
        else if (rest[0] != '<')
        {
            ++at;
        }
        else if (rest.starts_with ("<!--"))
        {
            at = skipPast (text, at + 4, "-->");
        }
        else if (rest.starts_with ("<![CDATA["))
        {
            at = skipPast (text, at + 9, "]]>");
        }
        else if (rest.starts_with ("<?"))
        {
            at = skipPast (text, at + 2, "?>");
        }
        else if (rest.starts_with ("<!"))
        {
            return false; // a document type, whose entities the parser would expand
        }
        else if (rest.starts_with ("</"))
        {
            depth = std::max (0, depth - 1);
            at = skipPast (text, at + 2, ">");
        }
        else
        {
            auto selfClosing = false;
            at = endOfStartTag (text, at + 1, selfClosing);

            if (! selfClosing && ++depth > maxDepth)
                return false;
        }

        if (at == npos)
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parse (const char* text, int size)
{
    if (text == nullptr || size <= 0 || ! isWellFormedUtf8 (text, size) || ! isWithinBounds (text, size))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, size));
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::readBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return nullptr;

    return parse (static_cast<const char*> (juce::addBytesToPointer (data, 8)), juce::jmin (sizeInBytes - 8, length));
}
