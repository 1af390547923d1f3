// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/Search/SectionSearch.h"
#include "gui/GuiMain.h"
#include "gui/component/ToolTipEx.h"
#include "lib/PatchManager.h"
#include "lib/ModuleNameLoader.h"
#include "lib/SongManager.h"
#include "look/SearchLayout.h"
#include "main/InstController.h"
#include "support/EditorContent.h"
#include "support/GuiRig.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;

namespace
{
// Builds an event from the main mouse source, with the component `c` as both event and originator
// and with no modifier keys. The tests use it to call a component's mouse handlers directly, with
// `p` in that component's own coordinates.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
{
    // One timestamp serves as both the event time and the press time, so each event reads as a
    // press made at that instant.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p.toFloat(),
                             now, clicks, false);
}

/** A controller with libraries built in memory that records every direct call (with the index,
    path and edit buffer a call carries). */
class SearchController : public EngineOwner
{
public:
    // One recorded call. `path` is filled only for SetCurrentPatch and ReadSong, and `buf` only
    // for SendEditBuf and SetEditBuf. Every other code leaves them empty.
    struct Call
    {
        int code, a;
        juce::String path;
        EditBuf buf;
    };

    // The two manager queries answer with pointers into this object and are not recorded. As a
    // result, `calls` holds only the actions the section asks the controller for. Every code
    // returns -1.
    int DirectCall (int code, int a, int, int, void* p) override
    {
        if (code == GetPatchManager)
            *static_cast<PatchManager**> (p) = &patches;
        else if (code == GetSongManager)
            *static_cast<SongManager**> (p) = &songs;
        else
        {
            // The payload is copied out of `p` while the call lasts, so the tests can read it
            // afterwards.
            Call call{ code, a, {}, {} };

            if (code == SetCurrentPatch || code == ReadSong)
                call.path = *static_cast<juce::String*> (p);
            else if (code == SendEditBuf || code == SetEditBuf)
                call.buf = *static_cast<EditBuf*> (p);

            calls.push_back (call);
        }

        return -1;
    }

    // Each posted message is deleted unread, so nothing the section posts has any effect here.
    void RequestMessage (InstContMesBase* m) override { delete m; }

    // The codes alone, in call order, for comparing with expected sequences such as SendEditBuf,
    // SetEditBuf, SetCurrentPatch, SetEditedSnapshot.
    std::vector<int> codes() const
    {
        std::vector<int> c;

        for (const auto& call : calls)
            c.push_back (call.code);

        return c;
    }

    PatchManager patches;
    SongManager songs;
    // Every DirectCall other than the two manager queries, in order. Page clears it once the
    // section is built.
    std::vector<Call> calls;
};

/** A preset group "Warm" (three patches with keywords), a user group whose patches must not be
    found, and three songs. */
