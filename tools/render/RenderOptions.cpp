/*
 * Turns the command line into a RenderOptions value, or into one message saying why it cannot.
 * readArguments() comes first: it checks the raw bytes and makes strings of them. parse() then
 * goes through these once, filling in options and setting file names aside. When all have been
 * read, it checks which options go together and gives the file names their roles. Whether the
 * files exist is not looked at here but left to the code that uses them.
 */
#include "RenderOptions.h"

#include "AudioFileFormats.h"
#include "UserText.h"

namespace
{
// Well-formed UTF-8: every sequence complete, with continuation bytes, not overlong, no surrogate,
// nothing past U+10FFFF. (The framework's own check lets malformed continuation bytes through,
// and its decoder then reads past the end.)
bool isUtf8 (const char* text)
{
    // Unsigned, so that bytes from 0x80 up compare as such where plain char is signed.
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    while (*bytes != 0)
    {
        const auto lead = *bytes++;

        if (lead < 0x80)
            continue;

        // Counts the continuation bytes the lead byte announces. 0 marks a byte that cannot start
        // a sequence: a stray continuation byte, 0xc0 and 0xc1, which could only begin overlong
        // forms, or 0xf5 and above, which lie past U+10FFFF.
        const auto extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : 0;

        if (extra == 0)
            return false;

        // The second byte's range rules out overlong forms, surrogates and code points too high.
        const auto low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const auto high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        // Also stops at the end of the text: a Latin-1 name ending in 0xe9 announces two more
        // bytes, but the terminating zero is below `low`, so nothing after it is read.
        if (*bytes < low || *bytes > high)
            return false;

        // The second byte was checked above, so i = 0 only steps over it.
        for (int i = 0; i < extra; ++i, ++bytes)
            if (i > 0 && (*bytes < 0x80 || *bytes > 0xbf))
                return false;
    }

    return true;
}

// Accepts plain digits, so no sign or space, though leading zeros pass. Six characters at most
// keep the value below 1000000, well inside int, before it is converted; a `maximum` beyond that
// would need a longer limit.
bool isWholeNumberIn (const juce::String& text, int minimum, int maximum)
{
    return text.isNotEmpty() && text.length() <= 6 && text.containsOnly ("0123456789") && text.getIntValue() >= minimum &&
           text.getIntValue() <= maximum;
}
} // namespace

juce::String RenderOptions::usage()
{
    // One option per line, starting with two spaces and its name: the manual page is checked
    // against these lines.
    return "usage: quorby-render [OPTION]... [IN] OUT.wav|aif|flac|caf|w64\n"
           "       quorby-render [OPTION]... --out-dir DIR IN...\n"
           "       quorby-render --list [--plugin PATH]\n"
           "       quorby-render --list-presets\n"
           "Renders audio files (mono or stereo) through the Tarnhollow Quorby VST3 plug-in, loaded as a DAW\n"
           "loads it, at each file's own rate. With only OUT, a built-in demo signal is rendered.\n"
           "Reads what libsndfile reads (WAV, RF64, W64, AIFF, AIFC, FLAC, CAF, Ogg Vorbis, Opus, MP3 and more);\n"
           "writes WAV, AIFF, FLAC, CAF or W64, by the output's extension.\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE        set a parameter: a number in range, a choice text or index, on/off\n"
           "  --load-state FILE     start from a state saved by --save-state (applied before --set)\n"
           "  --save-state FILE     save the plug-in's state with the settings given\n"
           "  --preset NAME|FILE    start from a factory preset (see --list-presets) or a .vstpreset file\n"
           "  --save-preset FILE    save the settings given as a .vstpreset file that hosts can load\n"
           "  --block N             host block size, 1 to 65536 (default 512)\n"
           "  --float               write 32-bit float samples instead of the input's bit depth\n"
           "  --force               replace existing outputs\n"
           "  --out-dir DIR         render every IN into DIR under its own file name\n"
           "  --format FORMAT       with --out-dir: write wav, aif, flac, caf or w64 (default: each input's)\n"
           "  -j N                  with --out-dir: render N files at once (default: the number of cores)\n"
           "  --plugin PATH         the VST3 bundle to load\n"
           "  --plot-curves FILE    draw the six transfer curves as a PNG (needs gnuplot)\n"
           "  --plot-spectrum FILE  draw the averaged spectrum of input and output as a PNG\n"
           "  --plot-response FILE  draw the magnitude response at each oversampling factor as a PNG\n"
           "  --list                list the parameters and say which bundle was loaded\n"
           "  --list-presets        list the factory presets: name, category, description\n"
           "  --help                print this help and exit\n"
           "  --version             print the version and exit\n"
           "\n"
           "Without --plugin, TarnhollowQuorby.vst3 is looked for in this order: the build's own bundle (for the\n"
           "program in its build tree), ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3.\n"
           "With only --save-state or --save-preset and no files, nothing is rendered.\n"
           "Exit status: 0 when every render succeeded, 1 when one failed, 2 for a command line it cannot use.\n";
}

