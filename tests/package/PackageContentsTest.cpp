// The Debian package that scripts/package.sh builds from this tree: what it holds, how its
// control file describes it, and whether its dependencies are those of its binaries.
#include "Command.h"
#include "DebianPackage.h"
#include "UnpackedPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace quorby::test;

namespace
{
const juce::String bundleInPackage = "usr/lib/vst3/TarnhollowQuorby.vst3";
const juce::String sharedObject = bundleInPackage + "/Contents/" QUORBY_BUNDLE_ARCH "-linux/TarnhollowQuorby.so";

juce::File sourceFile (const juce::String& relative)
{
    return juce::File (QUORBY_SOURCE_DIR).getChildFile (relative);
}

juce::String gunzip (const juce::File& file)
{
    juce::FileInputStream compressed (file);
    juce::GZIPDecompressorInputStream text (&compressed, false, juce::GZIPDecompressorInputStream::gzipFormat);
    return text.readEntireStreamAsString();
}

// The file a path finally names, through every symbolic link (/lib is one on merged-/usr systems).
std::string canonical (const juce::String& path)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical (path.toStdString(), error);
    return error ? std::string() : resolved.string();
}

// The libraries a binary names as needed ("libc.so.6", ...).
std::set<juce::String> neededLibraries (const juce::File& binary)
{
    std::set<juce::String> names;

    for (const auto& line : juce::StringArray::fromLines (run ({ "readelf", "-d", binary.getFullPathName() }).output))
        if (line.contains ("(NEEDED)"))
            names.insert (line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));

    return names;
}

// The libraries a binary names as needed, mapped to the packages that hold them on this machine.
std::map<juce::String, juce::String> owningPackages (const juce::File& binary)
{
    std::map<juce::String, juce::String> owners;
    const auto resolved = juce::StringArray::fromLines (run ({ "ldd", binary.getFullPathName() }).output);

    for (const auto& soname : neededLibraries (binary))
    {
        owners[soname] = "(no package holds " + soname + ")";
        std::string library;

        // "libFLAC.so.12 => /lib/x86_64-linux-gnu/libFLAC.so.12 (0x...)", and for the dynamic
        // loader "/lib64/ld-linux-x86-64.so.2 (0x...)"
        for (const auto& candidate : resolved)
        {
            const auto entry = candidate.trim();
            const auto path = (entry.contains (" => ") ? entry.fromFirstOccurrenceOf (" => ", false, false) : entry)
                                  .upToFirstOccurrenceOf (" (", false, false);

            if (entry.startsWith (soname + " ") || path.endsWith ("/" + soname))
                library = canonical (path);
        }

        // "libflac12:amd64: /usr/lib/x86_64-linux-gnu/libFLAC.so.12"
        for (const auto& match : juce::StringArray::fromLines (run ({ "dpkg", "-S", soname }).output))
            if (! library.empty() && canonical (match.fromLastOccurrenceOf (": ", false, false).trim()) == library)
                owners[soname] = match.upToFirstOccurrenceOf (":", false, false);
    }

    return owners;
}

// The libraries that have one name on every system the release is for, from
// packaging/shared-libraries, where the systems it was checked against stand beside them.
std::set<juce::String> sharedLibraryNames()
{
    std::set<juce::String> names;

    for (const auto& line : juce::StringArray::fromLines (sourceFile ("packaging/shared-libraries").loadFileAsString()))
        if (const auto name = line.upToFirstOccurrenceOf ("#", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
            name.isNotEmpty())
            names.insert (name);

    return names;
}

// Whether a package version meets a relation's constraint ("libc6 (>= 2.34)"; none: any version).
bool meets (const juce::String& version, const juce::String& relation)
{
    const auto constraint = relation.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false).trim();

    if (constraint.isEmpty())
        return true;

    const auto operation = constraint.upToFirstOccurrenceOf (" ", false, false);
    const auto wanted = constraint.fromFirstOccurrenceOf (" ", false, false).trim();
    return run ({ "dpkg", "--compare-versions", version, operation, wanted }).exitCode == 0;
}

struct PackageContents : testing::Test
{
    const DebianPackage package = DebianPackage::fromThisBuild();
    const UnpackedPackage& unpacked = UnpackedPackage::get();

    void SetUp() override
    {
        ASSERT_TRUE (package.file().existsAsFile()) << package.file().getFullPathName() << " was not built";
        ASSERT_TRUE (unpacked.ok()) << "dpkg-deb -x failed on " << package.file().getFullPathName();
    }
};
} // namespace

