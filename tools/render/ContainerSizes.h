#pragma once

#include <juce_core/juce_core.h>

// The 64-bit sizes that W64, RF64 and CAF files declare, judged before libsndfile parses the
// header: its header readers round such sizes up and add offsets to them in signed 64-bit
// arithmetic, which overflows for sizes near 2^63 before anything can judge the file. Only those
// sizes are read; everything else stays the library's to judge.
namespace containerSizes
{
// False when the stream is a W64, RF64 or CAF file and one of those sizes is larger than the
// bytes from the start of its chunk to the end of the stream (a negative one counts as larger,
// apart from the "to the end" size a CAF data chunk may give). Leaves the stream at its start.
bool fitTheStream (juce::InputStream& stream);
} // namespace containerSizes