// `count` leaves out the program's name, so argument 1 in the message is the first one the user
// typed.
std::variant<juce::StringArray, juce::String> RenderOptions::readArguments (int count, const char* const* arguments)
{
    juce::StringArray args;

    for (int i = 0; i < count; ++i)
    {
        // A byte sequence that is not UTF-8 (a Latin-1 file name, say) would be read past its end.
        if (! isUtf8 (arguments[i]))
            return "argument " + juce::String (i + 1) + " is not UTF-8 text";

        args.add (juce::CharPointer_UTF8 (arguments[i]));
    }

    return args;
}

std::variant<RenderOptions, juce::String> RenderOptions::parse (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray files;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Options that take the next argument as their value. One added here needs its own branch
    // below, or it ends up setting --out-dir, the last case of the chain.
    const juce::StringArray withValue {
        "--set",         "--block",         "--plugin",        "--load-state", "--save-state", "--preset", "--save-preset",
        "--plot-curves", "--plot-spectrum", "--plot-response", "--out-dir",    "--format",     "-j"
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--list")
            options.list = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--float")
            options.floatOutput = true;
        else if (arg == "--force")
            options.force = true;
        else if (withValue.contains (arg))
        {
            if (i + 1 >= args.size())
                return arg + " needs a value";

            // Takes the next argument whatever it looks like, so `--preset --list` asks for a
            // preset called `--list`. Stepping i keeps the loop from reading it again as an
            // option.
            const auto value = args[++i];

            if (arg == "--set")
            {
                if (! value.containsChar ('='))
                    return "--set expects ID=VALUE, not " + quoted (value);

                // Split at the first equals sign: `name=a=b` sets `name` to `a=b`. Repeated
                // options are all kept, in the order given.
                options.settings.values.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                                      value.fromFirstOccurrenceOf ("=", false, false).trim().unquoted());
            }
            else if (arg == "--block")
            {
                if (! isWholeNumberIn (value, 1, 65536))
                    return "--block expects a whole number from 1 to 65536, not " + quoted (value);

                options.blockSize = value.getIntValue();
            }
            else if (arg == "-j")
            {
                if (! isWholeNumberIn (value, 1, maximumJobs))
                    return "-j expects a whole number from 1 to " + juce::String (maximumJobs) + ", not " + quoted (value);

                options.jobs = value.getIntValue();
            }
            else if (arg == "--preset")
            {
                options.settings.preset = value;
            }
            else if (arg == "--format")
            {
                // The value has to equal the extension of the format it finds, so an alternative
                // spelling is refused even if forExtension() knows it. The test for a missing
                // format comes first and guards the access to `named`.
                if (const auto named = AudioFileFormats::forExtension (value); ! named || value != named->extension)
                    return "--format expects " + AudioFileFormats::extensions() + ", not " + quoted (value);

                options.format = value;
            }
            else
            {
                // A relative path is taken from the current folder; an absolute one is used as it
                // stands.
                const auto file = cwd.getChildFile (value);
                auto& target = arg == "--plugin"          ? options.plugin
                               : arg == "--load-state"    ? options.settings.state
                               : arg == "--save-state"    ? options.saveState
                               : arg == "--save-preset"   ? options.savePreset
                               : arg == "--plot-curves"   ? options.plotCurves
                               : arg == "--plot-spectrum" ? options.plotSpectrum
                               : arg == "--plot-response" ? options.plotResponse
                                                          : options.outDir;
                // Given twice, the later path wins.
                target = file;
            }
        }
        else if (arg.startsWith ("-") && arg != "-")
            return "unknown option " + quoted (arg);
        else
            files.add (arg);
    }

    // Listing ignores the rest, so the checks on combinations below do not apply.
    if (options.list || options.listPresets)
        return options;

    if (options.settings.preset.has_value() && options.settings.state.has_value())
        return juce::String ("--preset and --load-state both set every parameter: give one of them");

    // In a batch every file name is an input; `output` stays unset.
    if (options.isBatch())
    {
        if (files.isEmpty())
            return "no input files given for --out-dir";

        if (options.plotCurves || options.plotSpectrum || options.plotResponse)
            return "the plots describe one render; draw them without --out-dir";

        for (const auto& file : files)
            options.inputs.push_back (cwd.getChildFile (file));

        return options;
    }

    if (options.format.has_value())
        return "--format goes with --out-dir; a single output's extension names its format";

    // Nothing to render: `output` stays empty, which is how rendersAudio() knows. A plot needs a
    // render, so with one requested the missing output is an error below.
    if (files.isEmpty() && (options.saveState || options.savePreset) && ! options.plotCurves && ! options.plotSpectrum &&
        ! options.plotResponse)
        return options;

    if (files.isEmpty())
        return "no output file given";

    if (files.size() > 2)
        return "too many files given (use --out-dir DIR to render several)";

    // The last name is the output. With one name `inputs` stays empty, which stands for the demo
    // signal.
    if (files.size() == 2)
        options.inputs.push_back (cwd.getChildFile (files[0]));

    options.output = cwd.getChildFile (files[files.size() - 1]);
    return options;
}
