// Renders the editor as it opens, after its animations have settled, to a PNG file:
//   quorby-editor-snapshot docs/editor.png
#include "PluginEditor.h"

#include <iostream>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quorby-editor-snapshot OUTPUT.png\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    TarnhollowAudioProcessor processor;
    TarnhollowAudioProcessorEditor editor (processor);
    editor.setVisible (true);

    // Let the knobs' and the switch's timers run until their glides have finished.
    const auto end = juce::Time::getMillisecondCounter() + 1000;

    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (5);
    }

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}
