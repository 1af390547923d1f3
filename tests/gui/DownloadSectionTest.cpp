// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The download tab in the running application (under Xvfb) against a server of the test's own
// on 127.0.0.1: the lists and badges, downloads of a group and a rhythm into the libraries, a
// refused download told to the user, the no-server look, and a patch group's audition on the
// simulated pedal, which gets its patch back when the panel closes.

#include "gui/Download/DL_PatchsetAttract.h"
#include "gui/Download/SectionDownload.h"
#include "audio/PlayState.h"
#include "audio/Synchronizer.h"
#include "gui/SectionTab.h"
#include "lib/AppSetting.h"
#include "lib/PatchManager.h"
#include "lib/SongManager.h"
#include "look/DownloadLayout.h"
#include "look/Palette.h"
#include "support/DownloadContent.h"
#include "support/GuiRig.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
using QelTest::AppRig;
using namespace K390;

class DownloadSectionTest : public ::testing::Test
{
protected:
    // The content is written first, because it needs the server's base URL. The user folders must
    // exist before the rig starts the application. Setup then points the section at the server and
    // waits up to 15000 ms for it to connect, printing the section's last message if the wait
    // fails.
    void SetUp() override
    {
        QelTest::makeDownloadContent (content.get(), server.getBaseUrl());
        rig.folders.createUserFolders();
        rig.start();
        section().setServer (server.getBaseUrl());
        ASSERT_TRUE (AppRig::waitFor ([this] { return section().isConnected(); }, 15000)) << section().getLastMessage();
    }

    // Reached through the rig's main window on every call, so the tests never hold a reference
    // across a restart of the section.
    SectionDownload& section() { return rig.main().getTabSection().getDownload(); }

    /** The index of the item whose name or file names `key` in `list`, or -1. */
    static int find (DL_VScrollingUI& list, const juce::String& key)
    {
        // A linear scan that returns the first match. Groups match on the file name inside a URL,
        // such as "Rock.xml" in ".../patchgroups/Rock.xml". Rhythms match on a folder part, such
        // as "FunkGroove/". A hit on the item's name also counts.
        for (int i = 0; i < list.getNumItems(); ++i)
            if (auto* item = list.getItem (i))
                if (item->item.name == key || item->item.urls.joinIntoString (" ").contains ("/" + key))
                    return i;

        return -1;
    }

    // The centres of the layout rectangles, passed to clickItem so a click lands on the badge or
    // on the audition icon of an item.
    juce::Point<int> badgePoint() const { return DownloadLayout::badge.rect().getCentre(); }
    juce::Point<int> auditionPoint() const { return DownloadLayout::audition.rect().getCentre(); }

    // The content folder is declared before the server because members are built in declaration
    // order, and the server is constructed over content.get(); each test gets a fresh folder,
    // server, dialog script and rig.
    QelTest::ScratchFolder content;
    QelTest::LocalHttpServer server{ content.get() };
    QelTest::ScriptedDialogs dialogs;
    QelTest::GuiRig rig;
};
} // namespace

