// The check that stands before the framework's recursive XML parser: it must count every level
// the parser would descend into, even where a malformed document would make the two read the
// text differently.
#include "BoundedXmlReader.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

using namespace quorby::test;

namespace
{
bool withinBounds (const juce::String& text)
{
    return BoundedXmlReader::isWithinBounds (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}
} // namespace

TEST (BoundedXmlReader, CountsTheLevelsTheParserWouldDescendInto)
{
    const auto deepest = BoundedXmlReader::maxDepth;
    const auto tooDeep = repeated ("<a>", deepest + 1) + repeated ("</a>", deepest + 1);

    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };

    const Case cases[] = {
        { "our own document", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <P><C id=\"x\" value=\"1\"/></P>", true },
        { "at the bound", repeated ("<a>", deepest) + repeated ("</a>", deepest), true },
        { "one past the bound", tooDeep, false },
        { "past the bound, never closed", repeated ("<a>", deepest + 1), false },
        { "self-closing elements do not nest", "<r>" + repeated ("<a/>", 1000) + "</r>", true },
        { "siblings do not nest", "<r>" + repeated ("<a></a>", 1000) + "</r>", true },
        { "attributes with '>' and '/>' in their values", "<r>" + repeated ("<a x=\"/>\" y='>'>", deepest) + "</r>", false },
        { "markup in a comment is skipped", "<r><!--" + tooDeep + "--></r>", true },
        { "markup in character data is skipped", "<r><![CDATA[" + tooDeep + "]]></r>", true },
        { "markup in a processing instruction is skipped", "<r><?pi " + tooDeep + "?></r>", true },
        // The parser ends the document at the root's end tag; extra end tags cannot buy depth.
        { "extra end tags before deep nesting", "<r>" + repeated ("</x>", 100) + tooDeep + "</r>", false },
        { "predefined and character references", "<r a=\"&amp;&LT;&#65;&#x41;&#X4a;\">&quot;&apos;&gt;</r>", true },
        // A name the parser does not know makes it skip to the next ';', wherever that is: in
        // this document it would skip the end tags and read the start tags as nested.
        { "an unknown entity in a value", repeated ("<a x=\"&q\"></a>;\">", deepest + 1), false },
        { "an unknown entity in text", "<r>&q;</r>", false },
        { "a reference without its ';'", "<r>&amp</r>", false },
        { "an over-long character reference", "<r>&#1234567890123;</r>", false },
        { "a character reference without digits", "<r a=\"&#;\"/>", false },
        { "a '<' inside a tag", "<r><a <!-- x --> b=\"1\"></a></r>", false },
        { "a '<' inside a value", "<r><a b=\"<c>\"></a></r>", false },
        { "a '&' between attributes", "<r><a &amp; b=\"1\"></a></r>", false },
        { "a document type", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", false },
        { "an unterminated comment", "<r><!-- </r>", false },
        { "an unterminated start tag", "<r><a b=\"1\"", false },
        { "empty text", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withinBounds (c.text), c.accepted) << c.name;
}

TEST (BoundedXmlReader, ReadsOnlyUpToTheBlockAndItsFirstZeroByte)
{
    // The bytes after a zero byte are not the parser's: nesting there does not count.
    const auto tail = repeated ("<a>", 1000);
    juce::MemoryOutputStream text;
    text << "<r/>";
    text.writeByte (0);
    text << tail;
    EXPECT_TRUE (BoundedXmlReader::isWithinBounds (static_cast<const char*> (text.getData()), (int) text.getDataSize()));

    // A block whose length cuts the text reads only that much.
    const juce::String document = "<r x=\"1\"/>" + tail;
    juce::MemoryOutputStream block;
    block.write ("VC2!", 4);
    block.writeInt (10);
    block << document;
    const auto element = BoundedXmlReader::readBlock (block.getData(), (int) block.getDataSize());
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("x"), "1");

    // Not UTF-8: refused before the parser sees it.
    const char notUtf8[] = "<r x=\"\xc3\"/>";
    EXPECT_EQ (BoundedXmlReader::parse (notUtf8, (int) sizeof (notUtf8) - 1), nullptr);
}
