// The order in which quorby-render looks for the plug-in without --plugin, in a scratch tree.
#include "BundleSearch.h"

#include <gtest/gtest.h>

namespace
{
struct BundleSearchTest : testing::Test
{
    // Members initialise in this order, and the paths below build on those above them.
    // TemporaryFile just picks a name, so nothing is on disk until a test creates it.
    juce::TemporaryFile folder { "search" };
    juce::File root = folder.getFile();
    juce::File home = root.getChildFile ("home/user");
    juce::File built = root.getChildFile ("build/TarnhollowQuorby.vst3");
    juce::File user = home.getChildFile (".vst3/TarnhollowQuorby.vst3");
    juce::File local = root.getChildFile ("usr/local/lib/vst3/TarnhollowQuorby.vst3");
    juce::File system = root.getChildFile ("usr/lib/vst3/TarnhollowQuorby.vst3");
};
} // namespace

TEST_F (BundleSearchTest, TakesTheFirstBundleInTheHostsOrder)
{
    struct Case
    {
        const char* name;
        std::vector<juce::File> present;
        // Whether the search is given the build bundle as a candidate at all.
        bool fromBuildTree;
        std::optional<juce::File> expected;
    };

    const std::vector<Case> cases {
        { "everywhere, in the build tree", { built, user, local, system }, true, built },
        { "everywhere, installed program", { built, user, local, system }, false, user },
        { "build bundle not built yet", { user, local, system }, true, user },
        { "local before system", { local, system }, false, local },
        { "system only", { system }, true, system },
        { "nowhere", {}, true, std::nullopt },
    };

    for (const auto& c : cases)
    {
        // Bundles left from the case before would otherwise be found. Deleting a root that does
        // not exist yet also succeeds.
        ASSERT_TRUE (root.deleteRecursively());

        for (const auto& bundle : c.present)
            ASSERT_TRUE (bundle.createDirectory());

        // The last argument takes the place of "/", which keeps the system folders inside the
        // scratch tree. The first two cases have the same bundles on disk and differ just in the
        // first argument: built wins with it, user without it.
        const BundleSearch search (c.fromBuildTree ? std::optional (built) : std::nullopt, home, root);
        EXPECT_EQ (search.find(), c.expected) << c.name;
    }

    // A file of the bundle's name is no bundle.
    ASSERT_TRUE (root.deleteRecursively());
    ASSERT_TRUE (user.getParentDirectory().createDirectory());
    ASSERT_TRUE (user.replaceWithText ("not a bundle"));
    EXPECT_EQ (BundleSearch (std::nullopt, home, root).find(), std::nullopt);
}

TEST_F (BundleSearchTest, AMissingBundleNamesEveryPlaceInOneLine)
{
    const BundleSearch search (built, home, root);
    const auto message = search.notFoundMessage();

    EXPECT_FALSE (message.containsChar ('\n'));
    int last = -1;

    // Each place must begin after the one before it, so the order is checked too. An absent place
    // gives -1, which fails even at the first step because last starts at -1.
    for (const auto& place : { built, user, local, system })
    {
        const auto at = message.indexOf (place.getFullPathName());
        EXPECT_GT (at, last) << place.getFullPathName() << " in " << message;
        last = at;
    }

    EXPECT_FALSE (BundleSearch (std::nullopt, home, root).notFoundMessage().contains (built.getFullPathName()));
}
