// quorby-render: renders audio files through the built plug-in, loaded as a DAW loads it.
#include "BundleSearch.h"
#include "HostedQuorby.h"
#include "Plotter.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <unistd.h>
#include <variant>

namespace
{
constexpr double demoRate = 48000.0;

struct Failure
{
    juce::String message;
};

// A short stereo phrase: a decaying chord and a rising sweep, so harmonics and aliasing show.
juce::AudioBuffer<float> makeDemo()
{
    const auto length = (int) (4.0 * demoRate);
    juce::AudioBuffer<float> demo (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / demoRate;
        const auto envelope = std::exp (-1.5 * std::fmod (t, 1.0));
        const auto chord = std::sin (juce::MathConstants<double>::twoPi * 110.0 * t) +
                           0.6 * std::sin (juce::MathConstants<double>::twoPi * 164.8 * t) +
                           0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t);
        const auto sweep = std::sin (juce::MathConstants<double>::twoPi * (200.0 * t + 600.0 * t * t));
        demo.setSample (0, i, (float) (0.35 * envelope * chord + 0.25 * sweep));
        demo.setSample (1, i, (float) (0.35 * envelope * chord - 0.25 * sweep));
    }

    return demo;
}

struct Levels
{
    double peak = 0.0;
    double rms = 0.0;
    juce::int64 nonFinite = 0, count = 0;
};

// Peak and RMS of the finite samples; NaN and infinities are counted apart, never as silence.
Levels measure (const juce::AudioBuffer<float>& audio)
{
    Levels levels;
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto sample = (double) audio.getSample (c, i);

            if (! std::isfinite (sample))
            {
                ++levels.nonFinite;
                continue;
            }

            levels.peak = juce::jmax (levels.peak, std::abs (sample));
            sum += sample * sample;
        }
    }

    levels.count = (juce::int64) audio.getNumChannels() * audio.getNumSamples();
    const auto finite = levels.count - levels.nonFinite;
    levels.rms = finite > 0 ? std::sqrt (sum / (double) finite) : 0.0;
    return levels;
}

juce::String decibels (double gain)
{
    return juce::String (juce::Decibels::gainToDecibels (gain, -120.0), 1) + " dB";
}

void drawProgress (double fraction)
{
    const auto width = 40;
    const auto filled = (int) (fraction * width);
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.') << "] "
              << (int) (fraction * 100.0) << "%" << std::flush;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (input.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    const auto showProgress = isatty (STDERR_FILENO) != 0 && input.getNumSamples() > blockSize * 200;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
        block.setSize (input.getNumChannels(), length, false, false, true);

        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, length);

        plugin.processBlock (block, midi);

        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, length);

        if (showProgress && (start / blockSize) % 50 == 0)
            drawProgress ((double) start / input.getNumSamples());
    }

    if (showProgress)
    {
        drawProgress (1.0);
        std::cerr << "\n";
    }

    return output;
}

// Reads an audio file completely; the reader's details go to the writer later.
juce::AudioBuffer<float>
readAudio (const juce::File& file, juce::AudioFormatManager& formats, double& rate, int& bits, bool& isFloat)
{
    if (! file.existsAsFile())
        throw Failure { "no input file " + file.getFullPathName() };

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw Failure { "not an audio file that can be read (WAV, AIFF or FLAC): " + file.getFullPathName() };

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw Failure { "only mono or stereo files can be rendered; " + file.getFileName() + " has " +
                        juce::String (reader->numChannels) + " channels" };

    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
        throw Failure { file.getFileName() + " is too long" };

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    bits = (int) reader->bitsPerSample;
    isFloat = reader->usesFloatingPointData;
    return audio;
}

void writeAudio (
    const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits, juce::AudioFormatManager& formats)
{
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr)
        throw Failure { "cannot tell the output format from " + file.getFileName() + " (use .wav, .aif or .flac)" };

    if (! format->getPossibleBitDepths().contains (bits))
        throw Failure { format->getFormatName() + " cannot hold " + juce::String (bits) + "-bit samples" };

    // Written beside the destination and renamed when complete, so no partial file is left.
    const juce::TemporaryFile temporary (file);
    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            throw Failure { "cannot write to " + file.getParentDirectory().getFullPathName() };

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));

        if (writer == nullptr)
            throw Failure { "cannot write " + format->getFormatName() + " at " + juce::String (rate) + " Hz, " +
                            juce::String (bits) + " bits" };

        stream.release();

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw Failure { "writing " + file.getFullPathName() + " failed" };
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot write " + file.getFullPathName() };
}

// The six curves, probed through the loaded plug-in itself at 1x with the wet signal alone.
std::vector<plotter::Series> probeCurves (HostedQuorby& host, const juce::StringArray& names)
{
    std::vector<plotter::Series> curves;
    constexpr int length = 4096;
    auto& plugin = host.instance();

    for (int type = 0; type < 6; ++type)
    {
        host.set ("saturationType", juce::String (type));
        host.set ("oversampling", "1x");
        host.set ("drywet", "1");
        host.set ("bypass", "off");
        plugin.prepareToPlay (demoRate, length);

        juce::AudioBuffer<float> block (2, length);
        juce::MidiBuffer midi;
        block.clear();
        plugin.processBlock (block, midi); // the first block after a change is the dry one

        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, -1.5f + 3.0f * (float) i / (length - 1));

        const auto ramp = block;
        plugin.processBlock (block, midi);

        plotter::Series series { names[type], {} };

        for (int i = 64; i < length; i += 8)
            series.points.emplace_back (ramp.getSample (0, i), block.getSample (0, i));

        curves.push_back (std::move (series));
    }

    return curves;
}