struct Page
{
    // The libraries are filled before the section is constructed, because the keyword grid already
    // holds their keywords right after construction.
    Page()
    {
        auto* warm = new PatchSet();
        warm->name = "Warm";
        warm->file = "/groups/Warm.xml";
        // Only this group is marked as a preset; the user group below never sets the flag. None of
        // the user group's patches may show up in the keywords or the results.
        warm->preset = true;
        const struct
        {
            const char* name;
            juce::StringArray keywords;
            const char* tooltip;
        } patches[] = {
            { "Blues Boy", { "Blues", "Amp" }, "A warm combo" },
            { "Lead", { "Rock", "Delay" }, "" },
            { "Swamp", { "Blues", "Delay" }, "Swampy" },
        };

        // Each patch gets its owner, its index and parameter 2.3 = 10 + i. Swamp, with i = 2,
        // therefore holds 12, the value the tool set must carry after Swamp is loaded.
        for (int i = 0; i < (int) std::size (patches); ++i)
        {
            auto& p = warm->getPatch (i);
            p.SetName (patches[i].name);
            p.SetKeywords (patches[i].keywords);
            p.setTooltip (patches[i].tooltip);
            p.read = true;
            p.owner = warm;
            p.index = i;
            p.patch.setPrm (2, 3, 10 + i);
        }

        // "Blues Copy" would match the free word "blues" by its name, which makes it a check that
        // user patches stay out of the results.
        auto* user = new PatchSet();
        user->getPatch (0).SetName ("Blues Copy");
        user->getPatch (0).read = true;

        // Warm is added first, so it is group 0, the group the Update test extends.
        controller.patches.getList().add (warm);
        controller.patches.getList().add (user);

        const struct
        {
            const char* name;
            juce::StringArray keywords;
            int bpm;
        } songs[] = { { "Slow Blues", { "blues", "slow" }, 60 },
                      { "Blues Shuffle", { "blues", "shuffle" }, 100 },
                      { "Rock Drive", { "rock" }, 140 } };

        for (const auto& s : songs)
        {
            auto* song = controller.songs.getList().add (new Song());
            song->SetName (s.name);
            song->SetKeywords (s.keywords);
            song->bpm = s.bpm;
            // The path is "/songs/" + name + ".xml", for example "/songs/Blues Shuffle.xml", which
            // is the path ReadSong must carry.
            song->filePath = "/songs/" + juce::String (s.name) + ".xml";
        }

        section = std::make_unique<SectionSearch> (&controller, &toolSet);
        // The first hook reports whether the transport runs and the second counts requests to stop
        // it. With these, the preview tests can tell "previewed" from "only stopped the
        // transport".
        section->getRhythmList().setTransport ({ [this] { return transportRunning; }, [this] { ++transportStops; } });
        // Whatever the constructor asked for is dropped, so every test starts from an empty call
        // list.
        controller.calls.clear();
    }

    ~Page()
    {
        // The section goes first, while the loader instance it may use still exists. Deleting that
        // instance afterwards lets the next Page start fresh.
        section.reset();
        ModuleNameLoader::deleteInstance();
    }

    void type (const juce::String& text)
    {
        // The text is set without a change message, and the word list's handler is then called
        // directly. Filtering therefore happens at once, with no message loop to pump.
        section->getFreeWordEditor().setText (text, false);
        section->getWordList().textEditorTextChanged (section->getFreeWordEditor());
    }

    // The names in the list's shown order, which is its ranking order. For example, Swamp comes
    // first when both of its keywords are chosen.
    juce::StringArray shownNames (const SS_VScrollingUI& list) const
    {
        juce::StringArray names;

        for (auto* t : list.getShown())
            names.add (t->GetName());

        return names;
    }

    /** A press at (x, y) of row `row` of the song list. */
    void pressSong (int row, juce::Point<int> inCell)
    {
        auto& list = section->getRhythmList();
        // `inCell` is an offset from the row's top-left corner, converted into the list's
        // coordinates.
        list.mouseDown (mouseAt (list, list.getCellBounds (row, 0).getPosition() + inCell));
    }

    /** The next click anywhere: on the layer over the page, at `inSection` (page coordinates). */
    void clickOnLayer (juce::Point<int> inSection)
    {
        // The layer is the last TransparentComp child of the section. If there is none, the assert
        // ends the calling test.
        juce::Component* layer = nullptr;

        for (auto* c : section->getChildren())
            if (dynamic_cast<TransparentComp*> (c) != nullptr)
                layer = c;

        ASSERT_NE (layer, nullptr);
        // Page coordinates are turned into the layer's own coordinates before a whole click, press
        // and release, is sent.
        const auto p = layer->getLocalPoint (section.get(), inSection);
        layer->mouseDown (mouseAt (*layer, p));
        layer->mouseUp (mouseAt (*layer, p));
    }

    juce::Point<int> songPlayButton (int row)
    {
        auto& list = section->getRhythmList();
        // The list's position in the page, plus the row's top-left corner, plus the play area's
        // centre, gives the play button in page coordinates.
        return list.getBounds().getPosition() + list.getCellBounds (row, 0).getPosition() + playCentre;
    }

