#include "support/ProcessorFixture.h"

#include <cstring>

using namespace quorby::test;

namespace
{
juce::MemoryBlock save (TarnhollowAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (TarnhollowAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock blockWith (const juce::String& text, std::optional<juce::int32> length = {}, const char* magic = "VC2!")
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    out.writeInt (length.value_or ((juce::int32) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String document (const juce::String& root, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

// Moves every parameter away from its default so that a restore that changes nothing shows.
void setNonDefaults (TarnhollowAudioProcessor& processor)
{
    setPlain (processor, "tiltEQ", -7.25f);
    setPlain (processor, "saturationType", 4.0f);
    setPlain (processor, "saturator", 17.5f);
    setPlain (processor, "bypass", 1.0f);
    setPlain (processor, "oversampling", 2.0f);
    setPlain (processor, "drywet", 0.83f);
    setPlain (processor, "presets", 3.0f);
    setPlain (processor, "output", 0.12f);
}

juce::String childIds (const juce::ValueTree& tree)
{
    juce::StringArray ids;

    for (const auto& child : tree)
        ids.add (child.getProperty ("id").toString());

    return ids.joinIntoString (",");
}
} // namespace

TEST (State, SavedBlockIsTheBinaryXmlOfTheParameterTree)
{
    TarnhollowAudioProcessor processor;
    const auto block = save (processor);
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();

    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) size - 9);
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
                                  "<PARAM id=\"bypass\" value=\"0.0\"/>"
                                  "<PARAM id=\"drywet\" value=\"0.5\"/>"
                                  "<PARAM id=\"output\" value=\"0.4000000059604645\"/>"
                                  "<PARAM id=\"oversampling\" value=\"1.0\"/>"
                                  "<PARAM id=\"presets\" value=\"0.0\"/>"
                                  "<PARAM id=\"saturationType\" value=\"0.0\"/>"
                                  "<PARAM id=\"saturator\" value=\"3.0\"/>"
                                  "<PARAM id=\"tiltEQ\" value=\"0.0\"/>"
                                  "</PARAMETERS>";
    EXPECT_EQ (text, expected);
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (State, RoundTripRestoresEveryValueInAnotherInstance)
{
    TarnhollowAudioProcessor source, target;
    setNonDefaults (source);

    restore (target, save (source));

    EXPECT_EQ (rawValues (target), rawValues (source));
    EXPECT_EQ (rawValues (target), (std::array<float, 8> { -7.25f, 4.0f, 17.5f, 1.0f, 2.0f, 0.83f, 3.0f, 0.12f }));
    EXPECT_TRUE (save (target).matches (save (source).getData(), save (source).getSize()));
}

TEST (State, UnusableBlocksChangeNothing)
{
    const auto valid = document ("PARAMETERS", "<PARAM id=\"saturator\" value=\"9\"/>");
    const juce::String validText = valid;

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    std::vector<Case> cases;

    for (size_t size = 0; size <= 8; ++size)
    {
        auto full = blockWith (validText);
        cases.push_back ({ "short block", juce::MemoryBlock (full.getData(), size) });
    }

    cases.push_back ({ "wrong magic", blockWith (validText, {}, "VC3!") });
    cases.push_back ({ "zero length", blockWith (validText, 0) });
    cases.push_back ({ "negative length", blockWith (validText, -5) });
    cases.push_back ({ "bare xml", juce::MemoryBlock (validText.toRawUTF8(), validText.getNumBytesAsUTF8()) });
    cases.push_back ({ "foreign root", blockWith (document ("STATE", "<PARAM id=\"saturator\" value=\"9\"/>")) });
    cases.push_back ({ "near-miss root", blockWith (document ("PARAMETER", "<PARAM id=\"saturator\" value=\"9\"/>")) });
    cases.push_back ({ "not xml", blockWith ("this is not a document") });
    cases.push_back ({ "length cuts the document", blockWith (validText, 60) });
    cases.push_back ({ "binary noise", blockWith (juce::String::fromUTF8 ("\x01\x02\xff\xfe<\x03", 6)) });

    // Found by fuzzing: text that is not valid UTF-8 made the framework's readers step past the
    // end of the data (caught by the address-sanitizer run).
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt (4);
        out.write ("<a\xf4", 3);
        cases.push_back ({ "lead byte at the end", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        const char text[] = "<PARAMETERS><PARAM id=\"saturator\" value=\"9\"/>\xff\xff</PARAMETERS>";
        out.write ("VC2!", 4);
        out.writeInt ((int) sizeof (text) - 1);
        out.write (text, sizeof (text));
        cases.push_back ({ "invalid UTF-8 in the document", out.getMemoryBlock() });
    }

    for (const auto& c : cases)
    {
        TarnhollowAudioProcessor processor;
        setNonDefaults (processor);
        const auto before = rawValues (processor);
        const auto savedBefore = save (processor);

        restore (processor, c.block);

        EXPECT_EQ (rawValues (processor), before) << c.name;
        EXPECT_EQ (save (processor), savedBefore) << c.name;
    }
}

TEST (State, UsableBlocksRestore)
{
    const auto children = juce::String ("<PARAM id=\"oversampling\" value=\"3\"/><PARAM id=\"saturator\" value=\"12.5\"/>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    auto withTrailingBytes = blockWith (document ("PARAMETERS", children));
    withTrailingBytes.append ("trailing garbage <x>", 20);

    const Case cases[] = {
        { "exact block", blockWith (document ("PARAMETERS", children)) },
        { "lower-case root", blockWith (document ("parameters", children)) },
        { "trailing bytes", withTrailingBytes },
        { "length larger than the data", blockWith (document ("PARAMETERS", children), 100000) },
    };

    for (const auto& c : cases)
    {
        TarnhollowAudioProcessor processor;
        restore (processor, c.block);

        EXPECT_EQ (raw (processor, "oversampling"), 3.0f) << c.name;
        EXPECT_EQ (processor.parameters.getParameter ("oversampling")->getCurrentValueAsText(), "8x") << c.name;
        EXPECT_EQ (raw (processor, "saturator"), 12.5f) << c.name;
    }
}

TEST (State, ParametersMissingFromTheDocumentKeepTheirValues)
{
    TarnhollowAudioProcessor processor;
    setNonDefaults (processor);

    // No "value" on "saturator" means its default; no child at all means the value stays.
    restore (processor,
             blockWith (document ("PARAMETERS",
                                  "<PARAM id=\"saturator\"/><PARAM id=\"drywet\" value=\"0.25\"/>"
                                  "<PARAM id=\"unknown\" value=\"1\"/>")));

    EXPECT_EQ (rawValues (processor), (std::array<float, 8> { -7.25f, 4.0f, 3.0f, 1.0f, 2.0f, 0.25f, 3.0f, 0.12f }));
    EXPECT_EQ (childIds (processor.parameters.state),
               "saturator,drywet,unknown,bypass,output,oversampling,presets,saturationType,tiltEQ");
    EXPECT_EQ (processor.parameters.state.getChild (8).getProperty ("value").toString().getFloatValue(), -7.25f);
}

TEST (State, OutOfRangeValuesAreClampedAndSnapped)
{
    TarnhollowAudioProcessor processor;
    restore (processor,
             blockWith (document ("PARAMETERS",
                                  "<PARAM id=\"saturator\" value=\"99\"/><PARAM id=\"output\" value=\"-1\"/>"
                                  "<PARAM id=\"drywet\" value=\"0.234\"/><PARAM id=\"saturationType\" value=\"2.7\"/>")));

    EXPECT_EQ (raw (processor, "saturator"), 30.0f);
    EXPECT_EQ (raw (processor, "output"), 0.0f);
    EXPECT_FLOAT_EQ (raw (processor, "drywet"), 0.23f);
    EXPECT_EQ (raw (processor, "saturationType"), 3.0f);
}

TEST (State, ProcessingInstructionInsideTheDocumentDoesNotHang)
{
    // Found by fuzzing: the framework's XML parser looped for ever on an instruction followed by
    // text inside an element (mended by a patch to the fetched JUCE).
    TarnhollowAudioProcessor processor;
    setNonDefaults (processor);
    const auto before = rawValues (processor);

    restore (processor, blockWith (document ("PARAMETERS", "<PARAM id=\"drywet\" value=\"0.1\"/><?x y?>text")));
    EXPECT_FLOAT_EQ (rawValues (processor)[5], 0.1f);

    restore (processor, blockWith ("<PA> <P=\"UTf<?xml ve0\" enc\"?>W\"s\""));
    EXPECT_EQ (rawValues (processor)[0], before[0]);
}
