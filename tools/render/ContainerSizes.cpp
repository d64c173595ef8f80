#include "ContainerSizes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The bytes at `position`, or false where the stream ends first.
template <size_t size> bool readAt (juce::InputStream& stream, juce::int64 position, std::array<std::uint8_t, size>& bytes)
{
    return stream.setPosition (position) && stream.read (bytes.data(), (int) size) == (int) size;
}

std::uint64_t littleEndian64 (const std::uint8_t* bytes)
{
    std::uint64_t value = 0;

    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];

    return value;
}

std::uint64_t bigEndian64 (const std::uint8_t* bytes)
{
    std::uint64_t value = 0;

    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];

    return value;
}

bool startsWith (const std::uint8_t* bytes, const char* tag)
{
    return std::memcmp (bytes, tag, 4) == 0;
}

// Sizes are unsigned here, so a negative one is larger than any stream.
bool fits (std::uint64_t size, juce::int64 start, juce::int64 length)
{
    return start <= length && size <= (std::uint64_t) (length - start);
}

// W64: a 16-byte name and a little-endian size that counts the 24 bytes of both; the "riff"
// chunk's size is the file's. Of the others, only the "fmt " and "data" chunks' sizes reach the
// library's arithmetic, and its walk to them is not one to follow (after the audio it goes on
// from 24 bytes further than the chunk ends, and a size below 24 takes it backwards), so every
// place in the file that names either chunk is judged, wherever it lies.
bool w64Fits (juce::InputStream& stream, juce::int64 start, juce::int64 length)
{
    constexpr size_t nameSize = 16, headerSize = 24;
    constexpr std::uint8_t guidTail[] = { 0xf3, 0xac, 0xd3, 0x11, 0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
    const auto names = [&] (const std::uint8_t* bytes)
    {
        return (startsWith (bytes, "fmt ") || startsWith (bytes, "data")) && std::memcmp (bytes + 4, guidTail, nameSize - 4) == 0;
    };

    std::array<std::uint8_t, headerSize> riff {};

    if (! readAt (stream, start, riff) || ! fits (littleEndian64 (riff.data() + nameSize), start, length))
        return false;

    // Read in blocks that overlap by a header less one byte, so that no header is cut.
    std::vector<std::uint8_t> block (1 << 16);
    auto blockStart = start;

    while (stream.setPosition (blockStart))
    {
        const auto got = stream.read (block.data(), (int) block.size());

        for (size_t i = 0; (int) (i + headerSize) <= got; ++i)
            if (names (block.data() + i) &&
                ! fits (littleEndian64 (block.data() + i + nameSize), blockStart + (juce::int64) i, length))
                return false;

        if (got < (int) block.size())
            return true;

        blockStart += (juce::int64) (block.size() - headerSize + 1);
    }

    return true;
}

// RF64: RIFF's chunks with 32-bit sizes, and the 64-bit sizes of the file and of its audio in
// the first "ds64" chunk (the library ignores any later one).
bool rf64Fits (juce::InputStream& stream, juce::int64 start, juce::int64 length)
{
    std::array<std::uint8_t, 24> chunk {};

    for (auto position = start + 12; readAt (stream, position, chunk);)
    {
        if (startsWith (chunk.data(), "ds64"))
            return fits (littleEndian64 (chunk.data() + 8), start, length) &&
                   fits (littleEndian64 (chunk.data() + 16), start, length);

        if (startsWith (chunk.data(), "data"))
            return true; // audio before any 64-bit size: the library takes the 32-bit one

        position += 8 + (juce::int64) (littleEndian64 (chunk.data() + 4) & 0xffffffff);
    }

    return true;
}

// CAF: a 4-byte type and a signed big-endian size of what follows; an audio chunk of size -1
// runs to the end of the file.
bool cafFits (juce::InputStream& stream, juce::int64 start, juce::int64 length)
{
    std::array<std::uint8_t, 12> chunk {};

    for (auto position = start + 8; readAt (stream, position, chunk);)
    {
        const auto size = bigEndian64 (chunk.data() + 4);

        if (startsWith (chunk.data(), "data") && size == ~std::uint64_t { 0 })
            return true;

        if (! fits (size, position + 12, length))
            return false;

        position += 12 + (juce::int64) size;
    }

    return true;
}

// AU: the offset of the audio and its size, signed 32-bit values, big-endian after ".snd" and
// little-endian after "dns."; a size of -1 means "to the end". The library adds the two in 32-bit
// arithmetic (unless the size is -1), and takes a sum past the end of the file as a file cut
// short: only a sum that leaves 32 bits is refused.
bool auFits (const std::array<std::uint8_t, 12>& head)
{
    const auto bigEndian = startsWith (head.data(), ".snd");
    const auto field = [&] (int at)
    {
        std::uint32_t value = 0;

        for (int i = 0; i < 4; ++i)
            value |= (std::uint32_t) head[(size_t) (at + (bigEndian ? i : 3 - i))] << (8 * (3 - i));

        return (juce::int64) (std::int32_t) value;
    };
    const auto offset = field (4), size = field (8), sum = offset + size;

    return size == -1 || (sum >= std::numeric_limits<std::int32_t>::min() && sum <= std::numeric_limits<std::int32_t>::max());
}

// The library skips ID3v2 tags in front of any container: each is 10 bytes and a size in four
// 7-bit bytes.
juce::int64 pastId3Tags (juce::InputStream& stream, juce::int64 length)
{
    juce::int64 position = 0;
    std::array<std::uint8_t, 10> tag {};

    while (readAt (stream, position, tag) && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3')
    {
        const auto size = (juce::int64) ((tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f));

        if (position + 10 + size >= length)
            break;

        position += 10 + size;
    }

    return position;
}
} // namespace

bool containerSizes::fitTheStream (juce::InputStream& stream)
{
    const auto length = stream.getTotalLength();
    const auto start = pastId3Tags (stream, length);
    std::array<std::uint8_t, 12> head {};
    auto fit = true;

    if (readAt (stream, start, head))
    {
        if (startsWith (head.data(), "riff"))
            fit = w64Fits (stream, start, length);
        else if (startsWith (head.data(), "RF64") && startsWith (head.data() + 8, "WAVE"))
            fit = rf64Fits (stream, start, length);
        else if (startsWith (head.data(), "caff"))
            fit = cafFits (stream, start, length);
        else if (startsWith (head.data(), ".snd") || startsWith (head.data(), "dns."))
            fit = auFits (head);
    }

    stream.setPosition (0);
    return fit;
}