// The bundle named by --plugin, else the first one found where hosts look.
juce::File locateBundle (const RenderOptions& options)
{
    if (options.plugin.has_value())
        return *options.plugin;

    // This build's own bundle counts only for the program in this build tree, never for an
    // installed copy of it.
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto fromBuildTree = program.isAChildOf (juce::File (QUORBY_BUILD_TREE));
    const BundleSearch search (fromBuildTree ? std::optional (juce::File (QUORBY_BUILT_BUNDLE)) : std::nullopt,
                               juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    if (const auto found = search.find())
        return *found;

    throw Failure { search.notFoundMessage() };
}

int run (const RenderOptions& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    HostedQuorby host;
    const auto bundle = locateBundle (options);

    if (options.list)
    {
        if (const auto error = host.load (bundle, demoRate, options.blockSize, 2); error.isNotEmpty())
            throw Failure { error };

        std::cout << "Loaded " << bundle.getFullPathName() << "\n" << host.describeParameters();
        return 0;
    }

    const auto fromFile = options.input != juce::File();

    if (fromFile && options.input == options.output)
        throw Failure { "the output would overwrite the input " + options.input.getFullPathName() };

    if (options.output.exists() && ! options.force)
        throw Failure { options.output.getFullPathName() + " exists (use --force to replace it)" };

    if (! options.output.getParentDirectory().isDirectory())
        throw Failure { "no folder " + options.output.getParentDirectory().getFullPathName() };

    double rate = demoRate;
    int bits = 24;
    bool isFloat = false;
    const auto input = fromFile ? readAudio (options.input, formats, rate, bits, isFloat) : makeDemo();
    const auto outputBits = options.floatOutput ? 32 : bits;

    if (formats.findFormatForFileExtension (options.output.getFileExtension()) == nullptr)
        throw Failure { "cannot tell the output format from " + options.output.getFileName() + " (use .wav, .aif or .flac)" };

    if (const auto error = host.load (bundle, rate, options.blockSize, input.getNumChannels()); error.isNotEmpty())
        throw Failure { error };

    if (options.loadState)
        if (const auto error = host.loadState (*options.loadState); error.isNotEmpty())
            throw Failure { error };

    for (const auto& [id, value] : options.settings)
        if (const auto error = host.set (id, value); error.isNotEmpty())
            throw Failure { error };

    if (options.plotCurves)
    {
        const auto saved = [&]
        {
            juce::MemoryBlock state;
            host.instance().getStateInformation (state);
            return state;
        }();

        const auto error = plotter::plot (
            *options.plotCurves,
            "Transfer curves (drive and output as set)",
            "input",
            "output",
            probeCurves (host,
                         { "tanh", "atan", "cubic soft clipper", "triangle wavefolding", "sine wavefolding", "BLAMP fold" }),
            false);
        host.instance().setStateInformation (saved.getData(), (int) saved.getSize());

        if (error.isNotEmpty())
            std::cerr << "quorby-render: " << error << "\n";
    }

    auto& plugin = host.instance();
    plugin.prepareToPlay (rate, options.blockSize);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto output = render (plugin, input, options.blockSize);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    plugin.releaseResources();

    // A render with NaN or infinite samples is broken, however quiet its finite part looks.
    if (const auto out = measure (output); out.nonFinite > 0)
        throw Failure { options.output.getFileName() + ": " + juce::String (out.nonFinite) + " of " + juce::String (out.count) +
                        " output samples are not finite (NaN or infinity); nothing written" };

    if (! fromFile)
        writeAudio (options.output.getSiblingFile ("demo-input.wav"), input, rate, outputBits, formats);

    writeAudio (options.output, output, rate, outputBits, formats);

    if (options.saveState)
        if (const auto error = host.saveState (*options.saveState); error.isNotEmpty())
            throw Failure { error };

    if (options.plotSpectrum)
        if (const auto error =
                plotter::plot (*options.plotSpectrum,
                               "Spectrum of the render (left channel)",
                               "frequency (Hz)",
                               "level (dBFS)",
                               { plotter::spectrum (input, rate, "input"), plotter::spectrum (output, rate, "output") },
                               true);
            error.isNotEmpty())
            std::cerr << "quorby-render: " << error << "\n";

    const auto duration = input.getNumSamples() / rate;
    const auto in = measure (input), out = measure (output);
    std::cout << options.output.getFileName() << ": " << juce::String (duration, 2) << " s, peak " << decibels (in.peak) << " -> "
              << decibels (out.peak) << ", RMS " << decibels (in.rms) << " -> " << decibels (out.rms) << ", "
              << juce::String (duration / juce::jmax (seconds, 1.0e-6), 1) << "x real time\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    if (args.contains ("--version"))
    {
        std::cout << "quorby-render " << QUORBY_VERSION << "\n";
        return 0;
    }

    const auto parsed = RenderOptions::parse (args);

    if (const auto* error = std::get_if<juce::String> (&parsed))
    {
        std::cerr << "quorby-render: " << *error << " (see --help)\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        return run (std::get<RenderOptions> (parsed));
    }
    catch (const Failure& failure)
    {
        std::cerr << "quorby-render: " << failure.message << "\n";
        return 1;
    }
}
