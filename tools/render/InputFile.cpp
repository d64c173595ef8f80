/*
 * Opens audio through libsndfile from a JUCE stream and hands it out as blocks of separate
 * channels. Opening checks the container sizes, lets libsndfile parse the header, then refuses
 * unsuitable channel counts, rates and empty audio, so an existing object is ready to read. Source
 * keeps the stream and the decoder together for the object's lifetime. Signs of missing audio,
 * from the header at opening or from a short read later, gather in one flag.
 */
#include "InputFile.h"

#include "ContainerSizes.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace
{
// The cast is valid only because open passes exactly a juce::InputStream pointer as the user data.
juce::InputStream& streamOf (void* user)
{
    return *static_cast<juce::InputStream*> (user);
}

// libsndfile reads through these, so that a file and bytes in memory take one path.
SF_VIRTUAL_IO streamCallbacks()
{
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* user) -> sf_count_t { return streamOf (user).getTotalLength(); };
    io.tell = [] (void* user) -> sf_count_t { return streamOf (user).getPosition(); };
    // In a 100-byte stream at position 40, a SEEK_CUR of 1000 is limited to 60 and lands at 100,
    // the end. The position reached is returned, not the one asked for.
    io.seek = [] (sf_count_t offset, int whence, void* user) -> sf_count_t
    {
        auto& stream = streamOf (user);
        const auto length = stream.getTotalLength();
        const juce::int64 base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? length : 0;
        // Clamped before it is added: the library may ask for any offset a header declares.
        stream.setPosition (base + juce::jlimit (-base, length - base, (juce::int64) offset));
        return stream.getPosition();
    };
    io.read = [] (void* destination, sf_count_t count, void* user) -> sf_count_t
    {
        auto& stream = streamOf (user);
        sf_count_t done = 0;

        // One stream read takes an int count and may return less than asked, so pieces are
        // gathered until the count is met or the stream gives nothing more.
        while (done < count)
        {
            const auto piece = (int) juce::jmin (count - done, (sf_count_t) std::numeric_limits<int>::max());
            const auto got = stream.read (static_cast<char*> (destination) + done, piece);

            if (got <= 0)
                break;

            done += got;
        }

        return done;
    };
    // Files are opened for reading only, so this just reports that nothing was written.
    io.write = [] (const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    return io;
}

// libsndfile takes a data size that runs past the end of the file as far as the file goes, and
// notes it in its log as "data : CLAIMED (should be AVAILABLE)" ("SSND" in AIFF). The log quotes
// bytes of the file, which need not be text, so it is read as bytes.
bool headerClaimsMoreThanTheFileHolds (SNDFILE* file)
{
    // The array starts as zeros and its last byte is held back from the library, so the text
    // always ends inside it.
    std::array<char, 8192> log {};
    sf_command (file, SFC_GET_LOG_INFO, log.data(), (int) log.size() - 1);
    const std::string_view text (log.data());
    constexpr std::string_view should ("(should be");

    for (size_t start = 0; start < text.size();)
    {
        const auto end = std::min (text.find ('\n', start), text.size());
        auto line = text.substr (start, end - start);
        // Moved on before the checks below, because their continue would otherwise repeat the same
        // line forever. A last line without a newline ends at text.size(), which ends the loop.
        start = end + 1;
        line.remove_prefix (std::min (line.find_first_not_of (' '), line.size()));
        const auto colon = line.find (':');
        const auto note = line.find (should);

        if (! (line.starts_with ("data") || line.starts_with ("SSND")) || colon == line.npos || note == line.npos)
            continue;

        // The pieces are copied because strtoll needs a terminated string. "data : 1000 (should be
        // 600)" gives 1000 and 600, so the header claims too much; a claim below what is available
        // does not count.
        const auto claimed = std::strtoll (std::string (line.substr (colon + 1)).c_str(), nullptr, 10);
        const auto available = std::strtoll (std::string (line.substr (note + should.size())).c_str(), nullptr, 10);

        if (claimed > available)
            return true;
    }

    return false;
}

// libsndfile's reason for refusing a file, on one line. Its MP3 decoder reports a damaged stream
// as a file that does not exist, which the stream handed to it plainly does.
juce::String refusalReason (const char* text)
{
    // Each line-break character becomes one space, and the closing full stop goes because open
    // puts the reason in brackets.
    const auto reason = juce::String (text).replaceCharacters ("\r\n", "  ").trim().trimCharactersAtEnd (".");
    return reason.startsWith ("File does not exist") ? juce::String ("damaged, or not audio") : reason;
}
} // namespace