TEST_F (DownloadSectionTest, ListsTheItemsWithTheirBadgesAndDownloadsAGroupAndARhythm)
{
    auto& groups = section().getPatchsetList();
    auto& rhythms = section().getRhythmList();
    // The test content holds two groups and two rhythms, and the group list is the one shown at
    // start.
    ASSERT_EQ (groups.getNumItems(), 2);
    ASSERT_EQ (rhythms.getNumItems(), 2);
    EXPECT_TRUE (groups.isVisible());
    EXPECT_FALSE (rhythms.isVisible());
    EXPECT_TRUE (section().isFullDownloadOn());

    const int rock = find (groups, "Rock.xml"), funk = find (rhythms, "FunkGroove/");
    ASSERT_GE (rock, 0);
    ASSERT_GE (funk, 0);
    EXPECT_FALSE (groups.getItem (rock)->downloaded);
    EXPECT_TRUE (rhythms.getItem (funk)->item.isNew);

    PatchManager* patches = nullptr;
    SongManager* songs = nullptr;
    // rig.call writes the manager pointer through its last argument.
    rig.call (K390::EngineOwner::GetPatchManager, 0, &patches);
    rig.call (K390::EngineOwner::GetSongManager, 0, &songs);
    // Counted before the click so the test can prove that one download adds exactly one group to
    // the library.
    const int groupsBefore = patches->getList().size();

    // Checked straight after the click, so the badge click must finish the download before it
    // returns.
    groups.clickItem (rock, badgePoint());
    EXPECT_TRUE (groups.getItem (rock)->downloaded);
    EXPECT_TRUE (rig.folders.userFolder ("patchgroupP4").getChildFile ("Rock.xml").existsAsFile());
    EXPECT_EQ (patches->getList().size(), groupsBefore + 1);

    // chooseList(false) swaps the visible list from groups to rhythms.
    section().chooseList (false);
    EXPECT_TRUE (rhythms.isVisible());
    EXPECT_FALSE (groups.isVisible());
    rhythms.clickItem (funk, badgePoint());
    EXPECT_TRUE (rhythms.getItem (funk)->downloaded);
    // The rhythm, listed as the folder "FunkGroove/", lands in the song folder as FunkGroove.xml
    // and is then found by its item name.
    EXPECT_TRUE (rig.folders.userFolder ("song").getChildFile ("FunkGroove.xml").existsAsFile());
    EXPECT_NE (songs->findByName (rhythms.getItem (funk)->item.name), nullptr);
    // A successful download puts up no dialog at all.
    EXPECT_TRUE (dialogs.asked.empty());

    // The rest, then the full download button goes to its disabled look.
    section().downloadAll();
    EXPECT_FALSE (section().isFullDownloadOn());

    // A reset reads the state from the disk again.
    section().UpdateDLState();
    // UpdateDLState reconnects, so the test waits again. Reusing the index rock relies on the list
    // coming back in the same order.
    ASSERT_TRUE (AppRig::waitFor ([this] { return section().isConnected(); }, 15000));
    EXPECT_TRUE (section().getPatchsetList().getItem (rock)->downloaded);
    EXPECT_FALSE (section().isFullDownloadOn());
}

TEST_F (DownloadSectionTest, ARefusedDownloadTellsTheUserAndLeavesTheItemNotDownloaded)
{
    auto& groups = section().getPatchsetList();
    const int blues = find (groups, "Blues.xml");
    ASSERT_GE (blues, 0);
    // The server cuts this one file short, which makes its download fail.
    server.setFault ("/patchgroups/Blues.xml", { QelTest::LocalHttpServer::Fault::truncated });

    groups.clickItem (blues, badgePoint());

    EXPECT_FALSE (groups.getItem (blues)->downloaded);
    EXPECT_FALSE (rig.folders.userFolder ("patchgroupP4").getChildFile ("Blues.xml").exists());
    // Exactly one dialog, naming the path and saying the transfer "ended after" some point, and no
    // file is left behind.
    ASSERT_EQ (dialogs.asked.size(), 1u);
    EXPECT_TRUE (dialogs.asked[0].text.contains ("/patchgroups/Blues.xml")) << dialogs.asked[0].text;
    EXPECT_TRUE (dialogs.asked[0].text.contains ("ended after")) << dialogs.asked[0].text;
}

TEST_F (DownloadSectionTest, ACancelledDownloadIsToldAsTheUsersOwnDoingWithoutAnAddress)
{
    auto& groups = section().getPatchsetList();
    const int blues = find (groups, "Blues.xml");
    ASSERT_GE (blues, 0);

    // The user cancels the progress window before the fetch gets anywhere.
    section().runWithProgress = [this] (const std::function<void (DL_Core&)>& work)
    {
        DL_Core core (server.getBaseUrl());
        core.cancel();
        work (core);
    };

    groups.clickItem (blues, badgePoint());

    EXPECT_FALSE (groups.getItem (blues)->downloaded);
    ASSERT_EQ (dialogs.asked.size(), 1u);
    // A cancel is reported as an info dialog whose text carries no "http", so no address is shown.
    EXPECT_EQ (dialogs.asked[0].kind, "info") << "not an error";
    EXPECT_TRUE (dialogs.asked[0].text.contains ("was cancelled")) << dialogs.asked[0].text;
    EXPECT_FALSE (dialogs.asked[0].text.contains ("http")) << dialogs.asked[0].text;
    EXPECT_FALSE (rig.folders.userFolder ("patchgroupP4").getChildFile ("Blues.xml").exists());
}

