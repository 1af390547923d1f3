// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Screenshot.h"

#include "GuiMain.h"
#include "Librarian/RestorePreviewWindow.h"
#include "Librarian/SectionLibrarian.h"
#include "MainWindow.h"
#include "floor/SectionEditor.h"
#include "lib/PatchManager.h"
#include "lib/PedalParamMap.h"
#include "gui/SectionJam.h"
#include "lib/OutputFile.h"
#include "Tuner/SectionTuner.h"
#include "Search/SectionSearch.h"

#include <iostream>

Screenshot::Screenshot (HelloWorldWindow& windowToShoot, const juce::File& fileToWrite,
                        const juce::String& sectionToShow)
    : window (windowToShoot),
      file (fileToWrite),
      section (sectionToShow)
{
    const juce::StringArray tabs{ "search", "librarian", "tuner", "download" };

    // A picture shows the sections, not the first start's hint (which stays for the user's next
    // start: it is not dismissed), unless the hint is what is asked for.
    if (auto* main = window.getMainComponent(); main != nullptr)
        main->getFirstStartHint().setVisible (section == "hint");

    if (auto* main = window.getMainComponent();
        main != nullptr && (section == "restore-preview" || section == "compare"))
        main->getTabSection().showPage (K390::SectionTab::librarianPage);

    if (auto* main = window.getMainComponent(); main != nullptr && tabs.contains (section))
        main->getTabSection().showPage ((K390::SectionTab::Page) tabs.indexOf (section));

    // The tuner page with its strobe view in place of the LEDs.
    if (auto* main = window.getMainComponent(); main != nullptr && section == "strobe")
    {
        main->getTabSection().showPage ((K390::SectionTab::Page) tabs.indexOf ("tuner"));
        main->getTabSection().getTuner().setStrobeShown (true);
    }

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

    if (paintedAt != 0 && ! prepared)
    {
        prepared = true;
        prepare();
        paintedAt = juce::Time::getMillisecondCounter();
        return;
    }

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

void Screenshot::prepare()
{
    auto* main = window.getMainComponent();

    // The search page with a free word typed and the first patch and song selected.
    if (auto* search = main != nullptr ? main->getTabSection().getSearch() : nullptr;
        search != nullptr && section == "search")
    {
        search->getFreeWordEditor().setText ("blues", false);
        search->getWordList().textEditorTextChanged (search->getFreeWordEditor());
        search->getPatchList().SetItemSelected (0, 0, true, false);
        search->getRhythmList().SetItemSelected (0, 0, true, false);
        return;
    }

    auto* librarian = main != nullptr ? main->getTabSection().getLibrarian() : nullptr;

    if (librarian == nullptr)
        return;

    namespace Map = K390::PedalParamMap;

    if (section == "compare")
    {
        // The first patch of the first group chosen, then two knobs turned on the floor.
        librarian->getGroupTable().setCurrent (0, 0, false);
        librarian->getPatchTable().setCurrent (1, 0, false);
        librarian->getPatchTable().setCurrent (0, 0, true);

        if (auto* editor = main->getEditor())
        {
            const auto patch = editor->patchSnapshot();
            editor->SendPrmChg (Map::modDelay, Map::prmTime, (patch.getPrm (Map::modDelay, Map::prmTime) + 20) % 90,
                                true, true);
            editor->SendPrmChg (Map::modModulation, Map::prmMix,
                                (patch.getPrm (Map::modModulation, Map::prmMix) + 5) % 16, true, true);
            editor->updateStateAccordingToDSP();
        }
    }
    else if (section == "restore-preview")
    {
        // A group other than the pedal's own factory memory: the second of the list.
        if (librarian->getLibrary() != nullptr && librarian->getLibrary()->getList().size() > 1)
            librarian->getGroupTable().setCurrent (1, 0, true);

        if (auto preview = librarian->previewRestoreOfChosenGroup())
        {
            auto* content = window.getContentComponent() != nullptr ? window.getContentComponent() : main;
            preview->setTopLeftPosition ((content->getWidth() - preview->getWidth()) / 2,
                                         (content->getHeight() - preview->getHeight()) / 2);
            content->addAndMakeVisible (*preview);
            shownOver = std::move (preview);
        }
    }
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
