#include "FrameTicks.h"
#include "support/EditorParts.h"
#include "support/FrameWindow.h"
#include "support/ProcessorFixture.h"

#include <atomic>
#include <functional>
#include <limits>
#include <thread>
#include <typeinfo>

using namespace quorby::test;

namespace
{
struct EditorFixture : testing::Test
{
    TarnhollowAudioProcessor processor;
    EditorFixture() { editor->setVisible (true); }

    std::unique_ptr<TarnhollowAudioProcessorEditor> editor { new TarnhollowAudioProcessorEditor (processor) };
    EditorParts parts { *editor };
};

const juce::Colour deepViolet { 0xff210337 }, inkViolet { 0xff140228 }, lilac { 0xffaa94bb }, mauve { 0xff83629b },
    plum { 0xff5d337d }, duskyPurple { 0xff5f406d }, orchid { 0xffb78bcb }, paleLavender { 0xffebe6ef };
} // namespace

TEST_F (EditorFixture, HasTheEightChildrenInZOrder)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());
    ASSERT_EQ (editor->getNumChildComponents(), 8);

    EXPECT_NO_THROW ({
        parts.background();
        parts.bypass();
        parts.typeBox();
        parts.oversamplingBox();
    });
    EXPECT_EQ (parts.title().getName(), "plugin name");
    EXPECT_EQ (parts.title().getText(), "Tarnhollow::Quorby");
    EXPECT_EQ (parts.title().findColour (juce::Label::textColourId), juce::Colour (0xa6ebe6ef));
    EXPECT_EQ (parts.title().getFont().getTypefaceName(), "JetBrains Mono");
    EXPECT_EQ (parts.title().getFont().getHeight(), 36.0f);

    EXPECT_EQ (parts.saturation().getParentComponent(), editor.get());
    EXPECT_EQ (parts.output().getParentComponent(), editor.get());
    EXPECT_EQ (parts.knobRow().getNumChildComponents(), 1);
    EXPECT_EQ (parts.dryWet().getParentComponent(), &parts.knobRow());

    EXPECT_EQ (&parts.typeBox().comboBox.getLookAndFeel(), &parts.oversamplingBox().comboBox.getLookAndFeel());
    EXPECT_NE (dynamic_cast<CheckboxLookAndFeel*> (&parts.typeBox().comboBox.getLookAndFeel()), nullptr);
    EXPECT_EQ (dynamic_cast<CheckboxLookAndFeel*> (&parts.typeBox().getLookAndFeel()), nullptr);
}

TEST_F (EditorFixture, LaysOutEveryChildAtItsPlace)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        editor->resized();

        // JUCE 8.0.6's grid rounds its tracks to whole pixels (253, 254, 253 wide; 153, 154, 153
        // high) before centring the items, so the right-hand box and the switch land one pixel
        // further than unrounded tracks would put them (563 and 383).
        EXPECT_EQ (parts.typeBox().getBounds(), juce::Rectangle<int> (37, 62, 200, 50));
        EXPECT_EQ (parts.oversamplingBox().getBounds(), juce::Rectangle<int> (564, 62, 200, 50));
        EXPECT_EQ (parts.knobRow().getBounds(), juce::Rectangle<int> (10, -25, 780, 550));
        EXPECT_EQ (parts.bypass().getBounds(), juce::Rectangle<int> (350, 384, 100, 60));
        EXPECT_EQ (parts.title().getBounds(), juce::Rectangle<int> (0, 20, 800, 30));
        EXPECT_EQ (parts.background().getBounds(), juce::Rectangle<int> (0, 0, 800, 500));

        EXPECT_EQ (parts.dryWet().getBounds(), juce::Rectangle<int> (110, 200, 100, 150));
        EXPECT_EQ (parts.inEditor (parts.dryWet()), juce::Rectangle<int> (120, 175, 100, 150));
        EXPECT_EQ (parts.inEditor (parts.saturation()), juce::Rectangle<int> (290, 100, 200, 250));
        EXPECT_EQ (parts.inEditor (parts.output()), juce::Rectangle<int> (570, 175, 100, 150));
    }

    for (auto* knob : { &parts.dryWet(), &parts.saturation(), &parts.output() })
        EXPECT_TRUE (editor->getLocalBounds().contains (parts.inEditor (*knob)));
}