    // The centre of the play button relative to a cell's top-left corner.
    const juce::Point<int> playCentre = SearchLayout::playArea.rect().getCentre();
    SearchController controller;
    EditBuf toolSet;
    bool transportRunning = false;
    int transportStops = 0;
    // Declared last, so it is destroyed before the controller and tool set it was given pointers
    // to.
    std::unique_ptr<SectionSearch> section;
};
} // namespace

// The grid always has four rows, and columns = ceil(n / 4). For example, 5 keywords give 2 columns
// and 9 give 3. No keywords give no rows at all.
TEST (SearchSection, KeywordGridHasFourRowsAndColumnsOfKeywordsMostUsedFirst)
{
    const struct
    {
        int keywords, rows, columns;
    } cases[] = { { 0, 0, 0 }, { 3, 3, 1 }, { 4, 4, 1 }, { 5, 4, 2 }, { 8, 4, 2 }, { 9, 4, 3 } };

    SS_WordList grid;
    // The grid stands alone, so it gets the page's bounds to lay its cells out.
    grid.setBounds (SearchLayout::wordList.rect());

    for (const auto& c : cases)
    {
        juce::StringArray words;

        for (int i = 0; i < c.keywords; ++i)
            words.add ("k" + juce::String (i));

        grid.Init (words, nullptr, nullptr, true);
        EXPECT_EQ (grid.getNumRows(), c.rows) << c.keywords;
        EXPECT_EQ (grid.getNumColumns(), c.columns) << c.keywords;

        // Keyword r + 4c in cell (r, c); cells past the list are empty.
        if (c.keywords == 9)
        {
            // Cell (1, 2) would hold keyword 1 + 4·2 = 9, and only k0 to k8 exist. Cell (0, 2)
            // holds 0 + 8 = k8, and cell (3, 1) holds 3 + 4 = k7.
            EXPECT_EQ (grid.getTextAt (1, 2), "");
            EXPECT_EQ (grid.getTextAt (0, 2), "k8");
            EXPECT_EQ (grid.getTextAt (3, 1), "k7");
        }
    }

    // The page's grid: "Blues" four times (twice in patches, twice in songs), then the others in
    // the order first met; the user group counts for nothing.
    Page page;
    // "Blues" and "blues" count as one keyword, shown with the patch spelling. Rock counts two
    // (Lead and Rock Drive), as does Delay (Lead and Swamp). Rock comes first because it is met
    // first. Amp, slow and shuffle count one each.
    EXPECT_EQ (page.section->getKeywords(), juce::StringArray ({ "Blues", "Rock", "Delay", "Amp", "slow", "shuffle" }));
    EXPECT_EQ (page.section->getWordList().getTextAt (0, 0), "Blues");
    // Cell (0, 1) holds keyword 0 + 4 = 4, which is "slow".
    EXPECT_EQ (page.section->getWordList().getTextAt (0, 1), "slow");
}

