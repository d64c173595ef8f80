#include "RenderOptions.h"

#include <variant>

juce::String RenderOptions::usage()
{
    return "usage: quorby-render [IN.wav|aif|flac] OUT.wav|aif|flac [--set ID=VALUE]... [--block N] [--float]\n"
           "                     [--load-state FILE] [--save-state FILE] [--plugin PATH] [--force]\n"
           "                     [--plot-curves FILE.png] [--plot-spectrum FILE.png] | --list\n"
           "With only OUT, a built-in demo signal is rendered.";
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
