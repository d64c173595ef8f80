// Arbitrary bytes as quorby-render's command line (arguments split at NUL bytes): parsed as the
// program parses them, then every --set applied to the built module through the framework's VST3
// hosting, as the program applies them. A refusal is one non-empty line; a command line that
// parses keeps its values within the ranges the options promise; a setting either is refused in
// one line or leaves every parameter finite and in range, and the plug-in plays finite audio.
// Files named by options are never opened here: reading them is the other targets' work.
#include "AudioFileFormats.h"
#include "FiniteAudio.h"
#include "HostedInstance.h"
#include "Oracle.h"
#include "RenderOptions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 64;

bool isOneLine (const juce::String& message)
{
    return message.isNotEmpty() && ! message.containsAnyOf ("\r\n");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // As the program gets them: NUL-terminated byte strings.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    std::vector<const char*> arguments;

    for (std::size_t start = 0; start < size && arguments.size() < 64; start = bytes.find ('\0', start) + 1)
    {
        arguments.push_back (bytes.c_str() + start);

        if (bytes.find ('\0', start) == std::string::npos)
            break;
    }

    const auto read = RenderOptions::readArguments ((int) arguments.size(), arguments.data());

    if (const auto* refusal = std::get_if<juce::String> (&read))
    {
        check (isOneLine (*refusal), "a refusal is one line");
        return 0;
    }

    const auto parsed = RenderOptions::parse (std::get<juce::StringArray> (read));

    if (const auto* refusal = std::get_if<juce::String> (&parsed))
    {
        check (isOneLine (*refusal), "a refusal is one line");
        return 0;
    }

    auto options = std::get<RenderOptions> (parsed);
    check (options.blockSize >= 1 && options.blockSize <= 65536, "block size in range");
    check (options.jobs >= 1 && options.jobs <= RenderOptions::maximumJobs, "jobs in range");
    check (! options.format.has_value() || AudioFileFormats::forExtension (*options.format).has_value(), "a written format");
    check (! options.isBatch() || options.list || options.listPresets || ! options.inputs.empty(), "a batch has inputs");

    // The values alone: a preset or state names a file, read by the other targets.
    options.settings.preset.reset();
    options.settings.state.reset();
    auto& instance = hostedInstance<blockSize>().instance();

    if (const auto error = hostedInstance<blockSize>().configure (options.settings); error.isNotEmpty())
        check (isOneLine (error), "a refused setting is one line");

    for (const auto* parameter : instance.getParameters())
        check (std::isfinite (parameter->getValue()) && parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f,
               "every parameter finite and in range");

    check (processesFinitely (instance, blockSize), "the plug-in plays finite audio");
    return 0;
}
