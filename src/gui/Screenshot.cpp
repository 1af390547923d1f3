#include "Screenshot.h"

#include "GuiMain.h"
#include "MainWindow.h"
#include "rhythmer/SectionJam.h"
#include "../lib/OutputFile.h"

#include <iostream>

Screenshot::Screenshot (HelloWorldWindow& windowToShoot, const juce::File& fileToWrite, const juce::String& section)
    : window (windowToShoot),
      file (fileToWrite)
{
    const juce::StringArray tabs{"search", "librarian", "tuner", "download"};

    if (auto* main = window.getMainComponent(); main != nullptr && tabs.contains (section))
        main->getTabSection().showPage ((K390::SectionTab::Page) tabs.indexOf (section));

    if (auto* main = window.getMainComponent(); main != nullptr && section == "jam")
    {
        main->getJamSection().UpdateAndDrawReq();
        main->getJamSection().scrollTo (0);
    }

    startedAt = juce::Time::getMillisecondCounter();
    startTimer (pollMs);
}

void Screenshot::timerCallback()
{
    auto* main = window.getMainComponent();
    const auto now = juce::Time::getMillisecondCounter();

    if (paintedAt == 0 && main != nullptr && window.isShowing() && main->getPaintCount() > 0)
        paintedAt = now;

    if (paintedAt == 0 && now - startedAt > giveUpMs)
        return finish ("the main window was never painted");

    if (paintedAt == 0 || now - paintedAt < settleMs)
        return;

    // As many pixels as the window has on the screen: twice the layout's at scale 2.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    const float scale =
        display != nullptr ? (float) display->scale : juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, scale);

    // Only over a regular file or nothing, whole or not at all.
    const auto result = K390::OutputFile (file).writeAndCommit (
        [&image] (juce::OutputStream& out) { return juce::PNGImageFormat().writeImageToStream (image, out); });

    finish (result.wasOk()
                ? juce::String()
                : "cannot write the screenshot '" + file.getFullPathName() + "': " + result.getErrorMessage());
}

void Screenshot::finish (const juce::String& error)
{
    stopTimer();
    result = error;

    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        if (error.isNotEmpty())
        {
            std::cerr << "qel-tools: " << error << std::endl;
            app->setApplicationReturnValue (1);
        }

        app->systemRequestedQuit();
    }
}
