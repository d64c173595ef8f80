/*
 * Every query runs dpkg or dpkg-deb anew through run() and parses the text it prints; the object
 * keeps nothing but the path, and the constructor does not check that the file exists. Only
 * extractTo looks at an exit code, so the other queries return whatever the command's output
 * yields.
 */
#include "DebianPackage.h"

#include "Command.h"

namespace quorby::test
{
DebianPackage DebianPackage::fromThisBuild()
{
    return DebianPackage (
        juce::File (QUORBY_PACKAGE_DIR)
            .getChildFile (juce::String ("tarnhollow-quorby_") + QUORBY_VERSION + "-1_" + architecture() + ".deb"));
}

DebianPackage::DebianPackage (juce::File debFile) :
    deb (std::move (debFile))
{
}

juce::String DebianPackage::architecture()
{
    return run ({ "dpkg", "--print-architecture" }).output.trim();
}

juce::String DebianPackage::field (const juce::String& name) const
{
    return run ({ "dpkg-deb", "--field", deb.getFullPathName(), name }).output.trim();
}

std::vector<DebianPackage::Entry> DebianPackage::entries() const
{
    std::vector<Entry> list;

    // "drwxr-xr-x root/root         0 2026-12-13 01:02 ./usr/bin/"
    for (const auto& line : juce::StringArray::fromLines (run ({ "dpkg-deb", "--contents", deb.getFullPathName() }).output))
    {
        auto words = juce::StringArray::fromTokens (line, " ", {});
        // The size column is padded with runs of spaces, whose empty words would inflate the
        // count; the sample line gives exactly six.
        words.removeEmptyStrings();

        // The path is everything from the sixth word on: preset names hold spaces.
        if (words.size() >= 6)
            list.push_back ({ words[0], words[1], line.substring (line.indexOf (" ./") + 1) });
    }

    return list;
}

bool DebianPackage::extractTo (const juce::File& folder) const
{
    // If the folder cannot be created, && stops before dpkg-deb starts.
    return folder.createDirectory() && run ({ "dpkg-deb", "-x", deb.getFullPathName(), folder.getFullPathName() }).exitCode == 0;
}
} // namespace quorby::test
