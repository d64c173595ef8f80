/*
 * Renders a list of files through the plug-in, several at a time, each with its own host and
 * worker thread. The calling thread opens files and sets up the host in start(), the worker does
 * nothing but Running::render(), and the calling thread then joins it and sums up in finish().
 * Workers announce themselves through a list guarded by a mutex. Each job ends in one JobOutcome,
 * whether it failed to start, failed while rendering or succeeded.
 */
#include "BatchRunner.h"

#include "InputFile.h"
#include "OutputFile.h"
#include "StreamingRender.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <numeric>
#include <thread>

namespace
{
juce::String decibels (double gain)
{
    // Gains below -120 dB, silence included, read as -120.0 dB.
    return juce::String (juce::Decibels::gainToDecibels (gain, -120.0), 1) + " dB";
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

// Everything one render needs, kept at a fixed address because the worker holds a plain pointer to
// it. Once the thread has started, the calling thread reads just `index`, `framesDone` and the
// input's length until it has joined.
struct BatchRunner::Running
{
    size_t index = 0;
    RenderJob job;
    std::unique_ptr<InputFile> input;
    std::unique_ptr<OutputFile> output;
    std::unique_ptr<HostedQuorby> host;
    RenderMeters meters;
    // Atomic because the worker advances it while the calling thread reads it for the progress
    // bar.
    std::atomic<juce::int64> framesDone { 0 };
    juce::String error;
    double started = 0.0, finished = 0.0;
    std::thread thread;

    // Joins before the members go, since render() uses them; destroying a std::thread that is
    // still joinable would also end the program.
    ~Running()
    {
        if (thread.joinable())
            thread.join();
    }

    // Runs on the worker thread.
    void render (int blockSize)
    {
        started = now();
        // An empty string means success, here and in the steps below; each later step runs only if
        // no error came before it.
        error = StreamingRender (host->instance(), blockSize).run (*input, *output, meters, framesDone);

        // A render with NaN or infinite samples is broken, however quiet its finite part looks.
        if (error.isEmpty() && meters.output.nonFinite() > 0)
            error = job.output.getFileName() + ": " + juce::String (meters.output.nonFinite()) + " of " +
                    juce::String (meters.output.samples()) + " output samples are not finite (NaN or infinity); nothing written";

        // The output is committed last, after the check for non-finite samples, so a broken render
        // is not committed.
        if (error.isEmpty())
            error = output->commit();

        output.reset();
        finished = now();
    }

    // A file without frames counts as done, which also avoids dividing by zero.
    double fractionDone() const
    {
        const auto length = input->lengthInFrames();
        return length > 0 ? (double) framesDone.load() / (double) length : 1.0;
    }
};

BatchRunner::BatchRunner (Settings runSettings) :
    settings (std::move (runSettings))
{
}

BatchRunner::~BatchRunner() = default;

// Prepares a job up to the point where its thread can start. On failure it returns null and leaves
// the reason in `failure.line`; the half-built Running is destroyed on the way out.
std::unique_ptr<BatchRunner::Running> BatchRunner::start (const RenderJob& job, JobOutcome& failure)
{
    auto running = std::make_unique<Running>();
    running->job = job;

    const auto fail = [&] (const juce::String& message)
    {
        failure.line = message;
        return nullptr;
    };

    auto opened = InputFile::open (job.input);

    if (const auto* error = std::get_if<juce::String> (&opened))
        return fail (*error);

    running->input = std::move (std::get<std::unique_ptr<InputFile>> (opened));
    const auto& input = *running->input;
    const auto numChannels = input.numChannels();
    const auto sampleRate = (double) input.sampleRate();

    // Tested before OutputFile::create(), so without --force an existing file is refused before
    // any output is set up.
    if (job.output.exists() && ! settings.force)
        return fail (job.output.getFullPathName() + " exists (use --force to replace it)");

    const auto samples = settings.floatOutput ? SampleFormat::float32() : input.sampleFormat();
    auto created = OutputFile::create (job.output, input.sampleRate(), numChannels, samples, input.lengthInFrames());

    if (const auto* error = std::get_if<juce::String> (&created))
        return fail (*error);

    running->output = std::move (std::get<std::unique_ptr<OutputFile>> (created));
    running->host = std::make_unique<HostedQuorby>();

    if (auto error = running->host->load (settings.bundle, sampleRate, settings.blockSize, numChannels); error.isNotEmpty())
        return fail (error);

    if (auto error = running->host->configure (settings.plugin); error.isNotEmpty())
        return fail (error);

    // The settings are applied before the plug-in is prepared, so it is prepared with them in
    // place.
    running->host->instance().prepareToPlay (sampleRate, settings.blockSize);

    if (settings.spectra)
    {
        running->meters.inputSpectrum = std::make_unique<SpectrumAverager> (sampleRate);
        running->meters.outputSpectrum = std::make_unique<SpectrumAverager> (sampleRate);
    }

    return running;
}

// Must be called after the worker has been joined: it shuts down the host and reads the meters and
// the error without a lock.
JobOutcome BatchRunner::finish (Running& running)
{
    running.host->instance().releaseResources();
    running.host.reset();

    JobOutcome outcome;
    const auto& input = *running.input;
    outcome.sampleRate = input.sampleRate();
    // Counts the frames actually rendered, not the length in the header, so a truncated file
    // reports what it really held.
    outcome.audioSeconds = (double) running.framesDone.load() / outcome.sampleRate;

    if (running.error.isNotEmpty())
    {
        outcome.line = running.error;
        return outcome;
    }

    if (input.endedEarly())
        outcome.warning = input.name() + " is truncated or damaged: its audio ends before its header says; rendered the " +
                          juce::String (running.framesDone.load()) + " frames it holds (" +
                          juce::String (outcome.audioSeconds, 2) + " s)";

    const auto& in = running.meters.input;
    const auto& out = running.meters.output;
    // At least a microsecond, so the speed below never divides by zero. For example, 60 s of audio
    // rendered in 2 s reads 30.0x real time.
    const auto seconds = juce::jmax (running.finished - running.started, 1.0e-6);
    outcome.succeeded = true;
    outcome.line = running.job.output.getFileName() + ": " + juce::String (outcome.audioSeconds, 2) + " s, peak " +
                   decibels (in.peak()) + " -> " + decibels (out.peak()) + ", RMS " + decibels (in.rms()) + " -> " +
                   decibels (out.rms()) + ", " + juce::String (outcome.audioSeconds / seconds, 1) + "x real time";

    // start() sets both spectra or neither, so testing one is enough.
    if (running.meters.inputSpectrum != nullptr)
        outcome.spectra = { running.meters.inputSpectrum->series ("input"), running.meters.outputSpectrum->series ("output") };

    return outcome;
}

std::vector<double> BatchRunner::progressWeights (const std::vector<RenderJob>& jobs, bool measured) const
{
    // Each file weighs as much as it is long, read from its header; one that cannot be read
    // fails at once and weighs nothing. Without a bar to draw, the headers are not opened twice.
    std::vector<double> weights (jobs.size(), 1.0);

    if (! measured)
        return weights;

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto opened = InputFile::open (jobs[i].input);
        const auto* input = std::get_if<std::unique_ptr<InputFile>> (&opened);
        weights[i] = input != nullptr ? (double) (*input)->lengthInFrames() : 0.0;
    }

    // If no file has a length to go by, they all count the same, which keeps the total above zero.
    if (std::accumulate (weights.begin(), weights.end(), 0.0) <= 0.0)
        std::fill (weights.begin(), weights.end(), 1.0);

    return weights;
}

// Keeps up to settings.jobs renders going and returns the outcomes in the order of `jobs`,
// whatever order they finish in. settings.jobs must be at least 1, or no job would start and the
// loop would not end.
std::vector<JobOutcome> BatchRunner::run (const std::vector<RenderJob>& jobs, ProgressBar& progress)
{
    const auto weights = progressWeights (jobs, progress.isVisible());
    const auto totalWeight = std::accumulate (weights.begin(), weights.end(), 0.0);
    auto finishedWeight = 0.0;
    std::vector<JobOutcome> outcomes (jobs.size());
    std::vector<std::unique_ptr<Running>> running;
    std::vector<Running*> done;
    std::mutex doneLock;
    std::condition_variable doneSignal;
    size_t next = 0;
    int finishedCount = 0;

    // Runs on the calling thread alone, so the counters and the printing need no lock.
    const auto report = [&] (size_t index, JobOutcome outcome)
    {
        if (outcome.warning.isNotEmpty())
            progress.print (std::cerr, "quorby-render: " + outcome.warning);

        if (outcome.succeeded)
            progress.print (std::cout, outcome.line);
        else
            progress.print (std::cerr, "quorby-render: " + outcome.line);

        outcomes[index] = std::move (outcome);
        finishedWeight += weights[index];
        ++finishedCount;
    };

    while (next < jobs.size() || ! running.empty())
    {
        // Fills the free slots. A job that cannot start is reported at once and takes no slot, so
        // the next one is tried straight away.
        while ((int) running.size() < settings.jobs && next < jobs.size())
        {
            const auto index = next++;
            JobOutcome failure;
            auto started = start (jobs[index], failure);

            if (started == nullptr)
            {
                report (index, std::move (failure));
                continue;
            }

            // Set before the thread starts, as the index is needed once the job comes back through
            // `done`.
            started->index = index;
            started->thread = std::thread (
                [this, job = started.get(), &done, &doneLock, &doneSignal]
                {
                    job->render (settings.blockSize);
                    const std::lock_guard lock (doneLock);
                    done.push_back (job);
                    doneSignal.notify_one();
                });
            // Moving the unique_ptr leaves the Running where it is, so the worker's pointer stays
            // valid.
            running.push_back (std::move (started));
        }

        std::vector<Running*> finished;
        {
            std::unique_lock lock (doneLock);
            // Wakes as soon as a job is done, or after 100 ms so that the progress bar moves
            // during long renders. The predicate also catches a job that finished before the wait
            // began.
            doneSignal.wait_for (lock, std::chrono::milliseconds (100), [&] { return ! done.empty(); });
            // Takes the whole list in one go, so workers are not held up while the jobs are summed
            // up below.
            finished.swap (done);
        }

        for (auto* job : finished)
        {
            // The worker adds itself to the list just before it returns, so this wait is short. It
            // has to come before finish(), and the erase last, because that destroys the job.
            job->thread.join();
            report (job->index, finish (*job));
            running.erase (std::find_if (running.begin(), running.end(), [job] (const auto& r) { return r.get() == job; }));
        }

        // Finished jobs count in full and running ones by their share: with weights 100 and 300,
        // the first done and the second halfway, the bar shows (100 + 150) / 400 = 0.625.
        auto progressed = finishedWeight;

        for (const auto& job : running)
            progressed += weights[job->index] * job->fractionDone();

        progress.show (totalWeight > 0.0 ? progressed / totalWeight : 1.0, finishedCount, (int) jobs.size());
    }

    progress.clear();
    return outcomes;
}