TEST (KnobTemplate3, PlacesTheRowByItsFormulas)
{
    struct Case
    {
        int width, height;
        juce::Point<int> left, centre, right;
    };
    const Case cases[] = {
        { 800, 400, { 120, 125 }, { 300, 25 }, { 580, 100 } }, { 780, 550, { 110, 200 }, { 290, 100 }, { 570, 175 } },
        { 600, 70, { 20, -35 }, { 200, -135 }, { 480, -60 } }, // negative x0, height under 80
        { 641, 300, { 40, 75 }, { 220, -25 }, { 500, 50 } },   // inner width 561: x0 = 0
        { 639, 300, { 40, 75 }, { 220, -25 }, { 500, 50 } },   // inner width 559: x0 = 0 too
    };

    juce::String text ("0");
    Knob left ("L", text), centre ("C", text), right ("R", text);
    KnobTemplate3 row (left, centre, right);
    EXPECT_FALSE (row.isOpaque());

    for (const auto& c : cases)
    {
        row.setSize (c.width, c.height);
        EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (c.left.x, c.left.y, 100, 150)) << c.width << "x" << c.height;
        EXPECT_EQ (centre.getBounds(), juce::Rectangle<int> (c.centre.x, c.centre.y, 200, 250)) << c.width << "x" << c.height;
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (c.right.x, c.right.y, 100, 150)) << c.width << "x" << c.height;
    }
}

TEST (Knob, DividesItsBoundsIntoCaptionKnobAndReadout)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> name, value, knobArea;
    };
    const Case cases[] = {
        { 200, 250, { 0, 0, 200, 20 }, { 0, 220, 200, 30 }, { 0, 20, 200, 200 } },
        { 100, 150, { 0, 0, 100, 20 }, { 0, 120, 100, 30 }, { 0, 20, 100, 100 } },
        { 100, 15, { 0, 0, 100, 15 }, { 0, 15, 100, 0 }, { 0, 15, 100, 0 } },
    };

    juce::String text ("1.0");
    Knob knob ("Saturation", text);

    for (const auto& c : cases)
    {
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.getChildComponent (0)->getBounds(), c.name) << c.height;
        EXPECT_EQ (knob.getChildComponent (1)->getBounds(), c.value) << c.height;
        EXPECT_EQ (knob.getKnobArea(), c.knobArea) << c.height;
    }
}

TEST (Knob, GlidesAndShowsTwoDecimalsFromTheFirstTick)
{
    juce::String text ("1.0");
    Knob knob ("Saturation", text);
    auto& readout = dynamic_cast<juce::Label&> (*knob.getChildComponent (1));
    EXPECT_EQ (readout.getText(), "1.0");

    const auto ticksToReach = [&] (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto target = (float) ((value - knob.getMinimum()) / (knob.getMaximum() - knob.getMinimum()));

        for (int ticks = 1; ticks < 100; ++ticks)
        {
            tick (knob);

            if (knob.getDisplayedPosition() == target)
                return ticks;
        }

        return -1;
    };

    knob.setRange (-12.0, 12.0, 0.01);
    knob.setValue (-12.0, juce::dontSendNotification);
    tick (knob, 40);
    EXPECT_EQ (readout.getText(), "-12.00");

    EXPECT_EQ (ticksToReach (12.0), 25);
    EXPECT_EQ (readout.getText(), "12.00");
    EXPECT_EQ (ticksToReach (-12.0), 25);
    EXPECT_EQ (ticksToReach (0.0), 22);
    EXPECT_EQ (readout.getText(), "0.00");
    knob.setValue (1.0, juce::dontSendNotification);
    tick (knob);
    EXPECT_EQ (readout.getText(), "1.00");
}

TEST (Knob, DrawsItsDiscAndPointerDot)
{
    juce::String text ("0");
    Knob knob ("Drive", text);
    knob.setRange (0.0, 1.0);
    knob.setSize (200, 250);

    // Disc around (100, 120) with radius 72; the dot's centre sits 64 from it at 135 or 45 degrees.
    for (const auto& [value, dotX] : { std::pair { 0.0, 100.0f - 45.25f }, { 1.0, 100.0f + 45.25f } })
    {
        knob.setValue (value, juce::dontSendNotification);
        tick (knob, 40);
        const auto image = snapshot (knob);

        EXPECT_LE (colourDistance (image.getPixelAt (100, 120), lilac), 2) << value;
        EXPECT_LE (colourDistance (image.getPixelAt ((int) dotX, 165), plum), 2) << value;
        EXPECT_LE (colourDistance (image.getPixelAt (100, 29), mauve), 40) << value;
    }
}

