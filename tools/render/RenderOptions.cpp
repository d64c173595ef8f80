#include "RenderOptions.h"

#include <variant>

juce::String RenderOptions::usage()
{
    // One option per line, starting with two spaces and its name: the manual page is checked
    // against these lines.
    return "usage: quorby-render [OPTION]... [IN.wav|aif|flac] OUT.wav|aif|flac\n"
           "       quorby-render --list [--plugin PATH]\n"
           "Renders an audio file (mono or stereo) through the Tarnhollow Quorby VST3 plug-in, loaded as a DAW\n"
           "loads it, at the file's own rate. With only OUT, a built-in demo signal is rendered.\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE        set a parameter: a number in range, a choice text or index, on/off\n"
           "  --load-state FILE     start from a state saved by --save-state (applied before --set)\n"
           "  --save-state FILE     save the plug-in's state after the render\n"
           "  --block N             host block size, 1 to 65536 (default 512)\n"
           "  --float               write 32-bit float samples instead of the input's bit depth\n"
           "  --force               replace an existing output\n"
           "  --plugin PATH         the VST3 bundle to load\n"
           "  --plot-curves FILE    draw the six transfer curves as a PNG (needs gnuplot)\n"
           "  --plot-spectrum FILE  draw the spectrum of input and output as a PNG (needs gnuplot)\n"
           "  --list                list the parameters and say which bundle was loaded\n"
           "  --help                print this help and exit\n"
           "  --version             print the version and exit\n"
           "\n"
           "Without --plugin, TarnhollowQuorby.vst3 is looked for in this order: the build's own bundle (for the\n"
           "program in its build tree), ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3.\n";
}

std::variant<RenderOptions, juce::String> RenderOptions::parse (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray files;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
                return false;

            value = args[++i];
            return true;
        };

        juce::String value;

        if (arg == "--list")
            options.list = true;
        else if (arg == "--float")
            options.floatOutput = true;
        else if (arg == "--force")
            options.force = true;
        else if (arg == "--set" || arg == "--block" || arg == "--plugin" || arg == "--load-state" || arg == "--save-state" ||
                 arg == "--plot-curves" || arg == "--plot-spectrum")
        {
            if (! needsValue (value))
                return arg + " needs a value";

            if (arg == "--set")
            {
                if (! value.containsChar ('='))
                    return "--set expects ID=VALUE, not '" + value + "'";

                options.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                               value.fromFirstOccurrenceOf ("=", false, false).trim().unquoted());
            }
            else if (arg == "--block")
            {
                options.blockSize = value.getIntValue();

                if (! value.containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
                    return "--block expects a whole number from 1 to 65536, not '" + value + "'";
            }
            else
            {
                const auto file = cwd.getChildFile (value);
                auto& target = arg == "--plugin"        ? options.plugin
                               : arg == "--load-state"  ? options.loadState
                               : arg == "--save-state"  ? options.saveState
                               : arg == "--plot-curves" ? options.plotCurves
                                                        : options.plotSpectrum;
                target = file;
            }
        }
        else if (arg.startsWith ("--"))
            return "unknown option " + arg;
        else
            files.add (arg);
    }

    if (options.list)
        return options;

    if (files.size() == 1)
        options.output = cwd.getChildFile (files[0]);
    else if (files.size() == 2)
    {
        options.input = cwd.getChildFile (files[0]);
        options.output = cwd.getChildFile (files[1]);
    }
    else
        return files.isEmpty() ? juce::String ("no output file given") : juce::String ("too many files given");

    return options;
}
