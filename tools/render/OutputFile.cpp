#include "OutputFile.h"

#include "InterruptCleanup.h"

OutputFile::OutputFile (const juce::File& target, const juce::File& temporaryFile) :
    destination (target),
    partial (temporaryFile),
    cleanupSlot (interruptCleanup::add (temporaryFile))
{
}

OutputFile::~OutputFile()
{
    audio.reset();
    partial.deleteFile();
    interruptCleanup::remove (cleanupSlot);
}

std::variant<std::unique_ptr<OutputFile>, juce::String> OutputFile::create (const juce::File& destination,
                                                                            juce::AudioFormatManager& formats,
                                                                            double sampleRate,
                                                                            int numChannels,
                                                                            int bits,
                                                                            juce::int64 numSamples)
{
    auto* format = formats.findFormatForFileExtension (destination.getFileExtension());

    if (format == nullptr)
        return "cannot tell the output format from " + destination.getFileName() + " (use .wav, .aif or .flac)";

    if (! format->getPossibleBitDepths().contains (bits))
        return format->getFormatName() + " cannot hold " + juce::String (bits) + "-bit samples";

    // The AIFF writer keeps the data size in a signed 32-bit field; WAV turns into RF64 instead.
    if (const auto bytes = numSamples * numChannels * (bits / 8);
        dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr && bytes > std::numeric_limits<int>::max() - 65536)
        return destination.getFileName() + " would hold " + juce::String (bytes / (1 << 20)) +
               " MiB of samples, more than AIFF can (2 GiB); write .wav or .flac";

    const auto name =
        destination.getFileName() + ".quorby-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    std::unique_ptr<OutputFile> output (new OutputFile (destination, destination.getSiblingFile (name + ".tmp")));
    auto stream = output->partial.createOutputStream();

    if (stream == nullptr)
        return "cannot write to " + destination.getParentDirectory().getFullPathName();

    output->audio.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));

    if (output->audio == nullptr)
        return "cannot write " + format->getFormatName() + " at " + juce::String (sampleRate) + " Hz, " + juce::String (bits) +
               " bits";

    stream.release(); // the writer owns it now
    return output;
}

juce::String OutputFile::commit()
{
    audio.reset(); // writes the final header and closes the file

    if (! partial.moveFileTo (destination))
        return "cannot write " + destination.getFullPathName();

    return {};
}