TEST_F (EditorFixture, KnobsAndParametersFollowEachOther)
{
    auto& saturation = parts.saturation();
    tick (saturation);
    EXPECT_EQ (saturation.getValue(), 3.0);
    EXPECT_EQ (saturation.getMinimum(), 1.0);
    EXPECT_EQ (saturation.getMaximum(), 30.0);

    // A drag upwards over the knob raises "saturator".
    click (saturation, { 100.0f, 150.0f }, { 100.0f, 60.0f });
    EXPECT_GT (raw (processor, "saturator"), 3.0f);
    EXPECT_FLOAT_EQ (raw (processor, "saturator"), (float) saturation.getValue());

    // The host moving a parameter turns the knob.
    setPlain (processor, "output", 0.15f);
    setPlain (processor, "drywet", 0.8f);
    EXPECT_FLOAT_EQ ((float) parts.output().getValue(), 0.15f);
    EXPECT_FLOAT_EQ ((float) parts.dryWet().getValue(), 0.8f);
}

TEST_F (EditorFixture, FirstValueTextsComeFromTheSmoothedValuesUntilTheFirstTick)
{
    auto& readout = dynamic_cast<juce::Label&> (*parts.output().getChildComponent (1));
    EXPECT_EQ (readout.getText(), juce::String (0.4f));
    tick (parts.output());
    EXPECT_EQ (readout.getText(), "0.40");
}

TEST_F (EditorFixture, ChoiceBoxesSelectAndFollowTheirParameters)
{
    auto& oversampling = parts.oversamplingBox().comboBox;
    auto& type = parts.typeBox().comboBox;

    ASSERT_EQ (type.getNumItems(), 6);
    EXPECT_EQ (type.getItemId (5), 6);
    EXPECT_EQ (type.getText(), "Soft Clip");
    EXPECT_EQ (oversampling.getText(), "2x");

    oversampling.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (raw (processor, "oversampling"), 3.0f);
    type.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (raw (processor, "saturationType"), 5.0f);
    EXPECT_EQ (type.getText(), "Hard Fold");

    setPlain (processor, "oversampling", 2.0f);
    EXPECT_EQ (oversampling.getText(), "4x");
    setPlain (processor, "saturationType", 0.0f);
    EXPECT_EQ (type.getText(), "Soft Clip");
}

TEST_F (EditorFixture, SwitchFollowsBypassAndAClickTogglesIt)
{
    auto& bypass = parts.bypass();
    EXPECT_FALSE (bypass.getToggleState());

    setPlain (processor, "bypass", 1.0f);
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_EQ (bypass.targetPosition, 1.0f);

    // The caption takes clicks on its strip; only the track reaches the button, and a click there
    // toggles it.
    EXPECT_EQ (editor->getComponentAt (400, 395), bypass.getChildComponent (0));
    EXPECT_EQ (editor->getComponentAt (400, 430), &bypass);
    bypass.triggerClick();
    deliverPendingMessages();
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_EQ (raw (processor, "bypass"), 0.0f);
    EXPECT_EQ (bypass.targetPosition, 0.0f);
}

TEST (ToggleSwitch, SlidesOnWhenTheEditorOpensWithBypassOn)
{
    TarnhollowAudioProcessor processor;
    setPlain (processor, "bypass", 1.0f);
    TarnhollowAudioProcessorEditor editor (processor);
    auto& bypass = EditorParts (editor).bypass();

    EXPECT_EQ (bypass.getPosition(), 0.0f);
    EXPECT_EQ (bypass.targetPosition, 1.0f);

    int ticks = 0;

    while (bypass.getPosition() != 1.0f && ticks < 100)
    {
        tick (bypass);
        ++ticks;
    }

    EXPECT_EQ (ticks, 31);
    tick (bypass, 5);
    EXPECT_EQ (bypass.getPosition(), 1.0f);
}