TEST_F (PackageContents, HoldsExactlyTheExpectedFilesOwnedByRootWithDebiansModes)
{
    std::map<juce::String, juce::String> expected {
        { "./usr/bin/quorby-render", "-rwxr-xr-x" },
        { "./" + sharedObject, "-rw-r--r--" },
        { "./" + bundleInPackage + "/Contents/Resources/moduleinfo.json", "-rw-r--r--" },
        { "./usr/share/man/man1/quorby-render.1.gz", "-rw-r--r--" },
        { "./usr/share/bash-completion/completions/quorby-render", "-rw-r--r--" },
        { "./usr/share/doc/tarnhollow-quorby/copyright", "-rw-r--r--" },
        { "./usr/share/doc/tarnhollow-quorby/changelog.Debian.gz", "-rw-r--r--" },
        { "./usr/share/lintian/overrides/tarnhollow-quorby", "-rw-r--r--" },
        { "./usr/share/doc/tarnhollow-quorby/README.md", "-rw-r--r--" },
        { "./usr/share/doc/tarnhollow-quorby/guide.md", "-rw-r--r--" },
        { "./usr/share/doc/tarnhollow-quorby/editor.png", "-rw-r--r--" },
    };

    for (const auto& picture : sourceFile ("docs/guide").findChildFiles (juce::File::findFiles, false))
        expected["./usr/share/doc/tarnhollow-quorby/guide/" + picture.getFileName()] = "-rw-r--r--";

    // The factory presets, where hosts look for every user's presets of the plug-in.
    const auto presetNames = factoryPresetNames();
    ASSERT_GE (presetNames.size(), 12);

    for (const auto& name : presetNames)
        expected["./usr/share/vst3/presets/Velmor/TarnhollowQuorby/" + name + ".vstpreset"] = "-rw-r--r--";

    std::map<juce::String, juce::String> files;

    for (const auto& entry : package.entries())
    {
        EXPECT_EQ (entry.owner, "root/root") << entry.path;

        if (entry.permissions.startsWith ("d"))
            EXPECT_EQ (entry.permissions, "drwxr-xr-x") << entry.path;
        else
            files[entry.path] = entry.permissions;
    }

    EXPECT_EQ (files, expected);
}

TEST_F (PackageContents, ControlFieldsDescribeASoundPackageOfThisVersion)
{
    const std::map<juce::String, juce::String> expected {
        { "Package", "tarnhollow-quorby" },
        { "Version", juce::String (QUORBY_VERSION) + "-1" },
        { "Architecture", DebianPackage::architecture() },
        { "Section", "sound" },
        { "Priority", "optional" },
        { "Maintainer", "Quorby Developers <dev@velmor.invalid>" },
    };

    for (const auto& [name, value] : expected)
        EXPECT_EQ (package.field (name), value) << name;

    EXPECT_TRUE (package.field ("Description").startsWith ("saturator and wave-folder audio effect"));

    // Installed-Size is in KiB and counts at least the two binaries.
    const auto binaries = unpacked.path (sharedObject).getSize() + unpacked.renderTool().getSize();
    EXPECT_GE (package.field ("Installed-Size").getLargeIntValue() * 1024, binaries);
}

TEST_F (PackageContents, DependsOnThePackageOfEveryLibraryTheBinariesNeedAndNothingElse)
{
    std::set<juce::String> owners;

    for (const auto& binary : { unpacked.renderTool(), unpacked.path (sharedObject) })
        for (const auto& [soname, owner] : owningPackages (binary))
            owners.insert (owner);

    // Sanity: the binaries link the C and C++ run times and the system's FreeType and PNG libraries.
    ASSERT_GE (owners.size(), 5u);

    std::set<juce::String> depends;

    for (const auto& relation : juce::StringArray::fromTokens (package.field ("Depends"), ",", {}))
    {
        const auto name = relation.trim().upToFirstOccurrenceOf (" ", false, false);
        depends.insert (name);
        // dpkg-shlibdeps writes the minimum version each binary's symbols need.
        EXPECT_TRUE (relation.contains ("(>= ")) << relation;
    }

    EXPECT_EQ (depends, owners);
}

TEST_F (PackageContents, BinariesAreStrippedOfSymbolsAndDebugSections)
{
    for (const auto& binary : { unpacked.renderTool(), unpacked.path (sharedObject) })
    {
        const auto sections = run ({ "readelf", "-S", "--wide", binary.getFullPathName() }).output;
        ASSERT_TRUE (sections.contains (".text")) << binary.getFullPathName();

        for (const auto* unwanted : { ".symtab", ".debug_", ".comment" })
            EXPECT_FALSE (sections.contains (unwanted)) << binary.getFullPathName() << " has " << unwanted;
    }
}

