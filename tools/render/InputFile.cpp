#include "InputFile.h"

// Passes reads through and, once armed after the header has been parsed, remembers whether the
// file ran out under a read of sample data.
class InputFile::WatchedStream final : public juce::InputStream
{
public:
    explicit WatchedStream (std::unique_ptr<juce::InputStream> fileStream) :
        inner (std::move (fileStream))
    {
    }

    // WAV and AIFF readers ask for exactly the sample data the header announces, so any short
    // read means the file ends early. FLAC's decoder reads ahead in large pieces and gets a short
    // one at the end of every whole file; there the file ends early when the decoder finds nothing
    // left (it asks whether the stream is exhausted before each read) while samples are missing.
    void arm (bool readerReadsAhead)
    {
        armed = true;
        readsAhead = readerReadsAhead;
    }

    bool cameUpShort() const { return shortRead; }

    juce::int64 getTotalLength() override { return inner->getTotalLength(); }
    bool isExhausted() override
    {
        const auto exhausted = inner->isExhausted();
        shortRead = shortRead || (armed && readsAhead && exhausted);
        return exhausted;
    }

    juce::int64 getPosition() override { return inner->getPosition(); }
    bool setPosition (juce::int64 position) override { return inner->setPosition (position); }

    int read (void* destination, int bytes) override
    {
        const auto got = inner->read (destination, bytes);
        shortRead = shortRead || (armed && bytes > 0 && got < (readsAhead ? 1 : bytes));
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> inner;
    bool armed = false, readsAhead = false, shortRead = false;
};

InputFile::InputFile (const juce::File& file, std::unique_ptr<juce::AudioFormatReader> reader, WatchedStream& stream) :
    source (file),
    audio (std::move (reader)),
    watched (stream)
{
    watched.arm (audio->getFormatName().containsIgnoreCase ("FLAC"));
}

InputFile::~InputFile() = default;

bool InputFile::endedEarly() const
{
    return watched.cameUpShort();
}

std::variant<std::unique_ptr<InputFile>, juce::String> InputFile::open (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! file.existsAsFile())
        return "no input file " + file.getFullPathName();

    auto fileStream = file.createInputStream();

    if (fileStream == nullptr)
        return "cannot read " + file.getFullPathName();

    auto stream = std::make_unique<WatchedStream> (std::move (fileStream));
    auto& watched = *stream;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return "not an audio file that can be read (WAV, AIFF or FLAC): " + file.getFullPathName();

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "only mono or stereo files can be rendered; " + file.getFileName() + " has " + juce::String (reader->numChannels) +
               " channels";

    return std::unique_ptr<InputFile> (new InputFile (file, std::move (reader), watched));
}