TEST (ToggleSwitch, DrawsTheBlendedTrackAndTheThumb)
{
    ToggleSwitch toggle ("Bypass");
    toggle.setSize (100, 60);
    EXPECT_EQ (toggle.getSwitchArea(), juce::Rectangle<int> (0, 30, 100, 30));

    toggle.targetPosition = 1.0f;
    tick (toggle, 3); // position 1 - 0.8^3 = 0.488
    const auto position = toggle.getPosition();
    const auto image = snapshot (toggle);

    EXPECT_LE (colourDistance (image.getPixelAt (5, 45), duskyPurple.interpolatedWith (orchid, position)), 2);
    const auto thumbCentre = 2.0f + (100.0f - 30.0f) * position + 13.0f;
    EXPECT_LE (colourDistance (image.getPixelAt ((int) thumbCentre, 45), paleLavender), 2);
    EXPECT_EQ (toggle.getPosition(), position);

    // Hover and press do not change the drawing.
    toggle.setState (juce::Button::buttonDown);
    EXPECT_EQ (snapshot (toggle).getPixelAt (5, 45), image.getPixelAt (5, 45));

    ToggleSwitch small ("Bypass");
    small.setSize (100, 20);
    EXPECT_EQ (small.getSwitchArea().getHeight(), 0);
}

TEST (CheckboxComboBox, DrawsBoxOutlineAndArrowFromItsLookAndFeel)
{
    TarnhollowAudioProcessor processor;
    CheckboxLookAndFeel lookAndFeel;
    CheckboxComboBox box ("Oversampling", processor.parameters, "oversampling", { "1x", "2x", "4x", "8x" });
    box.comboBox.setLookAndFeel (&lookAndFeel);
    box.setSize (200, 44); // a 24-pixel drop-down under the 20-pixel caption
    box.comboBox.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);

    const auto image = snapshot (box.comboBox);
    EXPECT_EQ (box.comboBox.getBounds(), juce::Rectangle<int> (0, 20, 200, 24));
    EXPECT_LE (colourDistance (image.getPixelAt (5, 20), deepViolet), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (100, 0), mauve), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (190, 10), lilac), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (190, 17), deepViolet), 2);

    box.comboBox.setLookAndFeel (nullptr);

    CheckboxComboBox unbound ("Nothing", processor.parameters, "noSuchParameter", { "a", "b" });
    EXPECT_EQ (unbound.comboBox.getNumItems(), 2);
    unbound.setSize (200, 10);
    EXPECT_EQ (unbound.comboBox.getHeight(), 0);
}

TEST_F (EditorFixture, PaintsGradientOutlineAndLogo)
{
    const auto image = snapshot (*editor);

    EXPECT_LE (colourDistance (image.getPixelAt (5, 1), deepViolet), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (5, 498), inkViolet), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (5, 0), deepViolet.interpolatedWith (juce::Colours::black, 0x26 / 255.0f)), 2);
    EXPECT_LE (
        colourDistance (image.getPixelAt (0, 250),
                        deepViolet.interpolatedWith (inkViolet, 0.5f).interpolatedWith (juce::Colours::black, 0x26 / 255.0f)),
        3);

    ASSERT_TRUE (parts.background().getLogo().isValid());
    EXPECT_EQ (parts.background().getLogo().getWidth(), 429);
    EXPECT_EQ (parts.background().getLogo().getHeight(), 270);

    // The logo sits in (545.5, 359.1, 200, 125.9): there the gradient is brightened by it, and
    // outside it, at the same height, it is not.
    Background plain;
    plain.setSize (800, 500);
    const auto withLogo = snapshot (plain);
    int brighter = 0;

    for (int x = 546; x < 745; ++x)
        for (int y = 360; y < 484; ++y)
            brighter += withLogo.getPixelAt (x, y).getBrightness() > withLogo.getPixelAt (20, y).getBrightness() + 0.02f ? 1 : 0;

    EXPECT_GT (brighter, 500);

    for (int y = 360; y < 484; ++y)
        EXPECT_EQ (withLogo.getPixelAt (540, y), withLogo.getPixelAt (20, y)) << y;
}

TEST_F (EditorFixture, TitleUsesTheEmbeddedFont)
{
    juce::Label fallback ("fallback", "Tarnhollow::Quorby");
    fallback.setFont (juce::Font (juce::FontOptions (36.0f, juce::Font::plain)));
    fallback.setBounds (parts.title().getLocalBounds());
    fallback.setColour (juce::Label::textColourId, parts.title().findColour (juce::Label::textColourId));

    const auto drawn = snapshot (parts.title());
    const auto other = snapshot (fallback);
    int differing = 0;

    for (int x = 0; x < drawn.getWidth(); ++x)
        for (int y = 0; y < drawn.getHeight(); ++y)
            differing += drawn.getPixelAt (x, y) != other.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 200);
}

