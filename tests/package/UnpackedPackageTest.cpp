// The package's files, unpacked into a scratch folder and run from there: the packaged
// quorby-render and bundle must render exactly what this build's own tool and bundle render.
#include "UnpackedPackage.h"
#include "Command.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

using namespace quorby::test;

namespace
{
struct UnpackedPackageTest : testing::Test
{
    const UnpackedPackage& unpacked = UnpackedPackage::get();
    ScratchFolder scratch { "quorby-unpacked" };

    void SetUp() override { ASSERT_TRUE (unpacked.ok()) << "the package was not built or did not unpack"; }
};

struct Render
{
    const char* name;
    juce::StringArray settings;
};

// Names the case in the test list instead of dumping its bytes.
[[maybe_unused]] void PrintTo (const Render& render, std::ostream* stream)
{
    *stream << render.name;
}

struct RendersLikeTheBuild : UnpackedPackageTest, testing::WithParamInterface<Render>
{
};
} // namespace

TEST_P (RendersLikeTheBuild, ByteForByte)
{
    // No input file: both render the built-in demo signal.
    const auto render = [&] (const juce::File& tool, const juce::File& bundle, const juce::String& folder)
    {
        const auto output = scratch.get().getChildFile (folder).getChildFile ("out.wav");
        output.getParentDirectory().createDirectory();
        juce::StringArray command { tool.getFullPathName(), output.getFullPathName(), "--plugin", bundle.getFullPathName() };
        command.addArray (GetParam().settings);
        const auto result = run (command);
        EXPECT_EQ (result.exitCode, 0) << result.errors;
        return output;
    };

    const auto fromPackage = render (unpacked.renderTool(), unpacked.bundle(), "package");
    const auto fromBuild = render (juce::File (QUORBY_RENDER_TOOL), juce::File (QUORBY_VST3_BUNDLE), "build");

    ASSERT_GT (fromBuild.getSize(), 48000);
    EXPECT_TRUE (fromPackage.hasIdenticalContentTo (fromBuild));
}

INSTANTIATE_TEST_SUITE_P (
    UnpackedPackage,
    RendersLikeTheBuild,
    testing::Values (
        Render { "Defaults", {} },
        // Odd host blocks, the dearest curve at the highest factor.
        Render { "SineFoldAt8xInBlocksOf333AsFloat",
                 { "--set", "saturationType=sine wavefolding", "--set", "oversampling=8x", "--block", "333", "--float" } }),
    [] (const auto& tested) { return std::string (tested.param.name); });

TEST_F (UnpackedPackageTest, PrintsItsVersionAndUsage)
{
    const auto version = run ({ unpacked.renderTool().getFullPathName(), "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output, juce::String ("quorby-render ") + QUORBY_VERSION + "\n");

    const auto help = run ({ unpacked.renderTool().getFullPathName(), "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: quorby-render")) << help.output;
    EXPECT_TRUE (help.errors.isEmpty()) << help.errors;
}

TEST_F (UnpackedPackageTest, ListsFromAnyFolderWithTheBundleInTheUsersVst3Folder)
{
    // As after an install: no --plugin, run from a folder outside any build tree.
    const auto home = scratch.get().getChildFile ("home");
    const auto installed = home.getChildFile (".vst3/TarnhollowQuorby.vst3");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    ASSERT_TRUE (unpacked.bundle().copyDirectoryTo (installed));

    const auto listing = run ({ "env", "-C", scratch.get().getFullPathName(), unpacked.renderTool().getFullPathName(), "--list" },
                              { { "HOME", home.getFullPathName() } });

    EXPECT_EQ (listing.exitCode, 0) << listing.errors;
    EXPECT_TRUE (listing.output.contains (installed.getFullPathName())) << listing.output;
    EXPECT_TRUE (listing.output.contains ("saturationType")) << listing.output;
}
