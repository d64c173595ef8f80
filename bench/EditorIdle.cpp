// quorby-editor-idle --plugin BUNDLE --editor open|closed
// A minimal host window for scripts/bench-idle.sh: hosts the bundle through the framework's VST3
// hosting, shows its editor (or, closed, an empty component of the same size) in a window on
// the desktop, prints "ready PID" and runs the message loop until it is killed.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <unistd.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::StringArray arguments (argv + 1, argc - 1);
    const auto plugin = arguments[arguments.indexOf ("--plugin") + 1];
    const auto open = arguments[arguments.indexOf ("--editor") + 1] == "open";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, plugin);
    juce::String error;
    auto instance = types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

    if (instance == nullptr)
    {
        std::fprintf (stderr, "quorby-editor-idle: cannot load %s %s\n", plugin.toRawUTF8(), error.toRawUTF8());
        return 1;
    }

    instance->prepareToPlay (48000.0, 512);
    const std::unique_ptr<juce::AudioProcessorEditor> editor (open ? instance->createEditorIfNeeded() : nullptr);
    juce::Component empty;
    empty.setSize (800, 500);
    juce::DocumentWindow window ("quorby-editor-idle", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (editor != nullptr ? static_cast<juce::Component*> (editor.get()) : &empty, true);

    window.setVisible (true);
    std::printf ("ready %d\n", (int) getpid());
    std::fflush (stdout);
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
