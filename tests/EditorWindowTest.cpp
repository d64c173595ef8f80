// A real window on an X server, as a host shows the editor in. Its frames must come at the
// display's rate (60 Hz where the display reports none) and wake only the message thread, once a
// frame, also when each frame paints a small area, as the idle editor's controls do; and every
// frame must paint what was asked for during it. No X request of the editor may fail, on a
// display where no window manager ever ran either.
// Xlib's headers define macros (None, Bool, Status) that would break the test framework's
// headers: those come first.
#include "support/EditorParts.h"
#include "support/FrameWindow.h"
#include "support/GuiHelpers.h"
#include "support/OwnXServer.h"
#include "support/ProcessorFixture.h"
#include "support/ThreadWakeUps.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <typeinfo>
#include <unistd.h>
#include <utility>

namespace
{
// How often the threads of this process have gone to sleep and been woken again: the message
// thread (this one) and all the others together.
struct WakeUps
{
    long messageThread = 0, others = 0;
};

WakeUps wakeUps()
{
    WakeUps counted;
    const auto self = juce::String (gettid());

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        (task.getFileName() == self ? counted.messageThread : counted.others) += quorby::test::wakeUps (task);

    return counted;
}

// Runs the message loop, window events and frames included, for `ms` milliseconds, sleeping
// whenever it has nothing to do, as a host's run loop does.
void runMessageLoop (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    for (auto left = ms; left > 0; left = end - juce::Time::getMillisecondCounterHiRes())
    {
        juce::detail::waitForNextMessageOnSystemQueue (juce::jmax (1, juce::roundToInt (left)));

        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }
}

// The X errors of this process. Xlib has one handler for the whole process, and the editor's
// requests run in the host's process under the host's handler: Xlib's default one and GDK's
// (outside an error trap) end the process on any error.
int xErrors = 0;

int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// These tests run on an X server of their own, and count the X errors of their program.
class OwnXServerCountingErrors final : public quorby::test::OwnXServer
{
public:
    void SetUp() override
    {
        OwnXServer::SetUp();
        XSetErrorHandler (countXError);
    }

    void TearDown() override { EXPECT_EQ (xErrors, 0) << "X errors in this program's tests"; }
};

[[maybe_unused]] const auto* const ownXServer = ::testing::AddGlobalTestEnvironment (new OwnXServerCountingErrors);

// A top-level window of another X client, as a host gives its plug-in's editor to live in. No
// window manager runs on the display, and nothing makes the atoms one would have made.
class HostWindow
{
public:
    HostWindow() :
        display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 820, 520, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;

        destroy();
        XCloseDisplay (display);
    }

    void* handle() const { return reinterpret_cast<void*> (window); }
    Window id() const { return window; }

    void takeFocus() const
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    Window focus() const
    {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus (display, &focused, &revert);
        return focused;
    }

    void destroy()
    {
        if (window != 0)
            XDestroyWindow (display, std::exchange (window, 0));

        XSync (display, False);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

private:
    Display* display = nullptr;
    Window window = 0;
};

// Waits for what the framework's requests so far have brought back, errors included: asking
// where the mouse is waits for the server's answer, and so for every error before it.
void settle()
{
    runMessageLoop (100);
    [[maybe_unused]] const auto mouse = juce::Desktop::getMousePosition();
    runMessageLoop (50);
}

struct CountedPaints final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        ++paints;
    }

    int paints = 0;
};
} // namespace

TEST (EditorWindow, FramesComeAtTheDisplayRateAndWakeOnlyTheMessageThreadOnceEach)
{
    const HostWindow host;
    ASSERT_NE (host.handle(), nullptr) << "no X display";
    CountedPaints window;
    window.setSize (200, 100);
    window.setOpaque (true);
    window.addToDesktop (0, host.handle());
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);

    // Each frame asks for a small area to be painted, as a control's tick does.
    int frames = 0;
    const juce::VBlankAttachment attachment (&window,
                                             [&]
                                             {
                                                 ++frames;
                                                 window.repaint (10, 10, 30, 30);
                                             });
    runMessageLoop (300);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto rate = display->verticalFrequencyHz.has_value() && *display->verticalFrequencyHz >= 1.0
                          ? std::round (*display->verticalFrequencyHz)
                          : 60.0;

    frames = 0;
    const auto paintsBefore = window.paints;
    const auto before = wakeUps();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    runMessageLoop (1000);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto after = wakeUps();
    const auto paints = window.paints - paintsBefore;

    EXPECT_GE (frames, rate * seconds * 0.5) << "frames in " << seconds << " s at " << rate << " Hz";
    EXPECT_LE (frames, rate * seconds * 1.1 + 2) << "frames in " << seconds << " s at " << rate << " Hz";
    // A frame clock run by the timer thread woke it two or three times a frame, to post each
    // frame to the message thread and to hear that it had been handled.
    EXPECT_LT (after.others - before.others, frames / 4) << "wake-ups of other threads in " << frames << " frames";
    // Painting through shared memory woke it a second time a frame, for the server's completion
    // event, and left a frame unpainted whenever that event came late.
    EXPECT_LE (after.messageThread - before.messageThread, frames * 3 / 2 + 10)
        << "wake-ups of the message thread in " << frames << " frames";
    EXPECT_GE (paints, frames - 3) << "frames that painted what they asked for, of " << frames;
}

