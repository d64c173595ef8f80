// The editor's frames, pixel for pixel, against PNGs in tests/reference/editor/ that were recorded
// from its painting code before its frames were made cheap. Running with
// QUORBY_RECORD_EDITOR_FRAMES=1 (scripts/record-editor-frames.sh) writes the references instead of
// comparing: a deliberate act that the commit of the new PNGs explains.
#include "support/EditorParts.h"
#include "support/OffscreenWindow.h"
#include "support/ProcessorFixture.h"

#include <cstdlib>
#include <functional>
#include <vector>

using namespace quorby::test;

namespace
{
const juce::File referenceDirectory = juce::File (QUORBY_SOURCE_DIR).getChildFile ("tests/reference/editor");

bool recording()
{
    const auto* flag = std::getenv ("QUORBY_RECORD_EDITOR_FRAMES");
    return flag != nullptr && juce::String (flag) == "1";
}

juce::Image readPng (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? juce::PNGImageFormat().decodeImage (in) : juce::Image();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Empty when the two images hold the same pixels, otherwise a description of where they differ.
std::string differences (const juce::Image& actual, const juce::Image& expected)
{
    if (actual.getBounds() != expected.getBounds())
        return "size " + actual.getBounds().toString().toStdString() + " instead of " +
               expected.getBounds().toString().toStdString();

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    int count = 0;
    juce::String first;

    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.getPixelColour (x, y) != e.getPixelColour (x, y) && count++ == 0)
                first << " first at (" << x << ", " << y << "): " << a.getPixelColour (x, y).toDisplayString (true)
                      << " instead of " << e.getPixelColour (x, y).toDisplayString (true);

    return count == 0 ? std::string() : std::to_string (count) + " pixels differ;" + first.toStdString();
}

// A moment of the editor's life: what happens to it, then how many rounds of its controls' ticks run.
struct Moment
{
    const char* name;
    std::function<void (TarnhollowAudioProcessor&)> change;
    int ticks;
};

// Played in order on one editor, each ending in a recorded frame.
const Moment moments[] = {
    { "opened", [] (TarnhollowAudioProcessor&) {}, 0 },
    { "settled", [] (TarnhollowAudioProcessor&) {}, 40 },
    { "saturation-mid-glide", [] (TarnhollowAudioProcessor& p) { setPlain (p, "saturator", 24.0f); }, 3 },
    { "knobs-mid-glide",
      [] (TarnhollowAudioProcessor& p)
      {
          setPlain (p, "output", 0.9f);
          setPlain (p, "drywet", 0.35f);
      },
      2 },
    { "bypass-mid-slide", [] (TarnhollowAudioProcessor& p) { setPlain (p, "bypass", 1.0f); }, 4 },
    { "choices-changed",
      [] (TarnhollowAudioProcessor& p)
      {
          setPlain (p, "saturationType", 5.0f);
          setPlain (p, "oversampling", 3.0f);
      },
      40 },
};

struct EditorFrames : testing::Test
{
    TarnhollowAudioProcessor processor;
    std::unique_ptr<TarnhollowAudioProcessorEditor> editor { new TarnhollowAudioProcessorEditor (processor) };
    EditorParts parts { *editor };

    EditorFrames() { editor->setVisible (true); }
};
} // namespace

TEST_F (EditorFrames, AreDrawnBySoftwareWithTheFontsTheReferencesWereRecordedWith)
{
    auto frame = snapshot (*editor);
    juce::Graphics g (frame);
    EXPECT_NE (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()), nullptr);

    // The choice boxes' text is the only text in the system's default face (DejaVu Sans, which
    // fontconfig's own package installs); every other caption uses the embedded font.
    const auto fallback = juce::Font (juce::FontOptions (16.0f)).getTypefacePtr();
    ASSERT_NE (fallback, nullptr);
    EXPECT_EQ (fallback->getName(), "DejaVu Sans");
}

