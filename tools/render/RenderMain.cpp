// quorby-render: renders audio files through the built plug-in, loaded as a DAW loads it.
#include "AudioFileFormats.h"
#include "BatchRunner.h"
#include "BundleSearch.h"
#include "CurveProbe.h"
#include "DemoSignal.h"
#include "FactoryPresets.h"
#include "HostedQuorby.h"
#include "InterruptCleanup.h"
#include "OutputFile.h"
#include "Plotter.h"
#include "RenderOptions.h"
#include "ResponseProbe.h"

#include <iostream>
#include <map>
#include <variant>

namespace
{
// Thrown to abandon the command; main() prints the message and exits with status 1.
struct Failure
{
    juce::String message;
};

// Unwraps a result that is either a value or an error message, throwing the message. `Value` must
// not itself be juce::String, as the alternatives are told apart by type. The value is moved out,
// so move-only results such as the unique_ptr from OutputFile::create() work.
template <typename Value> Value orFail (std::variant<Value, juce::String> result)
{
    if (auto* error = std::get_if<juce::String> (&result))
        throw Failure { *error };

    return std::move (std::get<Value> (result));
}

void orFail (const juce::String& error)
{
    if (error.isNotEmpty())
        throw Failure { error };
}

// The bundle named by --plugin, else the first one found where hosts look.
juce::File locateBundle (const RenderOptions& options)
{
    if (options.plugin.has_value())
        return *options.plugin;

    // This build's own bundle counts only for the program in its build tree, which names it in a
    // file beside the program, never for an installed copy.
    const auto marker =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quorby-render.bundle");
    // The marker's text is trimmed because a trailing newline would become part of the path.
    const BundleSearch search (marker.existsAsFile() ? std::optional (juce::File (marker.loadFileAsString().trim()))
                                                     : std::nullopt,
                               juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    if (const auto found = search.find())
        return *found;

    throw Failure { search.notFoundMessage() };
}

void requireFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        throw Failure { "no folder " + folder.getFullPathName() };

    // Tried rather than judged from permissions, which say nothing of read-only file systems.
    const auto probe = folder.getNonexistentChildFile (".quorby-write-check", ".tmp", false);

    if (! probe.create().wasOk())
        throw Failure { "cannot write to " + folder.getFullPathName() };

    // The probe's name was not in use before, so this removes nothing of the user's.
    probe.deleteFile();
}

// An output whose name gives no format written refuses the whole command.
void requireWritableFormat (const juce::File& output, bool inBatch)
{
    if (! AudioFileFormats::forExtension (output.getFileExtension()).has_value())
        throw Failure { AudioFileFormats::unknownFormat (output) + (inBatch ? "; choose one with --format" : "") };
}

// The renders a command asks for, after the checks that refuse the whole command.
std::vector<RenderJob> planJobs (const RenderOptions& options, const juce::File& demoInput)
{
    if (! options.isBatch())
    {
        const auto input = options.inputs.empty() ? demoInput : options.inputs.front();

        // Also catches `demo-input.wav` given as the only file, since the demo would be written to
        // that same path.
        if (input == options.output)
            throw Failure { "the output would overwrite the input " + input.getFullPathName() };

        if (! options.output.getParentDirectory().isDirectory())
            throw Failure { "no folder " + options.output.getParentDirectory().getFullPathName() };

        requireWritableFormat (options.output, false);
        return { { input, options.output } };
    }

    requireFolder (*options.outDir);
    std::vector<RenderJob> jobs;
    // Maps an output path to the input that claimed it first, to find two inputs with one
    // destination.
    std::map<juce::String, juce::File> claimed;

    for (const auto& input : options.inputs)
    {
        // With --format flac, `a/kick.wav` becomes `kick.flac`; without it the name stays. The
        // input's folder is dropped either way.
        const auto name =
            options.format.has_value() ? input.withFileExtension (*options.format).getFileName() : input.getFileName();
        const auto output = options.outDir->getChildFile (name);

        if (input == output)
            throw Failure { "the output would overwrite the input " + input.getFullPathName() };

        requireWritableFormat (output, true);

        // emplace() leaves an existing entry alone, so `other` then points at the earlier input.
        // `a/kick.wav` and `b/kick.wav` collide this way, as does one input listed twice.
        if (const auto [other, isNew] = claimed.emplace (output.getFullPathName(), input); ! isNew)
            throw Failure { other->second.getFullPathName() + " and " + input.getFullPathName() + " would both be written to " +
                            output.getFullPathName() };

        jobs.push_back ({ input, output });
    }

    return jobs;
}

void writeDemo (const juce::File& file, SampleFormat samples)
{
    const auto demo = demoSignal::make();
    auto output =
        orFail (OutputFile::create (file, (int) demoSignal::sampleRate, demo.getNumChannels(), samples, demo.getNumSamples()));

    if (! output->write (demo, demo.getNumSamples()))
        throw Failure { "cannot write " + file.getFullPathName() };

    // Until this succeeds the file has only its temporary name, and the job planned for it refers
    // to the final one.
    orFail (output->commit());
}

// Draws the plots asked for after a successful single render. The spectrum comes from the render's
// own outcome, while the curves and the response are measured now on `host`, which was given the
// same settings. A plot that fails is reported and the others are still drawn; the exit status
// stays 0.
void drawPlots (const RenderOptions& options, HostedQuorby& host, const JobOutcome& render, double sampleRate)
{
    const auto report = [] (const juce::String& error)
    {
        if (error.isNotEmpty())
            std::cerr << "quorby-render: " << error << "\n";
    };
    const auto band = std::make_pair (20.0, sampleRate / 2.0);

    if (options.plotSpectrum)
        report (plotter::plot (*options.plotSpectrum,
                               "Spectrum of the render, averaged over its length (left channel)",
                               { "frequency (Hz)", "level (dBFS)", true, band },
                               render.spectra));

    if (options.plotCurves)
        report (plotter::plot (*options.plotCurves,
                               "Transfer curves (drive and output as set)",
                               { "input", "output" },
                               probeCurves (host, demoSignal::sampleRate)));

    if (options.plotResponse)
        report (plotter::plot (*options.plotResponse,
                               "Magnitude response for a -60 dBFS signal, per oversampling factor (settings as set)",
                               { "frequency (Hz)", "gain (dB)", true, band },
                               responseProbe::measure (host, sampleRate, options.blockSize)));
}

void listPresets()
{
    // Names never hold two spaces running, so the first run of two or more ends the name.
    for (const auto& preset : FactoryPresets::library())
        std::cout << preset.name.paddedRight (' ', 22) << "  " << preset.category.paddedRight (' ', 12) << "  "
                  << preset.description << "\n";
}

// What a preset file saved by this command says of itself: a factory preset taken as it is
// keeps its name, category and description; anything else is the user's, named by its file.
void savePreset (HostedQuorby& host, const RenderOptions& options)
{
    const auto& file = *options.savePreset;
    const auto* factory = options.settings.preset.has_value() && options.settings.values.empty()
                              ? FactoryPresets::find (*options.settings.preset)
                              : nullptr;

    if (factory != nullptr)
        orFail (host.savePreset (file, factory->name, factory->category, factory->description));
    else
        orFail (host.savePreset (file, file.getFileNameWithoutExtension(), "User", {}));
}

// --save-state and --save-preset, with the settings as they were applied.
void saveSettings (HostedQuorby& host, const RenderOptions& options)
{
    if (options.saveState)
        orFail (host.saveState (*options.saveState));

    if (options.savePreset)
        savePreset (host, options);
}

// Carries out the parsed command and returns its exit status, 0 or 1; errors that end it early are
// thrown as Failure. The order matters: the settings and then all jobs are checked before the
// first audio is written.
int run (const RenderOptions& options)
{
    if (options.listPresets)
    {
        // Needs no plug-in, so this works where none is installed.
        listPresets();
        return 0;
    }

    const auto bundle = locateBundle (options);
    HostedQuorby host;
    // This instance checks the settings, saves them and serves the probes. The renders get the
    // bundle's path and the settings through BatchRunner instead.
    orFail (host.load (bundle, demoSignal::sampleRate, options.blockSize, 2));

    // Comes before configure(), so the parameters are listed as loaded, whatever --set says.
    if (options.list)
    {
        std::cout << "Loaded " << bundle.getFullPathName() << "\n" << host.describeParameters();
        return 0;
    }

    // Settings are checked once here, before any file is touched.
    orFail (host.configure (options.settings));

    if (! options.rendersAudio())
    {
        saveSettings (host, options);
        return 0;
    }

    const auto demoInput = options.output.getSiblingFile ("demo-input.wav");
    const auto jobs = planJobs (options, demoInput);

    // Comes after planJobs(), so a refused command leaves no demo file behind.
    if (! options.isBatch() && options.inputs.empty())
        writeDemo (demoInput, options.floatOutput ? SampleFormat::float32() : SampleFormat {});

    // These values are matched by position, so their order must follow the members of
    // BatchRunner's argument. A single render takes one job whatever -j says.
    BatchRunner runner ({ bundle,
                          options.settings,
                          options.blockSize,
                          options.isBatch() ? options.jobs : 1,
                          options.floatOutput,
                          options.force,
                          options.plotSpectrum.has_value() });
    ProgressBar progress;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto outcomes = runner.run (jobs, progress);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto failed = std::count_if (outcomes.begin(), outcomes.end(), [] (const auto& o) { return ! o.succeeded; });

    if (options.isBatch())
    {
        auto audio = 0.0;

        for (const auto& outcome : outcomes)
            audio += outcome.succeeded ? outcome.audioSeconds : 0.0;

        // 120 s of audio in 4 s is shown as 30.0x real time; the lower bound on `seconds` avoids
        // dividing by zero. Failed files add nothing to the audio length.
        std::cout << outcomes.size() << (outcomes.size() == 1 ? " file" : " files")
                  << (failed > 0 ? ", " + juce::String ((int) failed) + " failed" : juce::String()) << ": "
                  << juce::String (audio, 2) << " s of audio in " << juce::String (seconds, 2) << " s, "
                  << juce::String (audio / juce::jmax (seconds, 1.0e-6), 1) << "x real time\n";
    }

    // One failed file is enough to skip saving the settings and drawing the plots.
    if (failed > 0)
        return 1;

    // Saved before the plots are drawn, as the response probe changes the oversampling setting
    // while it measures.
    saveSettings (host, options);

    if (! options.isBatch())
        drawPlots (options, host, outcomes.front(), outcomes.front().sampleRate);

    return 0;
}
} // namespace

// Turns the arguments into options and maps the result to an exit status: 2 for a command line
// that cannot be used, otherwise what run() returns, or 1 when it throws a Failure.
int main (int argc, char** argv)
{
    const auto read = RenderOptions::readArguments (argc - 1, argv + 1);

    if (const auto* error = std::get_if<juce::String> (&read))
    {
        std::cerr << "quorby-render: " << *error << "\n";
        return 2;
    }

    const auto& args = std::get<juce::StringArray> (read);

    // Looked for anywhere in the line and before parsing, so `--block x --help` prints the help
    // instead of an error.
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

    // Comes before run(), so that the handling is in place when the first output is opened.
    interruptCleanup::install();
    // Declared outside the try block, so JUCE stays initialised until the hosted plug-in in run()
    // has been destroyed, also when a Failure unwinds it.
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
