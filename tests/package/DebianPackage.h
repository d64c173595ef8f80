#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace quorby::test
{
// A built .deb file, read through dpkg-deb: its control fields, its file list, its files.
class DebianPackage final
{
public:
    struct Entry
    {
        juce::String permissions; // as ls shows them, e.g. "-rw-r--r--"
        juce::String owner;       // "user/group"
        juce::String path;        // "./usr/bin/..."
    };

    // The package scripts/package.sh made from this build for the running machine's architecture.
    static DebianPackage fromThisBuild();

    explicit DebianPackage (juce::File debFile);

    const juce::File& file() const { return deb; }
    juce::String field (const juce::String& name) const;
    std::vector<Entry> entries() const;

    // Unpacks the files (dpkg-deb -x) into `folder`; false if dpkg-deb fails.
    bool extractTo (const juce::File& folder) const;

    static juce::String architecture();

private:
    juce::File deb;
};
} // namespace quorby::test
