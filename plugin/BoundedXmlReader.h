#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way in for XML that comes from outside (a host's saved state, a state file). The
// framework's parser, its tree conversion and its destructors call themselves once per level of
// nesting, so a document nested deeply enough overflows whatever stack the caller runs on. Here
// the text is checked first, in one pass that neither recurses nor allocates, and only text that
// stays within the bounds reaches the parser.
class BoundedXmlReader final
{
public:
    // Our own documents are two levels deep (a root and its children). A document nested deeper
    // than this is unusable; the bound keeps the parse within a few kilobytes of stack even on a
    // host's smallest threads.
    static constexpr int maxDepth = 32;

    // The document of a block in the framework's binary-XML layout (the magic "VC2!", the text's
    // length as a signed 32-bit value, the text), or nullptr when the block is unusable. The
    // text is cut to the block, as the framework's own reader does.
    static std::unique_ptr<juce::XmlElement> readBlock (const void* data, int sizeInBytes);

    // The document of UTF-8 text of `size` bytes (or up to its first zero byte), or nullptr when
    // it is not well-formed UTF-8, is out of bounds or does not parse.
    static std::unique_ptr<juce::XmlElement> parse (const char* text, int size);

    // Whether the framework's parser may see this text: nesting no deeper than maxDepth, and no
    // markup that the parser would read differently from this check (a '<' inside a tag, a
    // document type declaration with entities it would expand, a malformed entity reference
    // that would make it skip ahead). Well-formed XML without a document type passes.
    static bool isWithinBounds (const char* text, int size) noexcept;

    BoundedXmlReader() = delete;
};
