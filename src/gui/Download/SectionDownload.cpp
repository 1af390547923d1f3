// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionDownload.h"

#include "DL_PatchsetAttract.h"
#include "ResImages.h"
#include "audio/PlayState.h"
#include "audio/Synchronizer.h"
#include "gui/component/EmbeddedPictures.h"
#include "gui/component/KeyboardFocus.h"
#include "gui/component/ProgressWindow.h"
#include "gui/component/YDialog.h"
#include "lib/AppInfo.h"
#include "lib/AppSetting.h"
#include "lib/Dialogs.h"
#include "lib/EngineOwner.h"
#include "lib/PatchManager.h"
#include "lib/PatchSet.h"
#include "lib/SongManager.h"
#include "look/DownloadLayout.h"
#include "look/Palette.h"

using namespace DownloadLayout;
using K390::EngineOwner;

namespace
{
// Every picture of the section is built from an embedded resource through EmbeddedPictures.
juce::Image picture (const char* data, int size) { return EmbeddedPictures::get (data, size); }

/** One download or audition fetch on its own thread, polled by the progress window. */
class DownloadJob : public juce::Thread, public ProgressWindowListener
{
public:
    // Each job owns its own DL_Core built for `server`; the core's progress callback stores each
    // reported fraction in an atomic, so the progress window's polls read it without a lock,
    // whichever thread reports it.
    DownloadJob (const std::function<void (DL_Core&)>& w, const juce::String& server)
        : juce::Thread ("K390 Download Job"),
          work (w),
          core (server)
    {
        core.onProgress = [this] (double f) { fraction = (float) f; };
    }

    // cancel() comes first because run() never checks threadShouldExit(): only the core's cancel
    // makes a running `work` return, after which stopThread (-1) waits for it with no time limit.
    ~DownloadJob() override
    {
        core.cancel();
        stopThread (-1);
    }

    // `done` turns true only after `work` has returned, so the progress window sees the end only
    // once every result `work` writes through its captured references is in place.
    void run() override
    {
        work (core);
        done = true;
    }

    float getCurrentPercentage() override { return fraction; }
    // The window's cancel only asks the core to stop; run() still ends normally and `work` keeps
    // whatever result the cancelled call gave.
    void cancelProgressWindow() override { core.cancel(); }
    bool isProgressEnd() override { return done; }

private:
    std::function<void (DL_Core&)> work;
    DL_Core core;
    std::atomic<float> fraction{ 0.0f };
    std::atomic<bool> done{ false };
};

// The normal and hover images are both `off`, hover adding a faint white overlay; `on` is the down
// image, which an ImageButton also draws while toggled on, so the list buttons and the full button
// show their state.
void setButtonImages (juce::ImageButton& b, const juce::Image& off, const juce::Image& on)
{
    b.setImages (false, false, true, off, 1.0f, {}, off, 1.0f, juce::Colours::white.withAlpha (0.06f), on, 1.0f, {});
}
} // namespace

