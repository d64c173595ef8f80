#pragma once

#include <juce_core/juce_core.h>

// The sizes that W64, RF64, CAF and AU files declare, judged before libsndfile parses the header:
// its header readers round such sizes up and add offsets to them in signed arithmetic (64-bit
// for the first three, 32-bit for AU), which overflows for sizes near the type's limit before
// anything can judge the file. Only those sizes are read; everything else stays the library's.
namespace containerSizes
{
// False when the stream is a W64, RF64 or CAF file and one of those sizes is larger than the
// bytes from the start of its chunk to the end of the stream (a negative one counts as larger,
// apart from the "to the end" size of CAF's audio), or an AU file whose audio offset and size add
// up past 32 bits. Leaves the stream at its start.
bool fitTheStream (juce::InputStream& stream);
} // namespace containerSizes