TEST_F (PackageContents, ShipsTheRepositoryManualPageCompletionAndTheBuiltBundleManifest)
{
    EXPECT_EQ (gunzip (unpacked.path ("usr/share/man/man1/quorby-render.1.gz")),
               sourceFile ("docs/quorby-render.1").loadFileAsString());
    EXPECT_EQ (unpacked.path ("usr/share/bash-completion/completions/quorby-render").loadFileAsString(),
               sourceFile ("packaging/quorby-render.bash-completion").loadFileAsString());

    const auto manifest = unpacked.path (bundleInPackage + "/Contents/Resources/moduleinfo.json");
    EXPECT_TRUE (
        manifest.hasIdenticalContentTo (juce::File (QUORBY_VST3_BUNDLE).getChildFile ("Contents/Resources/moduleinfo.json")));

    const auto changelog = gunzip (unpacked.path ("usr/share/doc/tarnhollow-quorby/changelog.Debian.gz"));
    EXPECT_TRUE (changelog.startsWith (juce::String ("tarnhollow-quorby (") + QUORBY_VERSION + "-1) ")) << changelog;
}

TEST_F (PackageContents, CopyrightNamesEveryLicenceAndGivesItsText)
{
    const auto text = unpacked.path ("usr/share/doc/tarnhollow-quorby/copyright").loadFileAsString();
    ASSERT_TRUE (text.startsWith ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));

    // Paragraphs are separated by blank lines; a Files paragraph names its licence, a paragraph
    // that starts with License: gives the licence's text.
    std::map<juce::String, juce::String> licenceOfFiles;
    std::map<juce::String, int> textLines;

    for (const auto& paragraph : juce::StringArray::fromTokens (text.replace ("\n\n", "\x01"), "\x01", {}))
    {
        const auto lines = juce::StringArray::fromLines (paragraph.trim());
        juce::String files, name;

        for (const auto& line : lines)
        {
            if (line.startsWith ("Files: "))
                files = line.fromFirstOccurrenceOf (": ", false, false);
            else if (line.startsWith ("License: "))
                name = line.fromFirstOccurrenceOf (": ", false, false);
        }

        if (files.isNotEmpty())
            licenceOfFiles[files] = name;
        else if (lines[0].startsWith ("License: "))
            textLines[name] = lines.size() - 1;
    }

    const std::map<juce::String, juce::String> required {
        { "*", "AGPL-3" },
        { "juce/*", "AGPL-3" },
        { "juce/modules/juce_audio_processors/format_types/VST3_SDK/*", "GPL-3" },
        { "resources/JetBrainsMono-Medium.ttf", "OFL-1.1" },
    };

    for (const auto& [files, licence] : required)
        EXPECT_EQ (licenceOfFiles[files], licence) << files;

    // A licence may be an expression ("Expat and ISC", "GPL-2+ or GPL-3"): each name in it needs
    // its text.
    for (const auto& [files, expression] : licenceOfFiles)
        for (const auto& licence :
             juce::StringArray::fromTokens (expression.replace (" and ", " ").replace (" or ", " "), " ", {}))
            EXPECT_GE (textLines[licence], 2) << "no text for " << licence << " (" << files << ")";

    // Debian's common-licenses folder has neither the AGPL nor the font licence: both are in full.
    EXPECT_GE (textLines["AGPL-3"], 200);
    EXPECT_GE (textLines["OFL-1.1"], 40);
}

// A binary that named a library whose name differs between distributions (libjpeg.so.62 in
// Debian, libjpeg.so.8 in Ubuntu) would load on only some of them.
TEST_F (PackageContents, BinariesNeedOnlyLibrariesWithOneNameOnEveryDistribution)
{
    const auto shared = sharedLibraryNames();
    ASSERT_TRUE (shared.count ("libc.so.6") == 1 && shared.count ("libpng16.so.16") == 1) << "packaging/shared-libraries unread";

    for (const auto& binary : { unpacked.path (sharedObject), unpacked.renderTool() })
    {
        const auto needed = neededLibraries (binary);
        // Sanity: readelf read the binary, which draws its glyphs with FreeType.
        ASSERT_EQ (needed.count ("libfreetype.so.6"), 1u) << binary.getFullPathName();

        for (const auto& name : needed)
            EXPECT_EQ (shared.count (name), 1u) << binary.getFullPathName() << " needs " << name;
    }
}