// The three managers are filled through DirectCall out-pointers; with a null controller they stay
// null and the server stays empty, so the section opens in the no-server look until setServer()
// names one.
SectionDownload::SectionDownload (EngineOwner* c) : controller (c)
{
    setName ("Download");
    setSize (width, height);
    folders = { juce::File (AppInfo::getPatchSetPath (false)), juce::File (AppInfo::getPresetSongPath (false)),
                juce::File (AppInfo::getRhythmPath (false)) };

    if (controller != nullptr)
    {
        controller->DirectCall (EngineOwner::GetPatchManager, 0, 0, 0, &patches);
        controller->DirectCall (EngineOwner::GetSongManager, 0, 0, 0, &songs);
        controller->DirectCall (EngineOwner::GetAppSetting, 0, 0, 0, &settings);
    }

    if (settings != nullptr)
        server = settings->DownloadServer;

    skin = picture (ResDownload::download_skin_png, ResDownload::download_skin_pngSize);
    notConnected = picture (ResDownload::notconnected_png, ResDownload::notconnected_pngSize);

    // Both lists share one area and this listener; they are added hidden and chooseList() shows at
    // most one of them.
    for (auto* list : { &patchsetList, &rhythmList })
    {
        list->setDownloadListener (this);
        list->setBounds (DownloadLayout::list.rect());
        addChildComponent (list);
    }

    patchsetList.setName ("DL_PatchsetList");
    rhythmList.setName ("DL_RhythmList");

    patchsetButton.setName ("DOWNLOAD_PATCHSET");
    patchsetButton.setBounds (DownloadLayout::patchsetButton.rect());
    setButtonImages (patchsetButton, picture (ResDownload::btn_patchset_off_png, ResDownload::btn_patchset_off_pngSize),
                     picture (ResDownload::btn_patchset_on_png, ResDownload::btn_patchset_on_pngSize));
    rhythmButton.setName ("DOWNLOAD_RHYTHM");
    rhythmButton.setBounds (DownloadLayout::rhythmButton.rect());
    setButtonImages (rhythmButton, picture (ResDownload::btn_rhythm_off_png, ResDownload::btn_rhythm_off_pngSize),
                     picture (ResDownload::btn_rhythm_on_png, ResDownload::btn_rhythm_on_pngSize));

    // Toggling in one radio group makes a click on one list button switch the other off;
    // chooseList() sets both again without notification.
    for (auto* b : { &patchsetButton, &rhythmButton })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (listRadioGroup);
    }

    fullButton.setName ("DOWNLOAD_FULL");
    fullButton.setBounds (DownloadLayout::fullButton.rect());
    setButtonImages (fullButton, picture (ResDownload::btn_full_off_png, ResDownload::btn_full_off_pngSize),
                     picture (ResDownload::btn_full_on_png, ResDownload::btn_full_on_pngSize));

    connectButton.setName ("DOWNLOAD_CONNECT");
    connectButton.setBounds (DownloadLayout::connectButton.rect());
    setButtonImages (connectButton, picture (ResDownload::btn_connect_off_png, ResDownload::btn_connect_off_pngSize),
                     picture (ResDownload::btn_connect_on_png, ResDownload::btn_connect_on_pngSize));

    serverButton.setName ("DOWNLOAD_SET_SERVER");
    serverButton.setBounds (60, 200, 180, 28);

    // Every button is added hidden and reports to buttonClicked(); showState() decides which are
    // visible.
    for (juce::Button* b : std::initializer_list<juce::Button*>{ &patchsetButton, &rhythmButton, &fullButton,
                                                                 &connectButton, &serverButton })
    {
        b->setWantsKeyboardFocus (false);
        b->addListener (this);
        addChildComponent (b);
    }

    // The patch group list is the default choice; showState() reads this toggle once connected.
    patchsetButton.setToggleState (true, juce::dontSendNotification);

    // The pointer leaving the section from over a list or a button ends a song preview too.
    addMouseListener (this, true);

    askForServer = [this] (juce::String& url)
    {
        juce::AlertWindow window ("Download server",
                                  "The address (http or https) where patch groups and rhythms for Qel Tools are "
                                  "hosted, as its host gave it:",
                                  juce::MessageBoxIconType::NoIcon, getTopLevelComponent());
        window.addTextEditor ("url", url.isNotEmpty() ? url : juce::String ("https://"));
        window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        K390::centreOnMainWindow (window);

        if (auto* field = window.getTextEditor ("url"))
        {
            K390::focusWhenShown (*field);
            K390::forwardKeysWhileUnfocused (window, *field);
        }

        // The modal loop blocks here; the window is hidden and focus handed back before its text
        // is read.
        const int answer = window.runModalLoop();
        window.setVisible (false);
        K390::giveFocusBackToMainWindow();

        if (answer != 1)
            return false;

        url = window.getTextEditorContents ("url").trim();
        return true;
    };

    // The job lives on this stack frame; waiting for its thread after the window returns means
    // this call never returns while `work` runs, which keeps the locals that callers' `work`
    // captures by reference valid.
    runWithProgress = [this] (const std::function<void (DL_Core&)>& work)
    {
        DownloadJob job (work, server);
        job.startThread();
        K390::ProgressWindow::show (&job, this, false);
        job.waitForThreadToExit (-1);
    };

    // Centres the panel on the primary display's whole area, using the audition panel's fixed
    // size.
    runAuditionPanel = [] (juce::Component& panel)
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        YShowModalDialogAt (&panel, area.getWidth() / 2 - attractWidth / 2, area.getHeight() / 2 - attractHeight / 2);
    };

    // Starts the first index fetch, or shows the no-server look when no server is set.
    UpdateDLState();
}

SectionDownload::~SectionDownload()
{
    // Removed first, so events from children reach no half-destroyed section.
    removeMouseListener (this);

    // The thread's result is dropped once this listener has gone; waiting here keeps no fetch
    // running past the section.
    thread.reset();
    stopPreview();

    // The lists are detached last because stopPreview() above still clears the rhythm list's
    // audition marks.
    for (auto* list : { &patchsetList, &rhythmList })
        list->setDownloadListener (nullptr);
}