TEST (SearchSection, KeywordsAndFreeWordFilterBothListsAndClearEmptiesThem)
{
    Page page;
    auto& words = page.section->getWordList();
    auto& patches = page.section->getPatchList();
    auto& songs = page.section->getRhythmList();

    // Nothing asked for: both lists are empty.
    EXPECT_TRUE (patches.getShown().isEmpty());
    EXPECT_TRUE (songs.getShown().isEmpty());

    // Presses the centre of a grid cell; a second press on a chosen keyword deselects it.
    const auto press = [&] (int row, int column)
    { words.mouseDown (mouseAt (words, words.getCellBounds (row, column).getCentre())); };

    press (0, 0); // Blues
    EXPECT_EQ (words.getChosen(), juce::StringArray ({ "Blues" }));
    EXPECT_EQ (page.shownNames (patches), juce::StringArray ({ "Blues Boy", "Swamp" }));
    EXPECT_EQ (page.shownNames (songs), juce::StringArray ({ "Slow Blues", "Blues Shuffle" }));

    press (2, 0); // and Delay: Swamp has both keywords
    EXPECT_EQ (words.getChosen(), juce::StringArray ({ "Blues", "Delay" }));
    // Swamp carries both chosen keywords, so it ranks first. Blues Boy and Lead, with one keyword
    // each, follow in library order.
    EXPECT_EQ (page.shownNames (patches), juce::StringArray ({ "Swamp", "Blues Boy", "Lead" }));

    press (0, 0); // Blues again: deselected
    EXPECT_EQ (words.getChosen(), juce::StringArray ({ "Delay" }));
    // Only Delay is left, so the songs, none of which carry it, disappear.
    EXPECT_EQ (page.shownNames (patches), juce::StringArray ({ "Lead", "Swamp" }));
    EXPECT_TRUE (songs.getShown().isEmpty());

    // An empty cell changes nothing.
    press (2, 1);
    // Cell (2, 1) would be keyword 6, one past the six that exist.
    EXPECT_EQ (words.getChosen(), juce::StringArray ({ "Delay" }));

    // The free word adds to the keywords: "rock" is a keyword of Lead and of Rock Drive.
    page.type ("rock");
    EXPECT_EQ (page.shownNames (patches), juce::StringArray ({ "Lead", "Swamp" }));
    EXPECT_EQ (page.shownNames (songs), juce::StringArray ({ "Rock Drive" }));
    // Lead ranks first, matching both the keyword Delay and the free word "rock". Only the sum,
    // 30, is compared.
    EXPECT_EQ (patches.getShown()[0]->getScore(), 2 * (8 + 4) + 4 + 2);

    // triggerClick posts the click, so the loop is pumped before the checks.
    page.section->getClearButton().triggerClick();
    AppRig::pump (30);
    EXPECT_TRUE (words.getChosen().isEmpty());
    EXPECT_TRUE (words.getFreeWord().isEmpty());
    EXPECT_TRUE (page.section->getFreeWordEditor().isEmpty());
    EXPECT_FALSE (words.IsCellSelected());
    EXPECT_TRUE (patches.getShown().isEmpty());
    EXPECT_TRUE (songs.getShown().isEmpty());
}

TEST (SearchSection, TheFreeWordFieldTakesTwentyFourCharactersOfItsSet)
{
    Page page;
    auto& editor = page.section->getFreeWordEditor();
    editor.setBounds (SearchLayout::freeWordEditor.rect());
    // The '*' is dropped, and the rest is cut at 24 characters. "BluesBoy" (8) plus "?/|:" (12)
    // plus " with a very" (24) ends right after "very".
    editor.insertTextAtCaret ("Blues*Boy?/|: with a very long tail");
    EXPECT_EQ (editor.getText(), "BluesBoy?/|: with a very");
}

TEST (SearchSection, UpdateKeepsTheSearchAndTheSelectionsAndReadsTheLibrariesAgain)
{
    Page page;
    auto& patches = page.section->getPatchList();
    page.type ("blues");
    ASSERT_EQ (page.shownNames (patches), juce::StringArray ({ "Blues Boy", "Swamp" }));
    // Row 1 of the "blues" results is Swamp; the selection must survive the reread.
    patches.SetItemSelected (1, 0, true, false);

    // A fourth patch is added to Warm after the section read the library. Only Update can make it
    // appear.
    auto& added = page.controller.patches.getGroup (0)->getPatch (3);
    added.SetName ("Blue Moon");
    added.SetKeywords ({ "Blues", "Jazz" });
    added.read = true;
    page.section->Update();

    // Blue Moon is found by its keyword Blues, not by its name, and it ranks after the two earlier
    // matches.
    EXPECT_EQ (page.shownNames (patches), juce::StringArray ({ "Blues Boy", "Swamp", "Blue Moon" }));
    EXPECT_TRUE (page.section->getKeywords().contains ("Jazz"));
    ASSERT_NE (patches.selectedPatch(), nullptr);
    EXPECT_EQ (patches.selectedPatch()->getRow(), 1);
    EXPECT_EQ (page.section->getWordList().getFreeWord(), "blues");
}

