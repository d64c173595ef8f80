#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"
#include "support/SmallStack.h"
#include "support/StateBlocks.h"

#include "StateBlock.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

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

    // Found by fuzzing: a repeated attribute is not well-formed XML. The state object read the
    // first "value" and the saved document kept the last, so a save and restore changed the sound.
    cases.push_back (
        { "repeated attribute", blockWith (document ("PARAMETERS", "<PARAM id=\"saturator\" value=\"9\" value=\"2\"/>")) });
    cases.push_back ({ "repeated attribute on the root",
                       blockWith ("<PARAMETERS a=\"1\" a=\"2\"><PARAM id=\"saturator\" value=\"9\"/></PARAMETERS>") });

    // Found by fuzzing: a hexadecimal character reference cut off by the end of the text made the
    // framework's parser read past the end (mended by a patch to the fetched JUCE).
    {
        const juce::String text = document ("PARAMETERS", "<PARAM id=\"saturator\" value=\"&#x31;&#x3132\"/>");
        cases.push_back ({ "character reference cut by the length", blockWith (text, text.indexOf ("&#x3132") + 7) });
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

// Values that are no plain number: NaN keeps the parameter's value (and the tree holds that value
// again), infinities and exponents of any length clamp like any value out of range, and text
// that is no number reads as 0. Whatever is restored, the next block is finite and the state
// saves again (a NaN used to reach an undefined conversion there).
TEST (State, ValuesThatAreNoPlainNumberKeepTheChainFinite)
{
    struct Case
    {
        const char* id;
        const char* value;
        float expected;
    };
    // Stand-ins for the value the parameter had, and for its range's ends.
    constexpr auto kept = std::numeric_limits<float>::quiet_NaN();
    constexpr auto maximum = std::numeric_limits<float>::infinity();
    constexpr auto minimum = -maximum;
    const Case cases[] = {
        { "output", "nan", kept },
        { "saturator", "NaN", kept },
        { "drywet", "-nan", kept },
        { "saturationType", "nan", kept },
        { "oversampling", " nan", kept },
        { "bypass", "nan", kept },
        { "saturator", "inf", maximum },
        { "saturator", "-inf", minimum },
        { "output", "1e999999999", maximum },
        { "output", "-1e999999999", minimum },
        { "output", "0.4000000059e+60000000059", maximum },
        { "drywet", "5e-99999999999999", 0.0f },
        { "drywet", "-2.5e+0000000000000000000000000000001", 0.0f },
        { "drywet", "0e400", 0.0f },
        { "output", "-0.0e+99999", 0.0f },
        { "oversampling", "INF", maximum },
        { "saturationType", "-Infinity", minimum },
        { "drywet", "abc", 0.0f },
        { "saturator", "", minimum },
    };

    for (const auto& c : cases)
    {
        TarnhollowAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        setPlain (processor, "saturator", 17.5f);
        setPlain (processor, "output", 0.12f);
        setPlain (processor, "drywet", 0.83f);
        setPlain (processor, "saturationType", 4.0f);
        setPlain (processor, "oversampling", 2.0f);
        const auto before = raw (processor, c.id);

        restore (processor,
                 blockWith (document ("PARAMETERS", "<PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.value + "\"/>")));

        const auto* parameter = processor.parameters.getParameter (c.id);
        const auto expected = std::isnan (c.expected)   ? before
                              : std::isinf (c.expected) ? parameter->convertFrom0to1 (c.expected > 0.0f ? 1.0f : 0.0f)
                                                        : c.expected;
        EXPECT_EQ (raw (processor, c.id), expected) << c.id << "=" << c.value;
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << c.id << "=" << c.value;

        auto buffer = makeSignal (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << c.id << "=" << c.value;

        const auto saved = StateBlock::read (save (processor).getData(), (int) save (processor).getSize());
        const auto child = saved.getChildWithProperty ("id", c.id);
        ASSERT_TRUE (child.isValid());
        EXPECT_EQ ((float) child.getProperty ("value"), expected) << c.id << "=" << c.value;
    }
}

// The same NaN from a host, as a normalised value: every parameter keeps the value it had.
TEST (State, NaNFromTheHostLeavesEveryParameterAsItWas)
{
    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    setPlain (processor, "saturator", 17.5f);
    const auto before = rawValues (processor);

    for (const auto& id : hostOrder)
        processor.parameters.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ (rawValues (processor), before);

    auto buffer = makeSignal (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_FALSE (save (processor).toString().containsIgnoreCase ("nan"));
}

// Found by fuzzing: a "value" with a ten-digit exponent overflowed the framework's number reader
// (a report under the undefined-behaviour sanitizer). The block restores, and finitely.
TEST (State, FuzzFindingWithAHugeExponentRestores)
{
    const auto file = juce::File (QUORBY_SOURCE_DIR).getChildFile ("fuzz/corpus/state/regression-huge-exponent.bin");
    juce::MemoryBlock block;
    ASSERT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();

    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    restore (processor, block);

    EXPECT_EQ (raw (processor, "output"), processor.parameters.getParameter ("output")->convertFrom0to1 (1.0f));
    EXPECT_EQ (raw (processor, "bypass"), 1.0f);
    auto buffer = makeSignal (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (allFinite (buffer));

    TarnhollowAudioProcessor copy;
    restore (copy, save (processor));
    EXPECT_EQ (rawValues (copy), rawValues (processor));
}

// The framework's number readers that restore goes through, as patched: exponents of any length
// saturate like strtod's, a zero mantissa is zero whatever its exponent, and the most negative
// int reads without overflow (the first and last used to be undefined behaviour, reported by the
// sanitizer build; the second read as infinity).
TEST (State, NumberReadersSaturateInsteadOfOverflowing)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> doubles[] = {
        { "1e999999999", inf },
        { "-1e999999999", -inf },
        { "0.4000000059e+60000000059", inf },
        { "1e-999999999", 0.0 },
        { "-3e-99999999999999999999", -0.0 },
        { "2.5e+0000000000000000000000000000001", 25.0 },
        { "1e308", 1e308 },
        { "0e400", 0.0 },
        { "-0.0e+99999", -0.0 },
        { "000.000e-99999", 0.0 },
        { "nan", std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& [text, expected] : doubles)
    {
        const auto value = juce::String (text).getDoubleValue();
        EXPECT_TRUE (std::isnan (expected) ? std::isnan (value)
                                           : value == expected && std::signbit (value) == std::signbit (expected))
            << text << " read as " << value;
    }

    EXPECT_EQ (juce::String ("-2147483648").getIntValue(), std::numeric_limits<int>::min());
    EXPECT_EQ (juce::String ("-9223372036854775808").getLargeIntValue(), std::numeric_limits<juce::int64>::min());
    EXPECT_EQ (juce::String ("-17").getIntValue(), -17);
}

namespace
{
juce::String nested (int depth, bool closed = true)
{
    return repeated ("<a>", depth) + (closed ? repeated ("</a>", depth) : juce::String());
}
} // namespace

// A block whose only fault is deep nesting used to overflow the stack of the thread restoring
// it, and with it the host. Deeper than the reader's bound, anywhere in the document, it is
// unusable; the instance keeps its values, processes finitely and saves as before.
TEST (State, DeeplyNestedBlocksOnASmallStackChangeNothing)
{
    const juce::String param = "<PARAM id=\"saturator\" value=\"9\"/>";
    const juce::String paramOpen = "<PARAM id=\"saturator\" value=\"9\">";

    struct Case
    {
        juce::String name;
        juce::MemoryBlock block;
    };
    std::vector<Case> cases;

    for (const auto depth : { 32, 1000, 100000, 1000000 })
    {
        const auto where = " at depth " + juce::String (depth);
        cases.push_back ({ "before the children" + where, blockWith (document ("PARAMETERS", nested (depth) + param)) });
        cases.push_back (
            { "inside a PARAM" + where, blockWith (document ("PARAMETERS", paramOpen + nested (depth) + "</PARAM>")) });
        cases.push_back ({ "after the last PARAM" + where, blockWith (document ("PARAMETERS", param + nested (depth))) });
        cases.push_back ({ "never closed" + where, blockWith (document ("PARAMETERS", param + nested (depth, false))) });
    }

    for (const auto& c : cases)
    {
        TarnhollowAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        setNonDefaults (processor);
        setPlain (processor, "bypass", 0.0f);
        const auto before = rawValues (processor);
        const auto savedBefore = save (processor);

        onSmallStack ([&] { restore (processor, c.block); });

        EXPECT_EQ (rawValues (processor), before) << c.name;
        EXPECT_EQ (save (processor), savedBefore) << c.name;
        auto buffer = makeSignal (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << c.name;
    }
}

// Nesting within the bound, and documents that are large but shallow, restore as any other: in
// time linear in their size (many siblings, a huge attribute value dense in references, which
// the framework's parser used to read in quadratic time).
TEST (State, LargeButShallowBlocksRestoreOnASmallStack)
{
    const juce::String param = "<PARAM id=\"saturator\" value=\"9\"/>";
    const std::pair<juce::String, juce::String> cases[] = {
        { "nested to the bound", nested (31) + param },
        { "inside a PARAM to the bound", "<PARAM id=\"saturator\" value=\"9\">" + nested (30) + "</PARAM>" },
        { "a million siblings", repeated ("<x/>", 1000000) + param },
        { "a huge attribute", "<PARAM id=\"saturator\" value=\"9\" note=\"" + repeated ("&amp;&#x41;", 500000) + "\"/>" },
    };

    for (const auto& [name, children] : cases)
    {
        TarnhollowAudioProcessor processor;
        onSmallStack ([&] { restore (processor, blockWith (document ("PARAMETERS", children))); });
        EXPECT_EQ (raw (processor, "saturator"), 9.0f) << name;
    }
}