// Ubuntu 22.04 and 24.04 (and what is built on them) install the package with the package
// names and versions of their own archives, so every relation in Depends must hold there too.
// Debian 12 is the build machine, and Package.OnDebian13 installs the package in Debian 13.
// Versions as released (the oldest a user can have); a t64 package provides its old name at
// its own version.
TEST_F (PackageContents, DependenciesAreMetOnUbuntu)
{
    struct Release
    {
        const char* name;
        std::map<juce::String, juce::String> versions;
    };

    const Release releases[] {
        { "Ubuntu 22.04",
          { { "libc6", "2.35-0ubuntu3" },
            { "libstdc++6", "12-20220319-1ubuntu1" },
            { "libgcc-s1", "12-20220319-1ubuntu1" },
            { "libfreetype6", "2.11.1+dfsg-1build1" },
            { "libfontconfig1", "2.13.1-4.2ubuntu5" },
            { "libpng16-16", "1.6.37-3build5" },
            { "zlib1g", "1:1.2.11.dfsg-2ubuntu9" },
            { "libsndfile1", "1.0.31-2build1" } } },
        { "Ubuntu 24.04",
          { { "libc6", "2.39-0ubuntu8" },
            { "libstdc++6", "14-20240412-0ubuntu1" },
            { "libgcc-s1", "14-20240412-0ubuntu1" },
            { "libfreetype6", "2.13.2+dfsg-1build3" },
            { "libfontconfig1", "2.15.0-1.1ubuntu2" },
            { "libpng16-16t64", "1.6.43-5build1" },
            { "libpng16-16", "1.6.43-5build1" }, // provided by libpng16-16t64
            { "zlib1g", "1:1.3.dfsg-3.1ubuntu2" },
            { "libsndfile1", "1.2.2-1ubuntu5" } } },
    };

    const auto depends = juce::StringArray::fromTokens (package.field ("Depends"), ",", {});
    ASSERT_GE (depends.size(), 5) << package.field ("Depends");

    for (const auto& release : releases)
        for (const auto& relation : depends)
        {
            // "libc6 (>= 2.34)", or alternatives "a (>= 1) | b": one that the release has, in a
            // version that meets its constraint, is enough.
            auto met = false;

            for (const auto& alternative : juce::StringArray::fromTokens (relation, "|", {}))
                if (const auto found = release.versions.find (alternative.trim().upToFirstOccurrenceOf (" ", false, false));
                    found != release.versions.end())
                    met = met || meets (found->second, alternative);

            EXPECT_TRUE (met) << release.name << " does not meet \"" << relation.trim() << "\"";
        }
}

// The symbol versions the binaries need from the C library and the C++ run time are at most
// what Ubuntu 22.04 has (glibc 2.35, GCC 12's libstdc++), the oldest system the release is for,
// so they run there and on anything newer.
TEST_F (PackageContents, BinariesNeedNoNewerRunTimesThanUbuntu2204)
{
    const std::map<juce::String, std::vector<int>> newest {
        { "GLIBC_", { 2, 35 } }, { "GLIBCXX_", { 3, 4, 30 } }, { "CXXABI_", { 1, 3, 13 } }, { "GCC_", { 12, 0, 0 } }
    };

    for (const auto& binary : { unpacked.path (sharedObject), unpacked.renderTool() })
    {
        const auto symbols = run ({ "objdump", "-T", binary.getFullPathName() }).output;
        std::set<juce::String> seen;

        for (const auto& line : juce::StringArray::fromLines (symbols))
            for (const auto& [prefix, limit] : newest)
                // "0000000000000000      DF *UND*  0000000000000000 (GLIBC_2.14) memcpy"
                if (const auto at = line.indexOf ("(" + prefix); at >= 0)
                {
                    const auto version = line.substring (at + 1).upToFirstOccurrenceOf (")", false, false);
                    std::vector<int> parts;

                    for (const auto& part :
                         juce::StringArray::fromTokens (version.fromFirstOccurrenceOf (prefix, false, false), ".", {}))
                        parts.push_back (part.getIntValue());

                    seen.insert (prefix);
                    EXPECT_LE (parts, limit) << version << " in " << binary.getFullPathName();
                }

        EXPECT_TRUE (seen.count ("GLIBC_") == 1 && seen.count ("GLIBCXX_") == 1)
            << "no versioned symbols read from " << binary.getFullPathName();
    }
}
