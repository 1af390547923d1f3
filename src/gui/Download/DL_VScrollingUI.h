// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/Librarian/EditableTable.h"
#include "lib/DL_ItemInfo.h"

/** What the download lists ask of their section. Message thread. */
class DL_DownloadListener
{
public:
    virtual ~DL_DownloadListener() = default;

    /** Downloads `item`; true when it is now on the disk (the section has told the user why not). */
    virtual bool ReqDownload (DL_ItemInfo& item) = 0;

    /** After one or more downloads: the all-downloaded state is recomputed. */
    virtual void NotifyDownloadingFinish() = 0;

    virtual juce::String GetPatchsetPath() = 0;
    virtual juce::String GetSongPath() = 0;
    virtual juce::String GetRhythmPath() = 0;

    /** Starts (or, for the rhythm being auditioned, ends) the audition of `item`; `path` becomes the
        file auditioned. Answers whether an audition runs afterwards. */
    virtual bool ReqAttract (DL_ItemInfo& item, bool downloaded, juce::String& path) = 0;
};

/** One item of a download list: the item's record, whether it is on the disk and whether it is
    being auditioned. The list paints it. */
class DL_VScrollingUIItem : public ModalEditLabel
{
public:
    DL_VScrollingUIItem (int row, const DL_ItemInfo& info);

    void paint (juce::Graphics& g) override;

    DL_ItemInfo item;

    /** The comment as drawn: each line cut to the longest drawn. */
    juce::String shownComment;

    bool downloaded = false;
    bool auditioning = false;
    int frame = 0;
};

/** A download list: one column of items 227 × 98 in an editable table (nothing editable or
    draggable), with the download badge and the audition icon of each item reacting to clicks.
    Message thread. */
class DL_VScrollingUI : public EditableTable
{
public:
    DL_VScrollingUI();
    ~DL_VScrollingUI() override;

    /** Replaces the items; their downloaded state is read from the disk by the caller. */
    void setItems (const std::vector<DL_ItemInfo>& items, const std::function<bool (const DL_ItemInfo&)>& isDownloaded);

    int getNumItems() const noexcept { return getNumRows(); }
    DL_VScrollingUIItem* getItem (int index) const;

    void setDownloadListener (DL_DownloadListener* l) noexcept { downloadListener = l; }

    /** Downloads every item not on the disk yet; answers how many were downloaded. */
    int downloadAll();

    /** Clicks on an item's badge (download) and audition icon (audition). */
    void clickItem (int index, juce::Point<int> inItem);

    /** Ends the marks and the animation of an audition that ended elsewhere. */
    void stopAuditionMarks();

    void mouseDown (const juce::MouseEvent& e) override;

protected:
    ModalEditLabel* createEditLabel (int row, int column) override;

private:
    /** Advances the audition animation every 333 ms. */
    struct Animation : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };

    void advanceAnimation();

    Animation animation;
    std::vector<DL_ItemInfo> pending;

    // Counts setItems() calls: an item asked about before a listener call that runs a modal
    // loop (a progress window) is only touched afterwards when the list was not refilled meanwhile.
    int generation = 0;
    DL_DownloadListener* downloadListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DL_VScrollingUI)
};