TEST_F (EditorFixture, ClicksBetweenKnobsAndOnCaptionsReachWhatIsBelow)
{
    EXPECT_EQ (editor->getComponentAt (250, 250), &parts.background());
    EXPECT_EQ (editor->getComponentAt (530, 250), &parts.background());
    EXPECT_EQ (editor->getComponentAt (390, 220), &parts.saturation());
    EXPECT_EQ (editor->getComponentAt (170, 250), &parts.dryWet());

    // Captions and read-outs are labels that take the click themselves.
    EXPECT_EQ (editor->getComponentAt (390, 110), parts.saturation().getChildComponent (0));
    EXPECT_EQ (editor->getComponentAt (390, 340), parts.saturation().getChildComponent (1));
    auto* typeCaption = dynamic_cast<juce::Label*> (editor->getComponentAt (137, 70));
    ASSERT_NE (typeCaption, nullptr);
    EXPECT_EQ (typeCaption->getText(), "Saturation Type");
    auto* dropDownHit = editor->getComponentAt (137, 95);
    EXPECT_TRUE (dropDownHit == &parts.typeBox().comboBox || parts.typeBox().comboBox.isParentOf (dropDownHit));

    const auto before = raw (processor, "saturator");
    auto& caption = *parts.saturation().getChildComponent (0);
    click (caption, { 100.0f, 10.0f }, { 100.0f, -60.0f });
    EXPECT_EQ (raw (processor, "saturator"), before);
}

TEST (Editor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (c, i, 0.3f * std::sin (0.01f * (float) i));

                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    for (int cycle = 0; cycle < 40; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_EQ (editor->getNumChildComponents(), 8);
        setPlain (processor, "saturator", 2.0f + (float) cycle * 0.5f);
        snapshot (*editor);
    }

    running = false;
    audio.join();

    std::cout << "40 editors opened and closed during " << blocks.load() << " processed blocks\n";
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (raw (processor, "saturator"), 21.5f);
}

namespace
{
// The ticks that ten seconds of frames at a steady rate get, each frame up to a millisecond early
// or late as a window's timer delivers them: in all, and the fewest and most of any one frame.
struct TicksOverFrames
{
    int total = 0, fewest = std::numeric_limits<int>::max(), most = 0;
};

TicksOverFrames ticksOverTenSeconds (double framesPerSecond)
{
    FrameTicks ticks;
    juce::Random random (21);
    TicksOverFrames count;
    const auto start = 1234.5;
    EXPECT_EQ (ticks.dueAt (start), 0);

    for (int frame = 1; frame <= (int) (10.0 * framesPerSecond); ++frame)
    {
        const auto wobble = 0.001 * (2.0 * random.nextDouble() - 1.0);
        const auto due = ticks.dueAt (start + frame / framesPerSecond + wobble);
        count.total += due;
        count.fewest = juce::jmin (count.fewest, due);
        count.most = juce::jmax (count.most, due);
    }

    return count;
}
} // namespace

TEST (FrameTicks, KeepTheControlsPaceAtEveryFrameRate)
{
    // A 60 Hz display, a little slower than the ticks: one tick on every frame, never a frame
    // without a step or with two.
    const auto sixty = ticksOverTenSeconds (60.0);
    EXPECT_EQ (sixty.fewest, 1);
    EXPECT_EQ (sixty.most, 1);

    // Faster displays: a tick every 16 ms (625 in ten seconds), never two on one frame.
    for (const auto rate : { 75.0, 100.0, 144.0 })
    {
        const auto count = ticksOverTenSeconds (rate);
        EXPECT_NEAR (count.total, 625, 3) << rate;
        EXPECT_EQ (count.most, 1) << rate;
    }

    // A slow one: two steps on every frame.
    const auto thirty = ticksOverTenSeconds (30.0);
    EXPECT_EQ (thirty.fewest, 2);
    EXPECT_EQ (thirty.most, 2);
}

TEST (FrameTicks, StartWithTheFirstFrameAndDropWhatAStallMissed)
{
    FrameTicks ticks;
    EXPECT_EQ (ticks.dueAt (10.0), 0);
    EXPECT_EQ (ticks.dueAt (10.010), 0);
    EXPECT_EQ (ticks.dueAt (10.016), 1);
    EXPECT_EQ (ticks.dueAt (10.048), 2); // one frame missed: its tick comes with the next
    EXPECT_EQ (ticks.dueAt (12.0), 1);   // two seconds without a frame: one step, not 120
    EXPECT_EQ (ticks.dueAt (12.010), 0);
    EXPECT_EQ (ticks.dueAt (12.014), 1); // a little early is in time
}