TEST (SearchSection, LoadingAPatchFillsTheToolSetAndSendsItThenMarksASnapshot)
{
    Page page;
    auto& patches = page.section->getPatchList();

    // Nothing selected: nothing happens.
    page.section->getPatchLoadButton().triggerClick();
    // The load button's click is posted, so the loop is pumped before checking that no selection
    // means no call.
    AppRig::pump (20);
    EXPECT_TRUE (page.controller.calls.empty());

    page.type ("swamp");
    patches.mouseDown (mouseAt (patches, patches.getCellBounds (0, 0).getCentre()));
    page.section->getPatchLoadButton().triggerClick();
    AppRig::pump (20);

    // The patch goes out as an edit buffer, is set as the controller's buffer, then named as the
    // current patch, and a snapshot is marked.
    EXPECT_EQ (page.controller.codes(),
               (std::vector<int>{ EngineOwner::SendEditBuf, EngineOwner::SetEditBuf, EngineOwner::SetCurrentPatch,
                                  EngineOwner::SetEditedSnapshot }));
    EXPECT_EQ (page.toolSet.getName(), "Swamp");
    // Swamp is index 2, so the parameter set in Page is 10 + 2 = 12.
    EXPECT_EQ (page.toolSet.getPrm (2, 3), 12);
    EXPECT_EQ (page.controller.calls[0].buf.getName(), "Swamp");
    // The SetCurrentPatch call carries the patch's index in its group and the group's file.
    EXPECT_EQ (page.controller.calls[2].a, 2);
    EXPECT_EQ (page.controller.calls[2].path, "/groups/Warm.xml");

    // A double-click on a patch loads it too, also after its group has left the library (the
    // list keeps copies until its next update).
    page.controller.calls.clear();
    page.controller.patches.getList().clear();
    patches.mouseDoubleClick (mouseAt (patches, patches.getCellBounds (0, 0).getCentre(), 2));
    // The same four calls as the button's load.
    ASSERT_EQ (page.controller.codes().size(), 4u);
    EXPECT_EQ (page.controller.calls[2].path, "/groups/Warm.xml");
}

TEST (SearchSection, LoadingASongReadsItAndAlwaysMarksASnapshot)
{
    Page page;
    page.section->getRhythmLoadButton().triggerClick();
    AppRig::pump (20);
    // With nothing chosen, the load button still marks a snapshot but reads no song.
    EXPECT_EQ (page.controller.codes(), (std::vector<int>{ EngineOwner::SetEditedSnapshot }));

    page.type ("shuffle");
    page.controller.calls.clear();
    page.pressSong (0, { 10, 20 }); // beside the play button: chosen, no preview
    EXPECT_TRUE (page.controller.calls.empty());
    page.section->getRhythmLoadButton().triggerClick();
    AppRig::pump (20);
    EXPECT_EQ (page.controller.codes(), (std::vector<int>{ EngineOwner::ReadSong, EngineOwner::SetEditedSnapshot }));
    // "shuffle" shows only Blues Shuffle in row 0, so its file is read.
    EXPECT_EQ (page.controller.calls[0].path, "/songs/Blues Shuffle.xml");
}

