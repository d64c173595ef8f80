// The release archive for other distributions that scripts/package.sh writes beside the Debian
// package, and the checksums of both.
#include "Command.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorby::test;

// Whole sets are compared, so an extra file in the archive fails this test just as a missing one
// does.
TEST (ReleaseArchive, HoldsTheBundleTheToolTheManualPageAndEveryLicenceText)
{
    const auto folder = juce::String ("TarnhollowQuorby-") + QUORBY_VERSION + "-linux-" QUORBY_BUNDLE_ARCH;
    const auto archive = juce::File (QUORBY_PACKAGE_DIR).getChildFile (folder + ".tar.gz");
    ASSERT_TRUE (archive.existsAsFile()) << archive.getFullPathName() << " was not built";

    std::set<juce::String> files;

    // tar ends the names of folders with a slash, so those entries are dropped. The top folder is
    // cut off, leaving plain "README.md" for that file. An entry outside the folder becomes an
    // empty string, which the expected set lacks.
    for (const auto& line : juce::StringArray::fromLines (run ({ "tar", "-tzf", archive.getFullPathName() }).output))
        if (line.isNotEmpty() && ! line.endsWith ("/"))
            files.insert (line.fromFirstOccurrenceOf (folder + "/", false, false));

    std::set<juce::String> expected {
        "TarnhollowQuorby.vst3/Contents/" QUORBY_BUNDLE_ARCH "-linux/TarnhollowQuorby.so",
        "TarnhollowQuorby.vst3/Contents/Resources/moduleinfo.json",
        "install.sh",
        "quorby-render",
        "quorby-render.1",
        "quorby-render.bash-completion",
        "README.md",
        "COPYRIGHT",
        "LICENSE",
        "OFL-1.1.txt",
        "GPL-3.txt",
        "Apache-2.0.txt",
    };

    for (const auto& name : factoryPresetNames())
        expected.insert ("presets/Velmor/TarnhollowQuorby/" + name + ".vstpreset");
    EXPECT_EQ (files, expected);
}

TEST (ReleaseArchive, ChecksumsMatchBothArtefacts)
{
    const juce::File folder (QUORBY_PACKAGE_DIR);
    const auto sums = folder.getChildFile ("SHA256SUMS").loadFileAsString();
    // sha256sum checks just the files the list names, so a list lacking one artefact could still
    // pass below.
    ASSERT_TRUE (sums.contains (".deb") && sums.contains (".tar.gz")) << sums;

    // Relative names in the list resolve against the working directory, hence env -C; --strict
    // makes a malformed line fail too.
    const auto check = run ({ "env", "-C", folder.getFullPathName(), "sha256sum", "--check", "--strict", "SHA256SUMS" });
    EXPECT_EQ (check.exitCode, 0) << check.output << check.errors;
}