// Any name other than the four image buttons, "DOWNLOAD_SET_SERVER" or an unknown one alike,
// answers the server button.
juce::Button& SectionDownload::getButton (const juce::String& name)
{
    for (juce::Button* b :
         std::initializer_list<juce::Button*>{ &patchsetButton, &rhythmButton, &fullButton, &connectButton })
        if (b->getName() == name)
            return *b;

    return serverButton;
}

juce::String SectionDownload::getServer() const { return server; }

// An empty address is accepted and leads to the no-server look; a non-empty one must pass
// checkUrl(), and on failure the user is told and the server, the setting and the look stay as
// they were. Each accepted call fetches the index again, even for an unchanged address.
bool SectionDownload::setServer (const juce::String& url)
{
    const auto trimmed = url.trim();

    if (trimmed.isNotEmpty())
        if (auto checked = DL_Core::checkUrl (trimmed); checked.failed())
        {
            report ("The download server \"" + trimmed + "\" cannot be used: " + checked.getErrorMessage() + ".");
            return false;
        }

    server = trimmed;

    if (settings != nullptr)
        settings->DownloadServer = server;

    UpdateDLState();
    return true;
}

// The lists stay hidden and the fetching look shows until the new DL_Thread calls
// SucceedDownloadingHeader() or FailedDownloadingHeader() on this section.
void SectionDownload::UpdateDLState()
{
    thread.reset(); // asks a running fetch to stop and waits for it
    patchsetList.setVisible (false);
    rhythmList.setVisible (false);

    if (server.isEmpty())
    {
        showState (noServer);
        return;
    }

    showState (fetching);
    thread = std::make_unique<DL_Thread> (server, this);
}

// An unparsable index takes the same path as an unreachable server. On success both lists are
// refilled, each item checked against the current folders, and the full button is recomputed from
// the new items.
void SectionDownload::SucceedDownloadingHeader (juce::String& text)
{
    DL_Index index;

    if (! DL_Core::parseIndex (text, index))
    {
        FailedDownloadingHeader ("the server's index is not a download index");
        return;
    }

    lastTime = index.lastTime;
    const auto downloadedCheck = [this] (const DL_ItemInfo& item) { return DL_Core::isDownloaded (item, folders); };
    patchsetList.setItems (index.patchsets, downloadedCheck);
    rhythmList.setItems (index.rhythms, downloadedCheck);
    showState (connected);
    NotifyDownloadingFinish();
}

// The reason is kept for paint(), which draws it under the not-connected picture.
void SectionDownload::FailedDownloadingHeader (const juce::String& reason)
{
    lastMessage = reason;
    juce::Logger::writeToLog ("The download server " + server + " could not be reached: " + reason + ".");
    showState (disconnected);
}

// For example, disconnected shows the connect button and "Change server..." below the reason;
// noServer shows only "Set download server..." in the middle; fetching shows no button at all.
void SectionDownload::showState (State s)
{
    state = s;
    const bool isConnected = s == connected;
    patchsetButton.setVisible (isConnected);
    rhythmButton.setVisible (isConnected);
    fullButton.setVisible (isConnected);
    connectButton.setVisible (s == disconnected);
    serverButton.setVisible (s == noServer || s == disconnected);
    serverButton.setButtonText (s == noServer ? "Set download server..." : "Change server...");
    // With no server: in the middle of the page; not connected: below the reason, to change it.
    serverButton.setBounds (s == noServer ? juce::Rectangle<int> (60, 200, 180, 28)
                                          : juce::Rectangle<int> (32, 280, 130, 24));

    if (isConnected)
        chooseList (patchsetButton.getToggleState());
    else
    {
        patchsetList.setVisible (false);
        rhythmList.setVisible (false);
    }

    repaint();
}

// The toggles are set without notification, so this never re-enters buttonClicked(); while not
// connected both lists stay hidden and only the choice is recorded.
void SectionDownload::chooseList (bool groups)
{
    (groups ? patchsetButton : rhythmButton).setToggleState (true, juce::dontSendNotification);
    (groups ? rhythmButton : patchsetButton).setToggleState (false, juce::dontSendNotification);
    patchsetList.setVisible (groups && state == connected);
    rhythmList.setVisible (! groups && state == connected);
}

// The full button is on while any item of either list is not on the disk; with both lists empty it
// is off.
void SectionDownload::NotifyDownloadingFinish()
{
    bool missing = false;

    for (auto* list : { &patchsetList, &rhythmList })
        for (int i = 0; i < list->getNumItems(); ++i)
            if (auto* item = list->getItem (i); item != nullptr && ! item->downloaded)
                missing = true;

    fullButton.setToggleState (missing, juce::dontSendNotification);
}