// The editor in a host's window as a VST3 host embeds it, clicked (which gives its window the
// keyboard focus), a menu opened and closed, and the editor closed, on a display where no window
// manager ever ran: no request fails. The focus goes back to the window that had it before the
// click, or, when that window was destroyed while the menu was open, to the host's window the
// editor lives in.
TEST (EditorWindow, NoXRequestFailsWithoutAWindowManagerNorWhenTheFocusedWindowHasGone)
{
    using namespace quorby::test;

    for (const auto destroyFocusedWindow : { false, true })
    {
        SCOPED_TRACE (destroyFocusedWindow ? "the focused window destroyed while the menu is open" : "the focused window kept");
        const auto errorsBefore = xErrors;
        const HostWindow host;
        HostWindow focusedBefore;
        ASSERT_NE (host.handle(), nullptr) << "no X display";
        focusedBefore.takeFocus();
        const auto focusedBeforeId = focusedBefore.id();

        TarnhollowAudioProcessor processor;
        auto editor = std::make_unique<TarnhollowAudioProcessorEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowIgnoresKeyPresses, host.handle());
        editor->setVisible (true);
        settle();
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto editorWindow = (Window) reinterpret_cast<std::uintptr_t> (peer->getNativeHandle());

        // A button press on the window brings it to the front with the focus, as here; then the
        // click opens the menu (whose own window may take the focus in turn).
        peer->toFront (true);
        settle();
        EXPECT_EQ (host.focus(), editorWindow);
        auto& box = EditorParts (*editor).typeBox().comboBox;
        box.showPopup();
        settle();
        EXPECT_TRUE (box.isPopupActive());

        if (destroyFocusedWindow)
            focusedBefore.destroy();

        // A click on the editor beside the menu closes it, its press first giving the editor's
        // window the focus.
        peer->toFront (true);
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
        EXPECT_FALSE (box.isPopupActive());
        EXPECT_EQ (host.focus(), destroyFocusedWindow ? host.id() : focusedBeforeId);

        editor.reset();
        settle();
        EXPECT_EQ (xErrors, errorsBefore) << "X errors";
    }
}

// Each control clicked, and each knob dragged, through its window's mouse events as a host sends
// them: the mouse does what it always did, and afterwards nothing in the editor holds the focus,
// also once a choice box's menu, a real window on the display, has opened and closed.
TEST (EditorWindow, ClicksLeaveTheKeyboardFocusWithTheHost)
{
    using namespace quorby::test;
    const HostWindow host; // a display for the menus' windows
    ASSERT_NE (host.handle(), nullptr) << "no X display";
    TarnhollowAudioProcessor processor;
    TarnhollowAudioProcessorEditor editor (processor);
    const EditorParts parts (editor);
    FrameWindow window (editor);

    // Where to press, in the editor, and how far to drag up before releasing.
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        float dragUp;
        std::function<bool()> didItsJob;
    };
    const auto centreOf = [&] (juce::Component& c) { return parts.inEditor (c).getCentre().toFloat(); };
    const auto menuOpened = [] { return juce::PopupMenu::dismissAllActiveMenus(); };
    const auto moved = [&processor] (const char* id)
    { return [&processor, id, before = raw (processor, id)] { return raw (processor, id) != before; }; };

    const Case cases[] = {
        // The switch's track: its caption's strip above takes no clicks.
        { "switch", { 400.0f, 430.0f }, 0.0f, [&processor] { return raw (processor, "bypass") == 1.0f; } },
        { "saturation type", centreOf (parts.typeBox().comboBox), 0.0f, menuOpened },
        { "oversampling", centreOf (parts.oversamplingBox().comboBox), 0.0f, menuOpened },
        { "saturation knob", centreOf (parts.saturation()), 40.0f, moved ("saturator") },
        { "output knob", centreOf (parts.output()), 40.0f, moved ("output") },
        { "dry/wet knob", centreOf (parts.dryWet()), 40.0f, moved ("drywet") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.click (c.at, c.at.translated (0.0f, -c.dragUp));
        EXPECT_TRUE (c.didItsJob());
        deliverPendingMessages();

        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused == nullptr || (focused != &editor && ! editor.isParentOf (focused)))
            << "focus on " << typeid (*focused).name();
    }
}