TEST (SearchSection, PreviewStartsStopsAndSwitchesFromThePlayButtons)
{
    using E = EngineOwner;
    // A preview starts with enter, read and play. It stops with zero and exit, with no read.
    const std::vector<int> start{ E::SongPreviewEnter, E::ReadSong, E::SongPreviewPlay };
    const std::vector<int> stop{ E::SongPreviewZero, E::SongPreviewExit };
    // Takes `a` by value and appends `b`, so the sequences can be chained without altering the
    // constants.
    const auto then = [] (std::vector<int> a, const std::vector<int>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };

    const struct
    {
        const char* what;
        bool transportRunning;
        std::function<void (Page&)> act;
        std::vector<int> calls;
        // The row expected to preview, or -1 for none.
        int previewing;
        // The path of the last ReadSong, or "" when no song was read.
        const char* songRead;
    } cases[] = {
        { "a play button starts its song", false, [] (Page& p) { p.pressSong (0, p.playCentre); }, start, 0,
          "/songs/Slow Blues.xml" },
        { "the same button again stops it", false,
          [] (Page& p)
          {
              p.pressSong (0, p.playCentre);
              p.clickOnLayer (p.songPlayButton (0));
          },
          then (start, stop), -1, "/songs/Slow Blues.xml" },
        { "another song's button switches", false,
          [] (Page& p)
          {
              p.pressSong (0, p.playCentre);
              p.clickOnLayer (p.songPlayButton (1));
          },
          then (then (start, stop), start), 1, "/songs/Blues Shuffle.xml" },
        { "a click elsewhere only stops", false,
          [] (Page& p)
          {
              p.pressSong (0, p.playCentre);
              p.clickOnLayer ({ 40, 150 });
          },
          then (start, stop), -1, "/songs/Slow Blues.xml" },
        { "without the layer, the same button stops too", false,
          [] (Page& p)
          {
              p.pressSong (1, p.playCentre);
              p.section->getRhythmList().CheckAttract (1, p.playCentre);
          },
          then (start, stop), -1, "/songs/Blues Shuffle.xml" },
        { "a new search stops the preview", false,
          [] (Page& p)
          {
              p.pressSong (0, p.playCentre);
              p.type ("blue");
          },
          then (start, stop), -1, "/songs/Slow Blues.xml" },
        { "a running transport is only stopped", true, [] (Page& p) { p.pressSong (0, p.playCentre); }, {}, -1, "" },
        { "a press beside the button previews nothing",
          false,
          [] (Page& p) {
              p.pressSong (0, { 30, 25 });
          },
          {},
          -1,
          "" },
    };

    for (const auto& c : cases)
    {
        // A fresh Page for each case, so calls, preview state and transport counters never carry
        // over.
        Page page;
        // Real page bounds put the layer and the play buttons where the click coordinates expect
        // them.
        page.section->setBounds (SearchLayout::page.rect());
        page.transportRunning = c.transportRunning;
        // "blues" shows Slow Blues in row 0 and Blues Shuffle in row 1.
        page.type ("blues");
        page.controller.calls.clear();

        c.act (page);

        auto& songs = page.section->getRhythmList();
        EXPECT_EQ (page.controller.codes(), c.calls) << c.what;
        EXPECT_EQ (songs.getPreviewingRow(), c.previewing) << c.what;
        // The cover and the animation are on exactly when a row previews.
        EXPECT_EQ (songs.isCoverShown(), c.previewing >= 0) << c.what;
        EXPECT_EQ (songs.isAnimating(), c.previewing >= 0) << c.what;
        EXPECT_EQ (page.transportStops, c.transportRunning ? 1 : 0) << c.what;

        // Stays empty when no ReadSong was made, matching the "" of the cases without a preview.
        juce::String lastRead;

        for (const auto& call : page.controller.calls)
            if (call.code == E::ReadSong)
                lastRead = call.path;

        EXPECT_EQ (lastRead, c.songRead) << c.what;

        // Only the previewing row's cell is in the previewing state; every other row is stopped.
        for (int row = 0; row < songs.getNumRows(); ++row)
        {
            auto* cell = dynamic_cast<SS_RhythmListItem*> (songs.itemAt (row, 0));
            ASSERT_NE (cell, nullptr);
            EXPECT_EQ (cell->getState(),
                       row == c.previewing ? SS_RhythmListItem::previewing : SS_RhythmListItem::stopped)
                << c.what << " row " << row;
        }
    }
}