// Patch groups are downloaded before rhythms; the full button is recomputed once, after both
// lists.
void SectionDownload::downloadAll()
{
    patchsetList.downloadAll();
    rhythmList.downloadAll();
    NotifyDownloadingFinish();
}

// Logs the message, shows it in a message box and keeps it in `lastMessage` for paint().
void SectionDownload::report (const juce::String& message)
{
    lastMessage = message;
    juce::Logger::writeToLog (message);
    Utilities::YMessageBox (message, true);
}

bool SectionDownload::ReqDownload (DL_ItemInfo& itemInList)
{
    // A copy: the worker reads it while the progress window's loop runs, which may refill the list.
    const DL_ItemInfo item = itemInList;
    // Stays a failure if `work` never assigns it; `result` and `item` are captured by reference,
    // which holds because runWithProgress() returns only after `work` ends, while the folders are
    // copied in by value.
    auto result = juce::Result::fail ("cancelled");
    const auto target = folders;
    runWithProgress ([&result, &item, target] (DL_Core& core) { result = core.downloadItem (item, target); });

    // The user's own cancel is told as such, not as an error naming an address.
    if (DL_Core::wasCancelled (result))
    {
        lastMessage = "The download of \"" + item.name + "\" was cancelled; nothing was changed.";
        juce::Logger::writeToLog (lastMessage);
        Utilities::YMessageBox (lastMessage, false);
        return false;
    }

    if (result.failed())
    {
        report ("\"" + item.name + "\" was not downloaded: " + result.getErrorMessage() + ".");
        return false;
    }

    // The libraries belong to the message thread: they learn of the new files here.
    DL_Core::addToLibraries (item, folders, { patches, songs });

    // Asks the engine owner, through a new message object, to update the tab UI so it shows the
    // new files.
    if (controller != nullptr)
        controller->RequestMessage (new K390::InstContUpdateUI (K390::UpdateTab));

    return true;
}

juce::String SectionDownload::GetPatchsetPath() { return folders.patchsets.getFullPathName(); }
juce::String SectionDownload::GetSongPath() { return folders.songs.getFullPathName(); }
juce::String SectionDownload::GetRhythmPath() { return folders.rhythms.getFullPathName(); }

// For a rhythm: with A previewing, a request for A only ends the preview (false), while a request
// for B ends A's preview and starts B. With no preview and the transport not stopped, the request
// only stops the transport, so a second request starts the audition.
bool SectionDownload::ReqAttract (DL_ItemInfo& itemInList, bool downloaded, juce::String& path)
{
    const DL_ItemInfo item = itemInList; // as in ReqDownload()
    const bool rhythm = item.kind == DL_ItemInfo::rhythm;

    if (rhythm)
    {
        if (previewing)
        {
            const bool same = previewSong == item.songFile;
            stopPreview();

            if (same)
                return false; // a second request ends the audition
        }
        else if (K390::Synchronizer::getInstance()->getState().getState() != K390::PlayState::Stopped)
        {
            // While the transport plays, the request only stops it.
            K390::Synchronizer::getInstance()->getState().Stop();
            return false;
        }
    }

    juce::File file;

    // A downloaded rhythm is read from the songs folder by its song file; a downloaded patch group
    // from the target folder of file index 0. Anything else is fetched into the audition folder,
    // and `fetchForAudition` sets `file`.
    if (downloaded)
        file = rhythm ? folders.songs.getChildFile (item.songFile)
                      : DL_Core::targetFolder (item, 0, folders).getChildFile (item.GetFilename (0));
    else
    {
        auto result = juce::Result::fail ("cancelled");
        juce::Array<juce::File> written;
        runWithProgress ([&] (DL_Core& core)
                         { result = core.fetchForAudition (item, DL_Core::getAuditionFolder(), file, &written); });

        // The files stay in the private folder: a later audition of the item uses them again.
        if (! written.isEmpty())
            juce::Logger::writeToLog ("Audition of \"" + item.name + "\": " + juce::String (written.size())
                                      + " files fetched into " + DL_Core::getAuditionFolder().getFullPathName());

        if (result.failed())
        {
            report ("\"" + item.name + "\" cannot be auditioned: " + result.getErrorMessage() + ".");
            return false;
        }
    }

    path = file.getFullPathName();

    // `previewing` is set before entering the preview so that a song that cannot be read is
    // unwound by stopPreview(), which sends the zero and exit calls. ReadSong gets a copy of the
    // path, and true is answered only once the preview plays.
    if (rhythm)
    {
        if (controller == nullptr)
            return false;

        previewing = true;
        previewSong = item.songFile;
        controller->DirectCall (EngineOwner::SongPreviewEnter, 0, 0, 0, nullptr);
        auto songPath = path;

        if (controller->DirectCall (EngineOwner::ReadSong, 0, 0, 0, &songPath) == 0)
        {
            stopPreview();
            report ("\"" + item.name + "\" cannot be auditioned: its song could not be read.");
            return false;
        }

        controller->DirectCall (EngineOwner::SongPreviewPlay, 0, 0, 0, nullptr);
        return true;
    }

    // A patch group is read fully before the engine is touched: on a read failure no snapshot is
    // taken and nothing needs undoing.
    K390::PatchSet group;

    if (juce::String reason; ! group.readFromFile (file, &reason))
    {
        report ("\"" + item.name + "\" cannot be auditioned: " + reason + ".");
        return false;
    }

    // The snapshot taken before the panel is undone after it, and the inner scope destroys the
    // panel before that undo call; the answer is always false, so the list marks no running
    // audition for a patch group.
    if (controller != nullptr)
        controller->DirectCall (EngineOwner::SnapshotAndRefresh, 0, 0, 0, nullptr);

    {
        DL_PatchsetAttract panel (group, controller);
        runAuditionPanel (panel);
    }

    if (controller != nullptr)
        controller->DirectCall (EngineOwner::UndoAndSend, 0, 0, 0, nullptr);

    return false;
}

