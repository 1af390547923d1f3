// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionSearch.h"

#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "gui/component/ToolTipEx.h"
#include "lib/InstContMes.h"
#include "audio/ModuleChartTables.h"
#include "lib/ModuleNameLoader.h"
#include "lib/PatchManager.h"
#include "lib/PatchSet.h"
#include "lib/SearchScoring.h"
#include "lib/SongManager.h"
#include "look/SearchLayout.h"

namespace K390
{
namespace
{
using Codes = DirectCallCodes;

#define QEL_SEARCH_PICTURE(name) EmbeddedPictures::get (ResSearch::name, ResSearch::name##Size)

/** The effects editor's bit of a repaint request. */
constexpr int repaintEditor = 8;

void setUpButton (juce::ImageButton& b, const char* name, const juce::Image& off, const juce::Image& on,
                  const MainLayout::Box& box, juce::Button::Listener* listener)
{
    b.setName (name);
    // Normal and hover show the off picture and pressed shows the on picture, all at full opacity
    // with no overlay colour.
    b.setImages (false, false, false, off, 1.0f, juce::Colours::transparentBlack, off, 1.0f,
                 juce::Colours::transparentBlack, on, 1.0f, juce::Colours::transparentBlack);
    b.setWantsKeyboardFocus (false);
    b.setBounds (box.rect());
    b.addListener (listener);
}
} // namespace

SectionSearch::SectionSearch (EngineOwner* c, EditBuf* editBuf)
    : controller (c),
      toolSetEditBuf (editBuf),
      rhythmList (c)
{
    setName ("Search");
    setSize (SearchLayout::page.w, SearchLayout::page.h);

    // The managers are fetched before the keyword load and the list Inits, which read them;
    // without a controller they are not fetched.
    if (controller != nullptr)
    {
        controller->DirectCall (Codes::GetPatchManager, 0, 0, 0, &patches);
        controller->DirectCall (Codes::GetSongManager, 0, 0, 0, &songs);
    }

    LoadBkgd();
    InitPrmTable();
    InitCtrls();
    InitLists();
}

SectionSearch::~SectionSearch()
{
    // The listeners are removed before the members they point at are destroyed.
    freeWord.removeListener (&wordList);

    for (auto* b : { &patchLoad, &rhythmLoad, &clear })
        b->removeListener (this);

    // The tooltip singleton the lists share is deleted with the page.
    ToolTipEx::deleteInstance();
}

void SectionSearch::LoadBkgd()
{
    skin = QEL_SEARCH_PICTURE (search_skin_png);
    freeWordFrame = QEL_SEARCH_PICTURE (freeword_png);
}

void SectionSearch::InitPrmTable()
{
    // The parameter table is filled only when the module catalogue exists.
    if (auto* catalogue = ModuleNameLoader::getInstance())
        LaderChart::InitPrmTable (*catalogue, controller);
}

void SectionSearch::InitCtrls()
{
    using namespace SearchLayout;
    freeWord.setBounds (freeWordEditor.rect());
    // The word list listens to this editor, so typing filters through its textEditorTextChanged.
    freeWord.addListener (&wordList);
    addAndMakeVisible (freeWord);

    setUpButton (clear, "SEARCH_BTN_CLEAR", QEL_SEARCH_PICTURE (btnclear_off_png), QEL_SEARCH_PICTURE (btnclear_on_png),
                 clearButton, this);
    setUpButton (patchLoad, "SEARCH_BTN_LOAD_PATCH", QEL_SEARCH_PICTURE (load2_off_png),
                 QEL_SEARCH_PICTURE (load2_on_png), patchLoadButton, this);
    setUpButton (rhythmLoad, "SEARCH_BTN_LOAD_RHYTHM", QEL_SEARCH_PICTURE (load_off_png),
                 QEL_SEARCH_PICTURE (load_on_png), rhythmLoadButton, this);

    for (auto* b : { &clear, &patchLoad, &rhythmLoad })
        addAndMakeVisible (b);
}

void SectionSearch::InitLists()
{
    using namespace SearchLayout;

    wordList.setBounds (SearchLayout::wordList.rect());
    wordList.setListener (this);
    addAndMakeVisible (wordList);

    patchList.setBounds (SearchLayout::patchList.rect());
    patchList.setListener (this);
    patchList.onDoubleClick = [this] { LoadCurrentPatchset(); };
    addAndMakeVisible (patchList);

    rhythmList.setBounds (SearchLayout::rhythmList.rect());
    rhythmList.setListener (this);
    // A double-click loads the song under the pointer rather than the selected one, then marks the
    // snapshot as the load button does.
    rhythmList.onDoubleClick = [this] (Song* song)
    {
        loadSong (song);
        markSnapshot();
    };
    addAndMakeVisible (rhythmList);

    // Every list starts with `first`, so nothing is chosen or shown until the first filtering; the
    // word list's Init also registers both result lists.
    LoadAllKeywords();
    wordList.Init (keywords, &rhythmList, &patchList, true);
    rhythmList.Init (songs, true);
    patchList.Init (patches, true);
}

void SectionSearch::LoadAllKeywords() { keywords = SearchScoring::LoadAllKeywords (patches, songs); }

void SectionSearch::Update()
{
    LoadAllKeywords();
    wordList.Init (keywords, &rhythmList, &patchList, false);

    // The result selections are saved because the Inits below rebuild the cells and clear them.
    rhythmList.SaveSelectedItem();
    patchList.SaveSelectedItem();

    if (songs != nullptr)
        rhythmList.Init (songs, false);

    if (patches != nullptr)
        patchList.Init (patches, false);

    // Both lists are filtered again with the current free word and keywords; the saved rows are
    // then reselected by place in the new order.
    wordList.RequestUpdataOtherLists();
    rhythmList.LoadSelectedItem();
    patchList.LoadSelectedItem();

    if (controller != nullptr)
        controller->RequestMessage (new InstContRepaintUI (repaintEditor));
}

void SectionSearch::buttonClicked (juce::Button* b)
{
    if (b == &patchLoad)
    {
        LoadCurrentPatchset();
    }
    else if (b == &rhythmLoad)
    {
        LoadCurrentRhythm();
        markSnapshot();
    }
    else if (b == &clear)
    {
        // Emptying the field tells the word list; Clear() then empties everything else.
        freeWord.clear();
        wordList.Clear();
    }
}

void SectionSearch::LoadCurrentPatchset()
{
    auto* cell = patchList.selectedPatch();

    if (cell == nullptr || cell->getPatch() == nullptr || controller == nullptr)
        return;

    // The patch is copied so that the list's record stays as it is.
    PatchData copy (*cell->getPatch());
    // Without a tool-set buffer the copy's own buffer is sent; it lives until this method returns.
    EditBuf* target = toolSetEditBuf != nullptr ? toolSetEditBuf : &copy.patch;

    if (toolSetEditBuf != nullptr)
    {
        // Both buffers stay locked while every parameter of every module and the name are copied
        // across.
        const juce::ScopedLock toolSetLock (toolSetEditBuf->getLock());
        const juce::ScopedLock copyLock (copy.patch.getLock());

        for (int m = 0; m < EditBuf::numModules; ++m)
            for (int p = 0; p < EditBuf::numParams; ++p)
                toolSetEditBuf->setPrm (m, p, copy.patch.getPrm (m, p));

        toolSetEditBuf->setName (copy.patch.getName());
    }

    auto path = cell->getGroupFile();
    // The buffer is sent, then set, then the current patch is set from the copy's index with the
    // group file's path.
    controller->DirectCall (Codes::SendEditBuf, 0, 0, 0, target);
    controller->DirectCall (Codes::SetEditBuf, 0, 0, 0, target);
    controller->DirectCall (Codes::SetCurrentPatch, copy.index, 0, 0, &path);
    markSnapshot();
}

void SectionSearch::LoadCurrentRhythm()
{
    if (auto* cell = rhythmList.selectedRhythm())
        loadSong (cell->getSong());
}

void SectionSearch::loadSong (Song* song)
{
    // Nothing happens for a null song or without a controller.
    if (song == nullptr || controller == nullptr)
        return;

    // The path is copied to a local because the call takes its address.
    auto path = song->filePath;
    controller->DirectCall (Codes::ReadSong, 0, 0, 0, &path);
}

void SectionSearch::markSnapshot()
{
    if (controller != nullptr)
        controller->DirectCall (Codes::SetEditedSnapshot, 0, 0, 0, nullptr);
}

void SectionSearch::paint (juce::Graphics& g)
{
    // The skin is drawn at the origin and the free-word frame at its layout position; the editor,
    // a child, paints over the frame.
    g.drawImageAt (skin, 0, 0);
    g.drawImageAt (freeWordFrame, SearchLayout::freeWordFrame.x, SearchLayout::freeWordFrame.y);
}

} // namespace K390
