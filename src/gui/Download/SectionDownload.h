// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DL_VScrollingUI.h"
#include "lib/DL_Thread.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class EngineOwner;
class PatchManager;
class SongManager;
class AppSetting;
} // namespace K390

/** The download page of the tab section: the patch groups and rhythms a download server offers,
    in two lists with their new and downloaded badges; downloads of one item or of all, and
    auditions (a patch group in a small panel whose patches go to the pedal one by one, a rhythm
    through the rhythm machine's song preview).

    Three looks: no server set (a short text and a button that asks for the server's address),
    not connected (the picture and the connect button) and connected (the list buttons, the full
    download button and the chosen list). The index is fetched on "K390 Download Thread"; downloads
    and audition fetches run on a worker thread under a progress window, so the window keeps
    drawing. Message thread only.
*/
class SectionDownload : public juce::Component,
                        public DL_ThreadListener,
                        public DL_DownloadListener,
                        private juce::Button::Listener
{
public:
    /** `controller` answers the direct calls and holds the libraries and the settings; may be null
        (tests): nothing is then fetched unless setServer() names a server. */
    explicit SectionDownload (K390::EngineOwner* controller);
    ~SectionDownload() override;

    /** Waits for a running index fetch to end, hides the lists and fetches the index again (or
        shows the no-server look). */
    void UpdateDLState();

    /** The server's base URL (the setting); an empty one shows the no-server look. Refuses (false)
        anything but an http or https address. Also stores it in the settings. */
    bool setServer (const juce::String& url);
    juce::String getServer() const;

    /** Where the user folders are taken from (tests may point them elsewhere). */
    void setFolders (const DL_Core::Folders& f) { folders = f; }

    /** Asks the user for the server's address; answers false when cancelled. Replaceable (tests). */
    std::function<bool (juce::String& url)> askForServer;

    /** Runs `work` off the message thread while a progress window shows; replaceable (tests). */
    std::function<void (const std::function<void (DL_Core&)>& work)> runWithProgress;

    // DL_ThreadListener
    void SucceedDownloadingHeader (juce::String& text) override;
    void FailedDownloadingHeader (const juce::String& reason) override;

    // DL_DownloadListener
    bool ReqDownload (DL_ItemInfo& item) override;
    void NotifyDownloadingFinish() override;
    juce::String GetPatchsetPath() override;
    juce::String GetSongPath() override;
    juce::String GetRhythmPath() override;
    bool ReqAttract (DL_ItemInfo& item, bool downloaded, juce::String& path) override;

    /** Shows the patch group list (true) or the rhythm list. */
    void chooseList (bool patchGroups);

    /** Downloads every item not on the disk yet ("DOWNLOAD_FULL"). */
    void downloadAll();

    /** Ends a running song preview. */
    void stopPreview();

    /** Shows the audition panel of `group` modally; replaceable (tests run it without a loop). */
    std::function<void (juce::Component& panel)> runAuditionPanel;

    bool isConnected() const noexcept { return state == connected; }
    bool hasNoServer() const noexcept { return state == noServer; }
    bool isDisconnected() const noexcept { return state == disconnected; }
    bool isFullDownloadOn() const noexcept { return fullButton.getToggleState(); }
    bool isPreviewing() const noexcept { return previewing; }
    const juce::String& getLastMessage() const noexcept { return lastMessage; }
    juce::Time getLastTime() const noexcept { return lastTime; }

    DL_VScrollingUI& getPatchsetList() noexcept { return patchsetList; }
    DL_VScrollingUI& getRhythmList() noexcept { return rhythmList; }
    juce::Button& getButton (const juce::String& name);

    /** The radio group of the two list buttons. */
    static constexpr int listRadioGroup = 52000;

    void paint (juce::Graphics& g) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    enum State
    {
        noServer,
        fetching,
        disconnected,
        connected
    };

    void buttonClicked (juce::Button* b) override;
    void showState (State s);
    void report (const juce::String& message);

    K390::EngineOwner* controller;
    K390::PatchManager* patches = nullptr;
    K390::SongManager* songs = nullptr;
    K390::AppSetting* settings = nullptr;
    juce::String server;
    DL_Core::Folders folders;

    DL_VScrollingUI patchsetList, rhythmList;
    juce::ImageButton patchsetButton, rhythmButton, fullButton, connectButton;
    juce::TextButton serverButton{ "Set download server..." };
    juce::Image skin, notConnected;

    State state = noServer;
    std::unique_ptr<DL_Thread> thread;
    juce::Time lastTime{ 0 };
    bool previewing = false;
    juce::String previewSong, lastMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionDownload)
};