// The destructor body runs before the members are destroyed, so the stream is still there while
// sf_close runs. file stays null when opening failed.
struct InputFile::Source
{
    ~Source()
    {
        if (file != nullptr)
            sf_close (file);
    }

    std::unique_ptr<juce::InputStream> stream;
    SF_VIRTUAL_IO io = streamCallbacks();
    SF_INFO info {};
    SNDFILE* file = nullptr;
    bool claimsMore = false;
};

// source is declared before cameUpShort and so is filled first; claimsMore is read through the
// member because opened is empty by then.
InputFile::InputFile (std::unique_ptr<Source> opened, const juce::String& name) :
    source (std::move (opened)),
    fileName (name),
    cameUpShort (source->claimsMore)
{
}

// Defined here because Source must be a complete type where its unique_ptr is destroyed.
InputFile::~InputFile() = default;

std::variant<std::unique_ptr<InputFile>, juce::String> InputFile::open (const juce::File& file)
{
    if (! file.existsAsFile())
        return "no input file " + file.getFullPathName();

    auto stream = file.createInputStream();

    if (stream == nullptr)
        return "cannot read " + file.getFullPathName();

    return open (std::move (stream), file.getFullPathName());
}

std::variant<std::unique_ptr<InputFile>, juce::String> InputFile::open (std::unique_ptr<juce::InputStream> stream,
                                                                        const juce::String& name)
{
    auto source = std::make_unique<Source>();
    source->stream = std::move (stream);

    if (! containerSizes::fitTheStream (*source->stream))
        return "not an audio file that can be read: " + name + " (its header claims more bytes than the file holds)";

    source->file = sf_open_virtual (&source->io, SFM_READ, &source->info, source->stream.get());

    // With no file to ask, sf_strerror (nullptr) gives the error of the failed open.
    if (source->file == nullptr)
        return "not an audio file that can be read: " + name + " (" + refusalReason (sf_strerror (nullptr)) + ")";

    const auto& info = source->info;

    if (info.channels < 1 || info.channels > 2)
        return "only mono or stereo files can be rendered; " + name + " has " + juce::String (info.channels) + " channels";

    if (info.samplerate < lowestRate || info.samplerate > highestRate)
        return name + " is at " + juce::String (info.samplerate) + " Hz; hosts run at " + juce::String (lowestRate) + " to " +
               juce::String (highestRate) + " Hz";

    if (info.frames <= 0)
        return name + " holds no audio";

    source->claimsMore = headerClaimsMoreThanTheFileHolds (source->file);
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<InputFile> (new InputFile (std::move (source), name));
}

int InputFile::sampleRate() const
{
    return source->info.samplerate;
}

int InputFile::numChannels() const
{
    return source->info.channels;
}

juce::int64 InputFile::lengthInFrames() const
{
    return source->info.frames;
}

int InputFile::formatCode() const
{
    return source->info.format;
}

SampleFormat InputFile::sampleFormat() const
{
    switch (source->info.format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return { 8, false };
        case SF_FORMAT_PCM_16: return { 16, false };
        case SF_FORMAT_PCM_32: return { 32, false };
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return SampleFormat::float32();
        // Takes in 24-bit PCM as well as the compressed encodings.
        default: return { 24, false };
    }
}

bool InputFile::holdsPlainIntegers() const
{
    switch (source->info.format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: return true;
        default: return false;
    }
}

// libsndfile delivers interleaved frames, which are split by channel: frame 3 of channel 1 in a
// stereo file sits at 3 * 2 + 1 = 7. Samples of the destination beyond the returned count are left
// as they were.
int InputFile::read (juce::AudioBuffer<float>& destination)
{
    const auto channels = numChannels();
    const auto wanted = destination.getNumSamples();
    jassert (destination.getNumChannels() == channels);
    interleaved.resize ((size_t) (wanted * channels));

    const auto got = wanted > 0 ? (int) sf_readf_float (source->file, interleaved.data(), wanted) : 0;

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = destination.getWritePointer (channel);

        for (int frame = 0; frame < got; ++frame)
            samples[frame] = interleaved[(size_t) (frame * channels + channel)];
    }

    // Added before the check, so a normal last block is not taken for a loss: of 1000 announced
    // frames read in blocks of 512, 512 + 488 reaches 1000, while 512 + 400 stops at 912 and sets
    // the flag.
    framesRead += got;

    // A short read before the announced length, or a decoder that gave up, ends the audio early.
    if (got < wanted && (framesRead < lengthInFrames() || sf_error (source->file) != SF_ERR_NO_ERROR))
        cameUpShort = true;

    return got;
}

// Can be true before the first read, if the header claimed too much, and once true it stays true.
bool InputFile::endedEarly() const
{
    return cameUpShort;
}