TEST_F (DownloadSectionTest, ServerSettingRefusesOtherSchemesAndAnEmptyOneShowsHowToSetIt)
{
    // A file: scheme is refused with one dialog, and the existing connection stays as it was.
    EXPECT_FALSE (section().setServer ("file:///etc"));
    EXPECT_TRUE (section().isConnected()) << "the refused address changes nothing";
    EXPECT_EQ (dialogs.asked.size(), 1u);

    // An empty address is accepted and gives the no-server look, with the group list hidden.
    EXPECT_TRUE (section().setServer (""));
    EXPECT_TRUE (section().hasNoServer());
    EXPECT_FALSE (section().getPatchsetList().isVisible());

    // The button asks for an address and keeps it in the settings.
    section().askForServer = [this] (juce::String& url)
    {
        url = server.getBaseUrl() + "/";
        return true;
    };
    auto& button = section().getButton ("DOWNLOAD_SET_SERVER");
    EXPECT_TRUE (button.isVisible());
    button.triggerClick();
    ASSERT_TRUE (AppRig::waitFor ([this] { return section().isConnected(); }, 15000));

    AppSetting* settings = nullptr;
    rig.call (K390::EngineOwner::GetAppSetting, 0, &settings);
    EXPECT_EQ (settings->DownloadServer, server.getBaseUrl() + "/");

    // A server that does not answer: the not-connected look with the connect button.
    server.setFault (DL_Core::indexPath, { QelTest::LocalHttpServer::Fault::status, 404 });
    section().UpdateDLState();
    ASSERT_TRUE (AppRig::waitFor ([this] { return section().isDisconnected(); }));
    EXPECT_TRUE (section().getLastMessage().contains ("HTTP 404")) << section().getLastMessage();
    EXPECT_TRUE (section().getButton ("DOWNLOAD_CONNECT").isVisible());
    EXPECT_FALSE (section().getButton ("DOWNLOAD_FULL").isVisible());
}

TEST_F (DownloadSectionTest, GroupAuditionSendsChosenPatchesAndGivesThePedalItsPatchBack)
{
    // Auditions go to the simulated pedal, so the test waits for it to attach and records its
    // current patch name to compare against later.
    ASSERT_TRUE (AppRig::waitFor ([this] { return rig.call (K390::EngineOwner::IsDeviceAttached) != 0; }));
    const auto before = rig.pedal.getMidi().getEditBuf().getName();
    auto& groups = section().getPatchsetList();
    const int rock = find (groups, "Rock.xml");
    ASSERT_GE (rock, 0);

    juce::String heard;
    // The hook runs while the audition panel is open, and the panel closes once it returns; heard
    // carries the last patch out of it.
    section().runAuditionPanel = [&] (juce::Component& panel)
    {
        auto& attract = dynamic_cast<DL_PatchsetAttract&> (panel);
        EXPECT_EQ (attract.getWidth(), DownloadLayout::attractWidth);
        EXPECT_EQ (attract.getTable().getNumColumns(), DownloadLayout::attractColumns);
        auto& table = attract.getTable();

        // A click as the framework delivers it: the table first, then the panel listening to it.
        const auto click = [&] (int row, int column)
        {
            const auto at = table.getCellBounds (row, column).getCentre();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {},
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &table, &table,
                                      now, at.toFloat(), now, 1, false);
            table.mouseDown (e);
            attract.mouseDown (e);
            table.mouseUp (e);
        };

        // The first cell too, which the table starts on.
        for (const auto& [row, column] : { std::pair{ 0, 0 }, std::pair{ 0, 2 } })
        {
            const auto wanted = table.getTextAt (row, column);
            click (row, column);
            // Each wait ends once the pedal's edit buffer carries the name shown in the clicked
            // cell.
            EXPECT_TRUE (AppRig::waitFor ([&] { return rig.pedal.getMidi().getEditBuf().getName() == wanted; }))
                << wanted;
        }

        heard = rig.pedal.getMidi().getEditBuf().getName();
    };

    groups.clickItem (rock, auditionPoint());

    EXPECT_TRUE (heard.isNotEmpty());
    EXPECT_NE (heard, before);
    // After the panel closes, both the pedal and the controller's project return to the patch from
    // before, and nothing counts as downloaded.
    EXPECT_TRUE (AppRig::waitFor ([&] { return rig.pedal.getMidi().getEditBuf().getName() == before; }))
        << rig.pedal.getMidi().getEditBuf().getName();
    EXPECT_EQ (rig.controller->getProject().editBuf.getName(), before);
    EXPECT_FALSE (groups.getItem (rock)->downloaded) << "an audition is not a download";
}