TEST (SearchSection, ThePreviewAnimatesAndADoubleClickStopsItAndLoadsTheSong)
{
    Page page;
    page.section->setBounds (SearchLayout::page.rect());
    page.type ("blues");
    page.pressSong (1, page.playCentre);

    auto& songs = page.section->getRhythmList();
    auto* cell = dynamic_cast<SS_RhythmListItem*> (songs.itemAt (1, 0));
    ASSERT_NE (cell, nullptr);

    std::vector<int> frames;

    // Each call advances the previewing cell's counter by one frame.
    for (int i = 0; i < 4; ++i)
    {
        songs.advanceAnimation();
        frames.push_back (cell->getCounter());
    }

    // The counter runs 1, 2, 0, 1, so it cycles through three frames.
    EXPECT_EQ (frames, (std::vector<int>{ 1, 2, 0, 1 }));

    page.controller.calls.clear();
    // Row 0 is double-clicked while row 1 previews. The preview is stopped before Slow Blues is
    // read and loaded.
    songs.mouseDoubleClick (mouseAt (songs, songs.getCellBounds (0, 0).getCentre(), 2));
    EXPECT_EQ (page.controller.codes(), (std::vector<int>{ EngineOwner::SongPreviewZero, EngineOwner::SongPreviewExit,
                                                           EngineOwner::ReadSong, EngineOwner::SetEditedSnapshot }));
    EXPECT_EQ (page.controller.calls[2].path, "/songs/Slow Blues.xml");
    EXPECT_EQ (songs.getPreviewingRow(), -1);
    EXPECT_FALSE (songs.isCoverShown());

    // A double-click beside every song still marks a snapshot.
    page.controller.calls.clear();
    // A double-click on no song reads nothing but still marks a snapshot.
    songs.mouseDoubleClick (mouseAt (songs, { 50, 150 }, 2));
    EXPECT_EQ (page.controller.codes(), (std::vector<int>{ EngineOwner::SetEditedSnapshot }));
}

TEST (SearchSection, ToolTipsShowACellsTextAndHideBesideTheCells)
{
    Page page;
    page.type ("blues");
    auto& patches = page.section->getPatchList();
    auto* tip = ToolTipEx::getInstance();

    // Row 0 of "blues" is Blues Boy, whose tooltip text is "A warm combo".
    patches.mouseMove (mouseAt (patches, patches.getCellBounds (0, 0).getCentre()));
    EXPECT_EQ (tip->getStr(), "A warm combo");
    EXPECT_TRUE (tip->isVisible());

    patches.mouseMove (mouseAt (patches, { 40, 150 }));
    EXPECT_FALSE (tip->isVisible());
}

TEST (SearchSection, ASongNameIsShortenedToItsSeventyPixelsHoweverLong)
{
    // A song file may carry a name of any length: the cell draws only what fits, with "...".
    for (const auto& name : { juce::String ("Blues Shuffle in E"), juce::String::repeatedString ("Wide", 100000) })
    {
        Song song;
        song.SetName (name);
        SS_RhythmListItem cell (0, 0);
        cell.setSize (SearchLayout::resultColumnWidth, SearchLayout::rhythmRowHeight);
        cell.setCellColours (ModalEditLabel::Colours::of (Palette::resultList));
        cell.setText (name, juce::dontSendNotification);
        cell.setSong (&song);

        // The third argument clears the image, so only what the cell paints shows.
        juce::Image image (juce::Image::ARGB, cell.getWidth(), cell.getHeight(), true);
        juce::Graphics g (image);
        cell.paint (g);

        // Right of the name's 70 pixels (from x = 5) and below the play button only the
        // background shows.
        const auto background = Palette::resultList.background;

        // From the bottom of the play area down, and from x = 75 to the right edge, every pixel
        // must be background. A 400,000-character name is cut before x = 75 just like a short one.
        for (int y = SearchLayout::playArea.y + SearchLayout::playArea.h; y < cell.getHeight(); ++y)
            for (int x = 5 + 70; x < cell.getWidth(); ++x)
                EXPECT_EQ (image.getPixelAt (x, y).getARGB(), background.getARGB())
                    << name.length() << " at " << x << ", " << y;
    }
}