// Each moment's frame, snapshotted whole, matches its reference; and after every single tick the
// window repainted only where the editor asked holds exactly the whole frame, so no area that
// changes is left out of a repaint.
TEST_F (EditorFrames, MatchTheRecordedFramesAndEveryRepaintCoversWhatChanged)
{
    OffscreenWindow window (*editor);
    ASSERT_TRUE (recording() || referenceDirectory.isDirectory()) << referenceDirectory.getFullPathName();

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.name);
        moment.change (processor);
        window.paintDirty();

        for (int i = 0; i < moment.ticks; ++i)
        {
            parts.tickAnimations();
            window.paintDirty();
            ASSERT_EQ (differences (window.getImage(), snapshot (*editor)), "") << "after tick " << i + 1;
        }

        const auto frame = snapshot (*editor);
        ASSERT_EQ (differences (window.getImage(), frame), "");
        const auto reference = referenceDirectory.getChildFile (juce::String (moment.name) + ".png");

        if (recording())
        {
            ASSERT_TRUE (referenceDirectory.createDirectory());
            ASSERT_TRUE (writePng (frame, reference)) << reference.getFullPathName();
            std::cout << "recorded " << reference.getFullPathName() << "\n";
            continue;
        }

        const auto expected = readPng (reference);
        ASSERT_TRUE (expected.isValid()) << reference.getFullPathName();
        const auto mismatch = differences (frame, expected);

        if (! mismatch.empty())
        {
            const auto actualFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile (juce::String ("quorby-") + moment.name + "-actual.png");
            writePng (frame, actualFile);
            ADD_FAILURE() << mismatch << " (this frame: " << actualFile.getFullPathName() << ")";
        }
    }
}

// At rest, a tick of every control repaints the dots and the switch's track, and no text.
TEST_F (EditorFrames, AnIdleTickRepaintsNoTextAndLittleElse)
{
    parts.tickAnimations (100);
    OffscreenWindow window (*editor);
    parts.tickAnimations();
    const auto region = window.paintDirty();

    auto& bypass = parts.bypass();
    EXPECT_TRUE (region.containsRectangle (bypass.getSwitchArea() + parts.inEditor (bypass).getPosition()));

    std::vector<juce::Component*> texts {
        &parts.title(), bypass.getChildComponent (0), &parts.typeBox(), &parts.oversamplingBox()
    };

    for (auto* knob : { &parts.dryWet(), &parts.saturation(), &parts.output() })
    {
        texts.push_back (knob->getChildComponent (0));
        texts.push_back (knob->getChildComponent (1));
    }

    for (auto* text : texts)
        EXPECT_FALSE (region.intersectsRectangle (parts.inEditor (*text)))
            << text->getName() << " " << parts.inEditor (*text).toString();

    int pixels = 0;

    for (const auto& area : region)
        pixels += area.getWidth() * area.getHeight();

    // The 100 x 30 track and the three dots with a pixel's margin (40 and 20 pixels wide, so at
    // most 43 and 23 pixels square once widened to whole pixels).
    EXPECT_LE (pixels, 100 * 30 + 43 * 43 + 2 * 23 * 23);
}

// A knob's repaints during a glide leave it exactly as a whole frame draws it, whether it draws
// its own disc or has it drawn into a background it is laid on.
TEST (Knob, RepaintsAllThatItsGlideChangesAloneOrLaidOnABackground)
{
    for (const bool laidOn : { false, true })
    {
        SCOPED_TRACE (laidOn ? "laid on a background" : "alone");
        juce::Component host;
        Background background;
        const juce::String text ("0");
        Knob knob ("Drive", text);
        host.setSize (300, 300);

        if (laidOn)
        {
            host.addAndMakeVisible (background);
            background.setBounds (host.getLocalBounds());
            knob.layOn (background);
        }

        host.addAndMakeVisible (knob);
        knob.setBounds (51, 23, 200, 250);
        host.setVisible (true);
        EXPECT_EQ (knob.isOpaque(), laidOn);
        OffscreenWindow window (host);

        for (const auto value : { 9.0, 2.5, 7.0 })
        {
            knob.setValue (value, juce::sendNotificationSync);

            for (int i = 0; i < 30; ++i)
            {
                tick (knob);
                window.paintDirty();
                ASSERT_EQ (differences (window.getImage(), snapshot (host)), "") << value << ", tick " << i + 1;
            }
        }
    }
}