TEST_F (DownloadSectionTest, RhythmAuditionPreviewsTheSongFromThePrivateFolderAndASecondClickStopsIt)
{
    // The audition folder is the user's cache; with the test's own documents folder, a hidden
    // folder beside it.
    auto& rhythms = section().getRhythmList();
    section().chooseList (false);
    const int ballad = find (rhythms, "BalladC/");
    ASSERT_GE (ballad, 0);
    const auto& item = rhythms.getItem (ballad)->item;

    // While the transport plays, the audition icon only stops it.
    auto& transport = K390::Synchronizer::getInstance()->getState();
    transport.Start();
    ASSERT_NE (transport.getState(), K390::PlayState::Stopped);
    rhythms.clickItem (ballad, auditionPoint());
    EXPECT_TRUE (AppRig::waitFor (
        [&]
        {
            // Each poll advances the simulated audio by one step, because the stop only lands on
            // the audio thread.
            rig.pedal.stepAudio (1); // the audio thread completes the stop
            return transport.getState() == K390::PlayState::Stopped;
        }));
    EXPECT_FALSE (section().isPreviewing());
    EXPECT_FALSE (rig.controller->jam().isSongPreviewActive());
    // A click that only stops the transport writes no song into the audition folder.
    EXPECT_FALSE (DL_Core::getAuditionFolder().getChildFile (item.songFile).exists());

    rhythms.clickItem (ballad, auditionPoint());

    const auto folder = DL_Core::getAuditionFolder();
    // The preview file sits in the audition folder under the documents folder's parent, not in the
    // user's song folder.
    EXPECT_TRUE (folder.isAChildOf (rig.folders.documents().getParentDirectory()));
    EXPECT_TRUE (folder.getChildFile (item.songFile).existsAsFile());
    EXPECT_TRUE (section().isPreviewing());
    EXPECT_TRUE (rig.controller->jam().isSongPreviewActive());
    EXPECT_TRUE (rhythms.getItem (ballad)->auditioning);
    // gtest evaluates the streamed text only on failure, when asked is non-empty, so indexing
    // asked[0] is reached only then.
    EXPECT_TRUE (dialogs.asked.empty()) << dialogs.asked[0].text;
    EXPECT_FALSE (rig.folders.userFolder ("song").getChildFile (item.songFile).exists()) << "not downloaded";

    struct stat info;
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // Mode 0700 gives the owner read, write and search rights and gives no one else any.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A second click on the same icon stops the running preview and clears the item's auditioning
    // flag.
    rhythms.clickItem (ballad, auditionPoint());
    EXPECT_FALSE (section().isPreviewing());
    EXPECT_FALSE (rig.controller->jam().isSongPreviewActive());
    EXPECT_FALSE (rhythms.getItem (ballad)->auditioning);

    // Leaving the section, from over its list, ends a preview; leaving the list into the section
    // does not.
    rhythms.clickItem (ballad, auditionPoint());
    ASSERT_TRUE (section().isPreviewing());
    // The event is built relative to the rhythm list with a click count of 0, as a plain pointer
    // move.
    const auto exitAt = [&rhythms] (juce::Point<int> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &rhythms, &rhythms,
                                 now, p.toFloat(), now, 0, false);
    };
    section().mouseExit (exitAt ({ -5, 20 })); // into the section's border, left of the list
    EXPECT_TRUE (section().isPreviewing());
    section().mouseExit (exitAt ({ -40, 20 })); // out of the section
    EXPECT_FALSE (section().isPreviewing());
    EXPECT_FALSE (rig.controller->jam().isSongPreviewActive());
}

// This test needs no application or server: it only builds a list item from an info record.
TEST (DownloadListItem, ALongCommentLineIsCutAtItsEndToTheWidthDrawn)
{
    DL_ItemInfo info;
    info.name = "Long";
    // The comment has three lines. The middle one is 350 repeats of the 11-character "wide words
    // ", so 3850 characters, which is far wider than the item draws.
    info.comment = "short line\n" + juce::String::repeatedString ("wide words ", 350) + "\nlast";
    const DL_VScrollingUIItem item (0, info);

    const auto lines = juce::StringArray::fromLines (item.shownComment);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "short line");
    EXPECT_EQ (lines[2], "last");
    // The shown middle line must be a piece of the original, and shorter than 3850, so it was cut
    // rather than rewritten.
    EXPECT_TRUE (info.comment.contains (lines[1]));
    EXPECT_LT (lines[1].length(), 3850);

    const auto font = Palette::font (Palette::smallSize * 0.92f);
    EXPECT_LE (font.getStringWidth (lines[1]), 1525);
    // Measured with the font the item draws in: the cut line fits within 1525, and one more "w"
    // would not, so the cut keeps as much of the line as fits.
    EXPECT_GT (font.getStringWidth (lines[1] + "w"), 1525) << "cut no shorter than needed";
}