//==============================================================================
// The search page in the application, with the simulated pedal

TEST (SearchSection, LoadsAPresetPatchToThePedalAndPreviewsASong)
{
    QelTest::GuiRig rig;
    rig.folders.createUserFolders();
    QelTest::BuiltContent content;
    const auto share = QelTest::builtShare();
    // The preset group and a song are copied into the user folders before the rig starts, so the
    // application's libraries find them when it starts.
    ASSERT_TRUE (share.getChildFile ("patchgroupP4/Blues.xml")
                     .copyFileTo (rig.folders.userFolder ("patchgroupP4").getChildFile ("Blues.xml")));
    ASSERT_TRUE (share.getChildFile ("song/SlowBluesA.xml")
                     .copyFileTo (rig.folders.userFolder ("song").getChildFile ("SlowBluesA.xml")));
    auto& controller = rig.start();

    auto* search = rig.main().getTabSection().getSearch();
    ASSERT_NE (search, nullptr);
    EXPECT_TRUE (search->getKeywords().contains ("Blues"));

    search->getFreeWordEditor().setText ("Shuffle", true);
    // The lists fill asynchronously after a text change message, so the test waits for results.
    ASSERT_TRUE (AppRig::waitFor ([&] { return ! search->getPatchList().getShown().isEmpty(); }));
    EXPECT_EQ (search->getPatchList().getShown()[0]->GetName(), "Shuffle");

    auto& patches = search->getPatchList();

    // The chart is drawn from the modules' own tables: the patch's drive (on, gain 17) shows.
    auto* shuffle = dynamic_cast<SS_PatchListItem*> (patches.itemAt (0, 0));
    ASSERT_NE (shuffle, nullptr);
    // The chart value for drive must lie in (0.35, 1].
    EXPECT_GT (shuffle->getChart().drive, 0.35f);
    EXPECT_LE (shuffle->getChart().drive, 1.0f);

    patches.mouseDown (mouseAt (patches, patches.getCellBounds (0, 0).getCentre()));
    search->getPatchLoadButton().triggerClick();
    // The pedal's buffer name is compared after trimming surrounding spaces.
    EXPECT_TRUE (AppRig::waitFor ([&] { return rig.pedal.getMidi().getEditBuf().getName().trim() == "Shuffle"; }));
    EXPECT_EQ (controller.getProject().editBuf.getName(), "Shuffle");
    EXPECT_EQ (controller.getProject().CurrentPatchIdx, 1);

    search->getFreeWordEditor().setText ("slow", true);
    ASSERT_TRUE (AppRig::waitFor ([&] { return search->getRhythmList().getShown().size() == 1; }));
    auto& songs = search->getRhythmList();
    songs.mouseDown (
        mouseAt (songs, songs.getCellBounds (0, 0).getPosition() + SearchLayout::playArea.rect().getCentre()));
    EXPECT_TRUE (controller.jam().isSongPreviewActive());
    EXPECT_EQ (songs.getPreviewingRow(), 0);

    // What reading the song posts (the jam's update, a repaint) leaves the preview playing.
    AppRig::pump (400);
    EXPECT_TRUE (controller.jam().isSongPreviewActive());
    EXPECT_EQ (songs.getPreviewingRow(), 0);

    // Pressing the same play button again ends the preview.
    songs.CheckAttract (0, SearchLayout::playArea.rect().getCentre());
    EXPECT_FALSE (controller.jam().isSongPreviewActive());
    rig.stop();
}