// Does nothing when no preview runs, so repeated calls, as from the destructor and mouseExit(),
// are harmless; the preview is zeroed before it is exited, then the rhythm list's marks are
// cleared.
void SectionDownload::stopPreview()
{
    if (! previewing)
        return;

    previewing = false;
    previewSong.clear();

    if (controller != nullptr)
    {
        controller->DirectCall (EngineOwner::SongPreviewZero, 0, 0, 0, nullptr);
        controller->DirectCall (EngineOwner::SongPreviewExit, 0, 0, 0, nullptr);
    }

    rhythmList.stopAuditionMarks();
}

// The section also hears its children's exits (it listens to them); converting the position to
// this component's coordinates lets a move from a list onto the section keep the preview running.
void SectionDownload::mouseExit (const juce::MouseEvent& e)
{
    // Leaving the section ends a song preview (not a move onto one of its own children).
    if (! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        stopPreview();
}

// The connect button fetches the index again; for the server button `askForServer` may be empty
// (tests), and then nothing happens, while setServer() is called only when the prompt answers
// true.
void SectionDownload::buttonClicked (juce::Button* b)
{
    if (b == &patchsetButton || b == &rhythmButton)
        chooseList (b == &patchsetButton);
    else if (b == &fullButton)
        downloadAll();
    else if (b == &connectButton)
        UpdateDLState();
    else if (b == &serverButton)
    {
        auto url = server;

        if (askForServer && askForServer (url))
            setServer (url);
    }
}

// The not-connected picture replaces the skin only while disconnected; each look adds its own
// text: a title (and the no-server help), the last reason, or the index's date once connected and
// that date is known.
void SectionDownload::paint (juce::Graphics& g)
{
    g.drawImageAt (state == disconnected ? notConnected : skin, 0, 0);

    if (state == noServer || state == fetching)
    {
        g.setColour (Palette::textPrimary);
        g.setFont (Palette::font (Palette::labelSize, true));
        const auto title = state == noServer ? juce::String ("No download server is set")
                                             : juce::String ("Connecting to the download server...");
        g.drawText (title, 40, 90, 220, 22, juce::Justification::centred, true);

        if (state == noServer)
        {
            g.setColour (Palette::textSecondary);
            g.setFont (Palette::font (Palette::smallSize));
            g.drawFittedText ("Patch groups and rhythms can be downloaded from any server that hosts content for "
                              "Qel Tools: a band, a shop or a user group can run one. Enter the address you were "
                              "given.",
                              40, 116, 220, 76, juce::Justification::centredTop, 6, 1.0f);
        }
    }
    else if (state == disconnected && lastMessage.isNotEmpty())
    {
        g.setColour (Palette::textSecondary);
        g.setFont (Palette::font (11.0f));
        g.drawFittedText (lastMessage, 32, 236, 236, 40, juce::Justification::topLeft, 3, 1.0f);
    }
    else if (state == connected && lastTime.toMilliseconds() != 0)
    {
        g.setColour (Palette::textSecondary);
        g.setFont (Palette::font (11.0f));
        g.drawText ("Updated " + lastTime.formatted ("%Y-%m-%d"), 32, 290, 243, 16, juce::Justification::centredRight);
    }
}
