// quorby-host-check: the audio side of the checks in real hosts (tests/hosts/check-in-ardour.sh).
//   quorby-host-check signal STEREO.wav LEFT.wav RIGHT.wav
//       writes the test signal, 4 s of stereo at 48 kHz in 32-bit float, as one stereo file and
//       as one mono file a channel (the files of a host's region)
//   quorby-host-check same FROM TO EXPECTED ACTUAL
//       the two files hold the same samples from frame FROM up to frame TO, bit for bit
//   quorby-host-check frames FILE
//       prints how many frames FILE holds
//   quorby-host-check follows FROM TO LOW HIGH REFERENCE ACTUAL
//       between frames FROM and TO the level of ACTUAL, as a fraction of REFERENCE's, follows the
//       straight line from LOW to HIGH (REFERENCE is the render at the line's full scale)
// Prints what it found; exits 0 when the check holds, 1 when it does not, 2 for a command line it
// cannot use.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int signalFrames = 4 * 48000;

// A chord that swells from quiet to past full scale, so that every curve goes from gentle to
// hard over the four seconds, and a sweep that differs between the channels.
juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> signal (2, signalFrames);
    for (int i = 0; i < signalFrames; ++i)
    {
        const auto t = i / sampleRate;
        const auto swell = 0.05 + 0.3 * t;
        const auto chord = std::sin (juce::MathConstants<double>::twoPi * 98.0 * t) +
                           0.5 * std::sin (juce::MathConstants<double>::twoPi * 147.0 * t + 0.3) +
                           0.25 * std::sin (juce::MathConstants<double>::twoPi * 392.0 * t + 1.1);
        const auto sweep = 0.2 * std::sin (juce::MathConstants<double>::twoPi * (60.0 * t + 700.0 * t * t));
        signal.setSample (0, i, (float) (swell * chord + sweep));
        signal.setSample (1, i, (float) (swell * chord - sweep));
    }
    return signal;
}

// 32 bits a sample are written as floats: the host reads exactly the samples made here.
bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, int firstChannel, int channels)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromFloatArrays (audio.getArrayOfReadPointers() + firstChannel, channels, audio.getNumSamples());
}

std::optional<juce::AudioBuffer<float>> read (const juce::String& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (path)));
    if (reader == nullptr || reader->lengthInSamples > (1 << 26))
    {
        std::cerr << "quorby-host-check: cannot read " << path << '\n';
        return std::nullopt;
    }
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

bool sameLayout (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples())
        return true;
    std::cerr << "quorby-host-check: " << a.getNumChannels() << " channels of " << a.getNumSamples() << " frames against "
              << b.getNumChannels() << " of " << b.getNumSamples() << '\n';
    return false;
}

// The offset within a host block by which ACTUAL is EXPECTED moved later (or earlier, negative),
// if one makes the frames from FROM to TO equal: tells a host that misplaced the audio in time
// from a plug-in that made other samples.
std::optional<int>
offsetThatMatches (int from, int to, const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    for (int offset = -1024; offset <= 1024; ++offset)
    {
        auto matches = offset != 0;
        for (int i = std::max (from, from + offset); matches && i < std::min (to, to + offset); ++i)
            for (int c = 0; matches && c < expected.getNumChannels(); ++c)
                matches = juce::exactlyEqual (expected.getSample (c, i - offset), actual.getSample (c, i));
        if (matches)
            return offset;
    }
    return std::nullopt;
}

int same (int from, int to, const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    if (! sameLayout (expected, actual) || from < 0 || to <= from || to > actual.getNumSamples())
        return 1;

    int differing = 0, first = -1, notFinite = 0, zeros = 0;
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        for (int c = 0; c < expected.getNumChannels(); ++c)
            if (const auto e = expected.getSample (c, i), a = actual.getSample (c, i); e != a)
            {
                ++differing;
                zeros += juce::exactlyEqual (a, 0.0f) ? 1 : 0;
                notFinite += std::isfinite (a) ? 0 : 1;
                first = first < 0 ? i : first;
                peak = std::max (peak, (double) std::abs (e - a));
            }

    if (differing == 0)
    {
        std::cout << "the same, sample for sample, over frames " << from << " to " << to << '\n';
        return 0;
    }
    if (const auto offset = offsetThatMatches (from, to, expected, actual))
        std::cout << "moved by " << *offset << " frames, the samples are the same\n";
    std::cout << differing << " of " << (to - from) * expected.getNumChannels() << " samples differ, the first at frame " << first
              << ", by up to " << peak << "; " << notFinite << " of them are not finite, " << zeros
              << " are silence in the export\n";
    return 1;
}

double rms (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
        {
            const auto x = (double) audio.getSample (c, i);
            sum += x * x;
        }
    return std::sqrt (sum / (length * audio.getNumChannels()));
}

// The level is measured over windows of 100 ms; a host applies a new value at most one block
// (up to 1024 frames) late, and a window's RMS weights its louder end more, so each window may
// stray from the line by what the line moves in a window and a half plus two blocks.
int follows (
    int from, int to, double low, double high, const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& actual)
{
    if (! sameLayout (reference, actual) || from < 0 || to <= from || to > actual.getNumSamples())
        return 1;

    constexpr int window = 4800;
    const auto slope = (high - low) / (to - from);
    const auto tolerance = std::abs (slope) * (1.5 * window + 2048) + 1.0e-3;
    int failures = 0;
    for (int start = from; start + window <= to; start += window)
    {
        const auto expected = low + slope * (start + window / 2 - from);
        const auto measured = rms (actual, start, window) / rms (reference, start, window);
        const auto ok = std::abs (measured - expected) <= tolerance;
        failures += ok ? 0 : 1;
        std::cout << "frames " << start << " to " << start + window << ": level " << measured << ", line " << expected
                  << (ok ? "" : "  <- off the line") << '\n';
    }
    std::cout << (failures == 0 ? "the level follows the line" : "the level leaves the line") << " (tolerance " << tolerance
              << ")\n";
    return failures == 0 ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: quorby-host-check signal STEREO.wav LEFT.wav RIGHT.wav\n"
                 "       quorby-host-check same FROM TO EXPECTED ACTUAL\n"
                 "       quorby-host-check frames FILE\n"
                 "       quorby-host-check follows FROM TO LOW HIGH REFERENCE ACTUAL\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto file = [] (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };

    if (args.size() == 4 && args[0] == "signal")
    {
        const auto signal = testSignal();
        const auto ok =
            write (file (args[1]), signal, 0, 2) && write (file (args[2]), signal, 0, 1) && write (file (args[3]), signal, 1, 1);
        if (! ok)
            std::cerr << "quorby-host-check: cannot write the test signal\n";
        return ok ? 0 : 1;
    }
    if (args.size() == 5 && args[0] == "same")
    {
        const auto expected = read (args[3]), actual = read (args[4]);
        return expected && actual ? same (args[1].getIntValue(), args[2].getIntValue(), *expected, *actual) : 1;
    }
    if (args.size() == 2 && args[0] == "frames")
    {
        const auto audio = read (args[1]);
        if (audio)
            std::cout << audio->getNumSamples() << '\n';
        return audio ? 0 : 1;
    }
    if (args.size() == 7 && args[0] == "follows")
    {
        const auto reference = read (args[5]), actual = read (args[6]);
        return reference && actual ? follows (args[1].getIntValue(),
                                              args[2].getIntValue(),
                                              args[3].getDoubleValue(),
                                              args[4].getDoubleValue(),
                                              *reference,
                                              *actual)
                                   : 1;
    }
    return usage();
}
