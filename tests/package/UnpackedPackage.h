#pragma once

#include "DebianPackage.h"
#include "ScratchFolder.h"

namespace quorby::test
{
// This build's package, unpacked once per test run into a scratch folder (as dpkg-deb -x does,
// without installing anything on the machine).
class UnpackedPackage final
{
public:
    static const UnpackedPackage& get()
    {
        static const UnpackedPackage unpacked;
        return unpacked;
    }

    bool ok() const { return extracted; }
    juce::File path (const juce::String& relative) const { return root().getChildFile (relative); }
    juce::File bundle() const { return path ("usr/lib/vst3/TarnhollowQuorby.vst3"); }
    juce::File renderTool() const { return path ("usr/bin/quorby-render"); }

private:
    UnpackedPackage() :
        extracted (DebianPackage::fromThisBuild().extractTo (root()))
    {
    }

    juce::File root() const { return scratch.get().getChildFile ("root"); }

    ScratchFolder scratch { "quorby-package" };
    bool extracted;
};
} // namespace quorby::test
