// Damaged component states, handed to the built module the way every host hands it a session or
// a preset: through the VST3 component's setState, where the framework's wrapper splits its own
// private section off the end of the chunk before the plug-in sees the rest. Whatever the bytes,
// the host must survive, the plug-in must keep its values when its own block is unusable, and it
// must still play. quorby-render refuses each of them as a preset file and as a state file.
#include "ComponentChunk.h"
#include "HostedQuorby.h"
#include "VstPresetFile.h"
#include "hosted/BundlePath.h"
#include "render/RenderProcess.h"
#include "support/SmallStack.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <cmath>
#include <functional>

using namespace quorby::test;

namespace
{
const juce::File damagedPresets = juce::File (QUORBY_SOURCE_DIR).getChildFile ("tests/hosted/damaged");

// An unreadable file, or one the parser refuses, gives an empty block. The first test notices: an
// empty intact chunk has no document with PARAMETERS in it, and an empty found chunk cannot change
// a fresh plug-in's values.
juce::MemoryBlock componentOf (const juce::File& presetFile)
{
    juce::MemoryBlock file;
    presetFile.loadFileAsData (file);
    const auto contents = VstPresetFile::read (file, HostedQuorby::componentClassId);
    const auto* read = std::get_if<VstPresetFile::Contents> (&contents);
    return read != nullptr ? read->component : juce::MemoryBlock();
}

// The chunk as the wrapper writes it: the plug-in's block, a zero word, the private section, its
// size (or another) and the identifier.
juce::MemoryBlock frame (const juce::MemoryBlock& own, const juce::MemoryBlock& section, std::optional<juce::int64> size = {})
{
    // The zero word and the size take eight bytes each. The size is written as given, with no
    // check against the section; leaving it out gives a well-formed chunk, as the bypass test
    // needs.
    juce::MemoryOutputStream out;
    out << own;
    out.writeInt64 (0);
    out << section;
    out.writeInt64 (size.value_or ((juce::int64) section.getSize()));
    out << ComponentChunk::privateDataIdentifier;
    return out.getMemoryBlock();
}

// A private section in the binary value-tree layout, written by hand so that it can lie.
juce::MemoryBlock section (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

// A chain of trees with one child each, down to the last, which has none: depth 3 gives the child
// counts 1, 1, 0. A child follows its parent's counts directly, so a plain loop can write a
// million levels and only the reader has to go deep.
juce::MemoryBlock nestedSection (int depth)
{
    return section (
        [depth] (auto& out)
        {
            for (int level = 0; level < depth; ++level)
            {
                out.writeString ("a");
                out.writeCompressedInt (0);                         // properties
                out.writeCompressedInt (level + 1 < depth ? 1 : 0); // children
            }
        });
}

// The plug-in's block and the private section of an intact chunk.
struct Parts
{
    juce::MemoryBlock own, section;
};

// A chunk without a private section yields an empty one here, so callers cannot tell the two
// apart.
Parts split (const juce::MemoryBlock& chunk)
{
    const auto parts = ComponentChunk::split (chunk);
    return { parts.own, parts.privateData.value_or (juce::MemoryBlock()) };
}

// What happens to the plug-in's values: its own block still restores, or nothing changes.
enum class Outcome
{
    restores,
    // The whole state is compared for this one, private section included, not just the document.
    changesNothing
};

struct Case
{
    juce::String name;
    juce::MemoryBlock chunk;
    Outcome outcome;
    // What restores to the values expected, if not the intact chunk the case was made from.
    std::optional<juce::MemoryBlock> reference = {};
};

// A preset that a fuzzer damaged in more than its framing: it must restore as the bytes before
// its trailer alone restore.
Case found (const char* name, const char* file)
{
    // One chunk supplies both the input and the reference, which is that chunk without its
    // trailer, so the test needs no knowledge of the values stored in the file.
    const auto chunk = componentOf (damagedPresets.getChildFile (file));
    return { name, chunk, Outcome::restores, ComponentChunk::split (chunk).own };
}

// The table serves both the in-process test and the render tool test. Apart from the two found
// files, which bring their own chunks, the cases are built from parts of the intact chunk.
std::vector<Case> damagedChunks (const juce::MemoryBlock& good)
{
    const auto [own, privateSection] = split (good);
    const auto size = (juce::int64) privateSection.getSize();
    // Claims 0x7fffffff children or properties, the largest positive int, and then ends, so a
    // reader that trusts the count would loop or reserve memory for entries that are not there.
    const auto overCounted = [] (bool children)
    {
        return section (
            [children] (auto& out)
            {
                out.writeString ("JUCEPrivateData");
                out.writeCompressedInt (children ? 0 : 0x7fffffff);
                out.writeCompressedInt (children ? 0x7fffffff : 0);
            });
    };
    // One property whose value is 6 bytes long: the type byte 7, then an element count stored as a
    // length byte and four bytes of data. The value's length is therefore true, and only the
    // element count lies.
    const auto overCountedArray = section (
        [] (auto& out)
        {
            out.writeString ("JUCEPrivateData");
            out.writeCompressedInt (1);
            out.writeString ("Bypass");
            out.writeCompressedInt (6);
            out.writeByte (7); // an array
            out.writeCompressedInt (0x7fffffff);
            out.writeCompressedInt (0);
        });

    // With no size written, the eight bytes before the identifier are the tail of the plug-in's
    // own block, and a reader that takes them for a size gets an arbitrary number.
    juce::MemoryOutputStream identifierAfterOwn;
    identifierAfterOwn << own << ComponentChunk::privateDataIdentifier;

    // The claimed section is counted back from the size field. With size + 1 it starts on the last
    // byte of the zero word, with size - 1 on the second byte of the real section, and with size +
    // 8 right after the plug-in's block, swallowing the whole zero word. Cutting one byte off the
    // chunk spoils only the identifier's last letter and leaves the plug-in's block whole, hence
    // restores.
    return {
        { "private size too large", frame (own, privateSection, size + 4096), Outcome::restores },
        { "private size far too large", frame (own, privateSection, (juce::int64) 1 << 56), Outcome::restores },
        { "private size -1", frame (own, privateSection, -1), Outcome::restores },
        { "private size -(chunk size)", frame (own, privateSection, -(juce::int64) good.getSize()), Outcome::restores },
        { "private size one too large", frame (own, privateSection, size + 1), Outcome::restores },
        { "private size one too small", frame (own, privateSection, size - 1), Outcome::restores },
        { "private size reaching into the zero word", frame (own, privateSection, size + 8), Outcome::changesNothing },
        { "identifier without a size", identifierAfterOwn.getMemoryBlock(), Outcome::changesNothing },
        { "identifier alone", juce::MemoryBlock (ComponentChunk::privateDataIdentifier, 15), Outcome::changesNothing },
        { "truncated to half", juce::MemoryBlock (good.getData(), good.getSize() / 2), Outcome::changesNothing },
        { "truncated by one byte", juce::MemoryBlock (good.getData(), good.getSize() - 1), Outcome::restores },
        { "private tree a million deep", frame (own, nestedSection (1000000)), Outcome::restores },
        { "private tree 2^31 children", frame (own, overCounted (true)), Outcome::restores },
        { "private tree 2^31 properties", frame (own, overCounted (false)), Outcome::restores },
        { "private array of 2^31 elements", frame (own, overCountedArray), Outcome::restores },
        found ("found: size overflowing", "preset-private-size-overflow.vstpreset"),
        found ("found: size reading past the block", "preset-private-size-segv.vstpreset"),
    };
}

// The visitor is called back before getExtensions returns; the pointer stays null if the instance
// is not a VST3 client. Callers only borrow it: they do not release it, and it must not outlive
// the instance.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

// The stream works directly on the memory it is given and wants it writable, so it gets a copy
// that lives until setState returns. The result code is dropped, because the tests judge by the
// state that follows.
void restore (Steinberg::Vst::IComponent& component, const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock bytes (chunk);
    Steinberg::MemoryStream stream (bytes.getData(), (Steinberg::TSize) bytes.getSize());
    component.setState (&stream);
}

// The stream owns the memory it grows, so the bytes are copied into the returned block before it
// goes away.
juce::MemoryBlock stateOf (Steinberg::Vst::IComponent& component)
{
    Steinberg::MemoryStream stream;
    component.getState (&stream);
    return { stream.getData(), (size_t) stream.getSize() };
}

// The plug-in's own document in a chunk, as text.
juce::String documentOf (const juce::MemoryBlock& chunk)
{
    // The binary form starts with a marker and the length of the text, so a private section behind
    // it is ignored. That lets the tests compare values alone when the trailers differ.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    return xml != nullptr ? xml->toString() : juce::String();
}

// The instance must already be prepared for blocks of 512 samples.
bool playsFinitely (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int round = 0; round < 3; ++round)
    {
        // processBlock overwrites its input, so the sine is written anew for each round, with the
        // second channel at twice the frequency of the first.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.9f * std::sin (0.03f * (float) (i * (c + 1))));

        instance.processBlock (buffer, midi);
    }

    // The buffer now holds the third round only, so a bad value from an earlier round counts only
    // if it persists.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

const juce::String presetName = "Hard Fold Growl";
} // namespace

TEST (DamagedState, ThroughTheComponentOnASmallStackNeverCrashesAndKeepsValuesWhenUnusable)
{
    const auto good = componentOf (builtPresetFolder().getChildFile (presetName + ".vstpreset"));
    ASSERT_TRUE (ComponentChunk::damage (good).isEmpty());
    const auto goodDocument = documentOf (good);
    ASSERT_TRUE (goodDocument.contains ("PARAMETERS"));

    for (const auto& c : damagedChunks (good))
    {
        // A new instance for each case keeps one damaged chunk from affecting the result of the
        // next.
        HostedQuorby host;
        ASSERT_EQ (host.load (builtBundle(), 48000.0, 512, 2), "");
        auto& instance = host.instance();
        instance.prepareToPlay (48000.0, 512);
        auto* component = componentOf (instance);
        ASSERT_NE (component, nullptr);
        const auto before = stateOf (*component);
        // If a fresh instance already held the preset's values, a chunk that was ignored would
        // pass for one that was restored.
        ASSERT_NE (documentOf (before), goodDocument);

        // A reader that recurses into the million-deep tree runs out of a small stack long before
        // it would exhaust an ordinary one.
        onSmallStack ([&] { restore (*component, c.chunk); });
        const auto after = stateOf (*component);

        if (c.outcome == Outcome::changesNothing)
        {
            EXPECT_EQ (after, before) << c.name;
        }
        else if (c.reference.has_value())
        {
            // The reference goes into a second instance, and the two documents must agree. They
            // would also agree if both chunks were ignored, so the document must differ from the
            // one before as well.
            HostedQuorby fresh;
            ASSERT_EQ (fresh.load (builtBundle(), 48000.0, 512, 2), "");
            auto* freshComponent = componentOf (fresh.instance());
            restore (*freshComponent, *c.reference);
            EXPECT_EQ (documentOf (after), documentOf (stateOf (*freshComponent))) << c.name;
            EXPECT_NE (documentOf (after), documentOf (before)) << c.name;
        }
        else
        {
            EXPECT_EQ (documentOf (after), goodDocument) << c.name;
        }

        EXPECT_TRUE (playsFinitely (instance)) << c.name;
    }
}

// A section that does not read leaves the host's bypass as it is; an intact one restores it.
TEST (DamagedState, OnlyAnIntactPrivateSectionSetsTheHostBypass)
{
    HostedQuorby host;
    ASSERT_EQ (host.load (builtBundle(), 48000.0, 512, 2), "");
    auto* component = componentOf (host.instance());
    ASSERT_NE (component, nullptr);

    const auto privateSection = [] (bool bypassed)
    {
        juce::ValueTree tree (ComponentChunk::privateDataIdentifier);
        tree.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };
    const auto restored = [&] (const juce::MemoryBlock& chunk)
    {
        restore (*component, chunk);
        return split (stateOf (*component)).section;
    };

    // The bypass starts off and the two unreadable sections must leave it off, so the intact
    // section that turns it on has to come last.
    const auto initial = split (stateOf (*component));
    // This also shows that the tree built by hand has the wrapper's exact bytes, which the
    // comparisons below rely on.
    ASSERT_EQ (initial.section, privateSection (false));

    EXPECT_EQ (restored (frame (initial.own, nestedSection (1000))), privateSection (false));
    EXPECT_EQ (restored (frame (initial.own, privateSection (true), -1)), privateSection (false));
    EXPECT_EQ (restored (frame (initial.own, privateSection (true))), privateSection (true));
}

TEST (DamagedState, RenderToolRefusesEachAsPresetAndAsStateFile)
{
    const auto good = componentOf (builtPresetFolder().getChildFile (presetName + ".vstpreset"));
    juce::TemporaryFile presetFile (".vstpreset"), stateFile (".state"), saved (".vstpreset");

    for (const auto& c : damagedChunks (good))
    {
        VstPresetFile::Contents contents;
        contents.component = c.chunk;
        const auto preset = VstPresetFile::write (HostedQuorby::componentClassId, contents);
        ASSERT_TRUE (presetFile.getFile().replaceWithData (preset.getData(), preset.getSize()));

        // JUCE's hosting saves a VST3 plug-in as an XML document with the component's chunk as
        // base64 text, so the state file wraps the chunk in the same way.
        juce::XmlElement hostDocument ("VST3PluginState");
        hostDocument.createNewChildElement ("IComponent")->addTextElement (c.chunk.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (hostDocument, state);
        ASSERT_TRUE (stateFile.getFile().replaceWithData (state.getData(), state.getSize()));

        const std::pair<const char*, const juce::TemporaryFile*> uses[] = { { "--preset", &presetFile },
                                                                            { "--load-state", &stateFile } };

        for (const auto& [option, file] : uses)
        {
            RenderProcess process ({ QUORBY_RENDER_TOOL,
                                     "--plugin",
                                     builtBundle().getFullPathName(),
                                     option,
                                     file->getFile().getFullPathName(),
                                     "--save-preset",
                                     saved.getFile().getFullPathName() });
            const auto code = process.wait();
            const auto output = process.standardOutput() + process.standardError();
            // Exit code 1 together with the word "rejects" tells a refusal from a crash or another
            // error. Chunks that setState still restores from must be refused here too.
            EXPECT_EQ (code, 1) << c.name << " " << option << ": " << output;
            EXPECT_TRUE (output.contains ("rejects")) << c.name << " " << option << ": " << output;
            // TemporaryFile only picks a name, so the file exists only if the tool wrote it.
            EXPECT_FALSE (saved.getFile().exists()) << c.name << " " << option;
        }
    }
}
