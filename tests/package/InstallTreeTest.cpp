// What `cmake --install` puts where, with DESTDIR, as distributions build: every file at the place
// hosts, shells and man look under the prefix, and nothing else; and the Debian package is that
// tree below /usr with Debian's own conventions on top.
#include "Command.h"
#include "DebianPackage.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorby::test;

namespace
{
// The files below `folder`, as paths relative to it.
std::set<juce::String> filesBelow (const juce::File& folder)
{
    std::set<juce::String> files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files.insert (file.getRelativePathFrom (folder));

    return files;
}

// A staged install of this build under `prefix` (as "usr" or "usr/local").
std::set<juce::String> stagedInstall (const juce::File& stage, const juce::String& prefix)
{
    const auto result =
        run ({ "cmake", "--install", QUORBY_BUILD_DIR, "--prefix", "/" + prefix }, { { "DESTDIR", stage.getFullPathName() } });
    EXPECT_EQ (result.exitCode, 0) << result.errors;
    return filesBelow (stage.getChildFile (prefix));
}

std::set<juce::String> expectedFiles()
{
    const juce::String docs = "share/doc/tarnhollow-quorby/";
    std::set<juce::String> expected {
        "bin/quorby-render",
        "lib/vst3/TarnhollowQuorby.vst3/Contents/" QUORBY_BUNDLE_ARCH "-linux/TarnhollowQuorby.so",
        "lib/vst3/TarnhollowQuorby.vst3/Contents/Resources/moduleinfo.json",
        "share/man/man1/quorby-render.1",
        "share/bash-completion/completions/quorby-render",
        docs + "README.md",
        docs + "LICENSE",
        docs + "OFL-1.1.txt",
        docs + "guide.md",
        docs + "editor.png",
    };

    for (const auto& picture :
         juce::File (QUORBY_SOURCE_DIR).getChildFile ("docs/guide").findChildFiles (juce::File::findFiles, false))
        expected.insert (docs + "guide/" + picture.getFileName());

    for (const auto& name : factoryPresetNames())
        expected.insert ("share/vst3/presets/Velmor/TarnhollowQuorby/" + name + ".vstpreset");

    return expected;
}
} // namespace

TEST (InstallTree, HoldsExactlyTheExpectedFilesUnderEitherPrefix)
{
    for (const auto* prefix : { "usr", "usr/local" })
    {
        SCOPED_TRACE (prefix);
        const ScratchFolder stage ("quorby-install");
        EXPECT_EQ (stagedInstall (stage.get(), prefix), expectedFiles());
        EXPECT_EQ (filesBelow (stage.get()).size(), expectedFiles().size()) << "files outside the prefix";
    }
}

// The package adds its copyright, changelog and lintian overrides, compresses the manual page and
// keeps the licence texts in its copyright file alone, as Debian's packaging helpers do.
TEST (InstallTree, IsWhatTheDebianPackageHoldsBelowUsr)
{
    const ScratchFolder stage ("quorby-install");
    auto expected = stagedInstall (stage.get(), "usr");
    expected.erase ("share/man/man1/quorby-render.1");
    expected.erase ("share/doc/tarnhollow-quorby/LICENSE");
    expected.erase ("share/doc/tarnhollow-quorby/OFL-1.1.txt");
    expected.insert ({ "share/man/man1/quorby-render.1.gz",
                       "share/doc/tarnhollow-quorby/copyright",
                       "share/doc/tarnhollow-quorby/changelog.Debian.gz",
                       "share/lintian/overrides/tarnhollow-quorby" });

    const auto package = DebianPackage::fromThisBuild();
    ASSERT_TRUE (package.file().existsAsFile()) << package.file().getFullPathName() << " was not built";
    std::set<juce::String> packaged;

    for (const auto& entry : package.entries())
        if (! entry.permissions.startsWith ("d"))
            packaged.insert (entry.path.fromFirstOccurrenceOf ("./usr/", false, false));

    EXPECT_EQ (packaged, expected);
}
