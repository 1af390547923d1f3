// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/jam/JamItem.h"
#include "gui/jam/JamItemAdder.h"
#include "audio/JamArray.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class InstController;

/** The jam section of the main component: one panel per playable item, the rhythm machine's
    first and the recorders' in jam order, stacked in one scrolled column and followed by the add
    strip.

    Every layout works on a fresh snapshot of the jam (GetJamArray); the panels belong to their
    items and are made through this section (it is the items' panel factory). Only panels on
    screen refresh, and none while the section's updating is stopped. Message thread only.
*/
class SectionJam : public juce::Component,
                   public juce::ScrollBar::Listener,
                   public JamItemAdderListener,
                   public ItemPanelFactory
{
public:
    /** The scroll bar's width and the wheel's step, in pixels. */
    static constexpr int scrollBarWidth = 16, scrollStep = 16;
    /** The panels' left edge. */
    static constexpr int panelX = 4;

    /** `controller` (not owned) must outlive the section. */
    explicit SectionJam (InstController* controller);
    ~SectionJam() override;

    /** Rebuilds the column from a fresh jam snapshot and refreshes every panel; nothing while
        updating is stopped. */
    virtual void UpdateAndDrawReq();

    void startUpdatingJamSection();
    void stopUpdatingJamSection();
    bool isUpdating() const noexcept { return updating; }

    /** Passes the "Drummer & Bassist" command on to the rhythm panel. */
    void Update2D3D();

    /** The section is about to be taken off the window: the panels close their OpenGL stages
        while they still can (JamItem::leaveWindow()). */
    void leaveWindow();

    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Adds an item of `type` while the shared transport is stopped; ignored while it runs. */
    void jamItemAdded (PlayableItem::PlayableItemType type) override;

    /** Makes the rhythm panel for the rhythm machine and a recorder panel for a recorder. */
    ItemPanel::Ptr createPanel (PlayableItem& item) override;

    /** Makes the panels through `factory` instead (tests; null: this section). */
    void setPanelFactory (ItemPanelFactory* factory) noexcept { panelFactory = factory; }

    void paint (juce::Graphics& g) override;

    //==============================================================================
    int getContentHeight() const noexcept { return contentHeight; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    JamItemAdder& getAdder() noexcept { return *adder; }
    const juce::ReferenceCountedArray<JamItem>& getPanels() const noexcept { return panels; }

    /** Scrolls so that the column's top is at `start` (limited to the scroll range). */
    void scrollTo (int start);

    //==============================================================================
    /** Carries out transport command `commandId` (CommandIds) on the panel it belongs to:
        - play/stop and return to zero: the rhythm panel (the shared transport), else the
          selected recorder, else any recorder that can;
        - record, loop, A/B and the named loops: the selected recorder (the first when none was
          clicked);
        - speed and tap tempo: the selected panel; with none selected the rhythm panel, else the
          first recorder;
        - count-in and the trainer: the rhythm panel, else the selected recorder.
        False when no panel could. */
    bool performTransport (int commandId);

    /** File > Import > Audio File: the file chooser of the selected recorder (the first when
        none was clicked); nothing without a recorder. */
    void importAudioIntoSelectedRecorder();

    /** The last panel clicked (null: none, or it left the jam). */
    JamItem* getSelectedPanel() const;

    /** Selects `panel` (one of the section's; null for none). */
    void selectPanel (JamItem* panel);

private:
    /** Selects the panel a mouse press lands in, before the press does its own work. */
    struct PanelClicks : juce::MouseListener
    {
        explicit PanelClicks (SectionJam& s) : section (s) {}
        void mouseDown (const juce::MouseEvent& e) override;
        SectionJam& section;
    };

    void _updateChildPosition();

    InstController* controller;
    JamArray::Ptr jam;
    juce::ScrollBar scrollBar{ true };
    int contentHeight = 308;
    std::unique_ptr<JamItemAdder> adder;
    juce::ReferenceCountedArray<JamItem> panels;
    juce::Component::SafePointer<JamItem> selected;
    PanelClicks panelClicks{ *this };
    bool updating = true;
    ItemPanelFactory* panelFactory = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionJam)
};

} // namespace K390