// The frames of the window the editor is shown in step the switch and the three knobs together:
// after every frame each has taken as many steps as the others, 100 Hz frames give a step every
// 16 ms and at most one each, and the controls ask for their repaints only while a frame runs,
// so that the window paints them with that frame, in one pass.
TEST (Editor, StepsAllItsControlsTogetherOnTheFramesOfItsWindow)
{
    TarnhollowAudioProcessor processor;
    setPlain (processor, "bypass", 1.0f);
    TarnhollowAudioProcessorEditor editor (processor);
    const EditorParts parts (editor);
    const std::array<Knob*, 3> knobs { &parts.dryWet(), &parts.saturation(), &parts.output() };
    FrameWindow window (editor);
    window.repaintsBetweenFrames(); // the first, whole frame

    // Lone controls set alike and stepped by hand show where a number of steps leads.
    ToggleSwitch loneSwitch ("Bypass");
    loneSwitch.targetPosition = 1.0f;
    const juce::String text;
    std::vector<std::unique_ptr<Knob>> loneKnobs;

    for (auto* knob : knobs)
    {
        loneKnobs.push_back (std::make_unique<Knob> ("", text));
        loneKnobs.back()->setRange (knob->getMinimum(), knob->getMaximum());
        loneKnobs.back()->setValue (knob->getValue(), juce::dontSendNotification);
    }

    int steps = 0;

    for (int frame = 0; frame < 30; ++frame)
    {
        const auto repainted = window.showFrame (50.0 + frame * 0.01);
        const auto stepsBefore = steps;

        // The switch slides on for 31 steps, so its position tells how many it has taken.
        while (loneSwitch.getPosition() != parts.bypass().getPosition() && steps < 31)
        {
            tick (loneSwitch);

            for (auto& lone : loneKnobs)
                tick (*lone);

            ++steps;
        }

        SCOPED_TRACE ("frame " + std::to_string (frame));
        ASSERT_EQ (parts.bypass().getPosition(), loneSwitch.getPosition());
        ASSERT_LE (steps - stepsBefore, 1);

        for (size_t i = 0; i < knobs.size(); ++i)
            EXPECT_EQ (knobs[i]->getDisplayedPosition(), loneKnobs[i]->getDisplayedPosition()) << knobs[i]->getName();

        // A step repaints the switch's track and every dot within its frame; a frame without one
        // repaints nothing.
        if (steps == stepsBefore)
        {
            EXPECT_TRUE (repainted.isEmpty());
        }
        else
        {
            auto& bypass = parts.bypass();
            EXPECT_TRUE (repainted.containsRectangle (bypass.getSwitchArea() + parts.inEditor (bypass).getPosition()));

            for (auto* knob : knobs)
                EXPECT_TRUE (repainted.intersectsRectangle (knob->getKnobArea() + parts.inEditor (*knob).getPosition()))
                    << knob->getName();
        }

        EXPECT_TRUE (window.repaintsBetweenFrames().isEmpty());
    }

    // Frames from 0 to 0.29 s: the ticks due at 16, 32, ... 288 ms.
    EXPECT_EQ (steps, 18);
}

// The host keeps every key (its transport, its shortcuts): no component of the editor, the
// framework's parts inside the controls included, wants the keyboard focus or takes it on a click.
TEST_F (EditorFixture, NoComponentWantsTheKeyboardFocus)
{
    int components = 0;
    std::function<void (juce::Component&)> check = [&] (juce::Component& component)
    {
        ++components;
        const auto what = juce::String (typeid (component).name()) + " \"" + component.getName() + "\"";
        EXPECT_FALSE (component.getWantsKeyboardFocus()) << what;
        EXPECT_FALSE (component.getMouseClickGrabsKeyboardFocus()) << what;

        for (auto* child : component.getChildren())
            check (*child);
    };

    check (*editor);
    // The walk reached inside the controls: each choice box holds a box with a label of its own.
    EXPECT_GT (components, 12);
    EXPECT_GT (parts.typeBox().comboBox.getNumChildComponents(), 0);
}
