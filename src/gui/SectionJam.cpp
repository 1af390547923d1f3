// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/SectionJam.h"

#include "gui/rhythmer/RhythmerUI.h"
#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "look/MainLayout.h"
#include "gui/recorder/RecorderUI.h"
#include "main/CommandIds.h"
#include "main/InstController.h"

namespace K390
{

// The section's box comes from the layout table. Everything the constructor sets up here must
// exist before the call to UpdateAndDrawReq at its end, which lays out the column.
SectionJam::SectionJam (InstController* c) : controller (c)
{
    setBounds (MainLayout::jamSection.rect());

    // The bar sits on the right edge, scrollBarWidth (16) wide and full height. Its limits and its
    // visible range both span the whole section, so nothing scrolls until a layout measures the
    // column.
    scrollBar.setBounds (getWidth() - scrollBarWidth, 0, scrollBarWidth, getHeight());
    scrollBar.setRangeLimits (0.0, (double) MainLayout::jamSection.h);
    scrollBar.setCurrentRange (0.0, (double) MainLayout::jamSection.h);
    scrollBar.setEnabled (false);
    scrollBar.setSingleStepSize ((double) scrollStep);
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);

    // The add strip must exist before UpdateAndDrawReq, which sets its layoutTop and mode without
    // a null check.
    adder = std::make_unique<JamItemAdder> (this);
    addAndMakeVisible (*adder);

    // updating starts true, so the column is built at once.
    UpdateAndDrawReq();
}

SectionJam::~SectionJam()
{
    scrollBar.removeListener (this);

    for (auto* panel : panels)
        panel->StopUpdating();

    // leaveWindow walks the children, so it must run before removeAllChildren, or no panel would
    // be told.
    leaveWindow();
    adder.reset();
    removeAllChildren();
    panels.clear();
    jam = nullptr;
}

void SectionJam::UpdateAndDrawReq()
{
    if (! updating)
        return;

    // 1-4: the column from a fresh snapshot.
    JamArray::Ptr fresh;
    // The snapshot arrives through the last argument. If it stays null, the column holds only the
    // add strip.
    controller->DirectCall (InstController::GetJamArray, 0, 0, 0, &fresh);
    jam = fresh;
    panels.clear();
    int height = 0;
    // With no test factory set, the section itself is the ItemPanelFactory, so createPanel below
    // makes the panels.
    auto& factory = panelFactory != nullptr ? *panelFactory : static_cast<ItemPanelFactory&> (*this);

    // Null items, and items whose UI is not a JamItem, are skipped. Each kept panel gets the
    // running height as its column top. Example: a rhythm panel 120 high and a recorder panel 80
    // high get tops 0 and 120, and the strip starts at 200.
    auto append = [&] (PlayableItem* item)
    {
        if (item == nullptr)
            return;

        if (auto* panel = dynamic_cast<JamItem*> (item->getUI (factory)))
        {
            panel->layoutTop = height;
            height += panel->getHeight();
            panels.add (panel);
        }
    };

    // Decides the strip's mode at the end: once the jam has a rhythm item, only recorders can be
    // added.
    const bool hasRhythm = jam != nullptr && jam->getRhythmItem() != nullptr;

    if (jam != nullptr)
    {
        append (jam->getRhythmItem());

        for (int i = 0; i < jam->getNumRecorders(); ++i)
            append (jam->getRecorder (i));
    }

    adder->layoutTop = height;
    contentHeight = height + adder->getHeight();

    // 5: the scroll range.
    if (contentHeight <= getHeight())
    {
        // When the column fits, the range collapses and the bar is disabled, which also makes
        // mouseWheelMove ignore the wheel.
        scrollBar.setRangeLimits (0.0, 0.0);
        scrollBar.setCurrentRange (0.0, 0.0);
        scrollBar.setEnabled (false);
    }
    else
    {
        // The old start is kept so a rebuild does not jump to the top. Setting the range after the
        // new limits lets the bar clamp it. Example: a column 500 high in a section 308 high, with
        // start 250, ends at start 192.
        const double start = scrollBar.getCurrentRangeStart();
        scrollBar.setRangeLimits (0.0, (double) contentHeight);
        scrollBar.setEnabled (true);
        scrollBar.setCurrentRange (start, (double) getHeight());
    }

    // 6-7: place, refresh and show the panels; drop those that left the jam.
    _updateChildPosition();

    // Positions were set first, so each refresh below sees which panels are started. A panel that
    // is not yet a child is added. Its click listener is removed before it is added, so it is
    // never registered twice. The true flag lets presses on the panel's own children reach it.
    for (auto* panel : panels)
    {
        panel->UpdateAndDrawReq();

        if (panel->getParentComponent() != this)
        {
            addAndMakeVisible (panel);
            panel->removeMouseListener (&panelClicks);
            panel->addMouseListener (&panelClicks, true);
        }
    }

    // Counts down because removing a child shifts the later indices. A JamItem child that is no
    // longer in the column is stopped, told it leaves the window, unhooked and deselected before
    // it is removed.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* child = dynamic_cast<JamItem*> (getChildComponent (i)); child != nullptr && ! panels.contains (child))
        {
            child->StopUpdating();
            child->leaveWindow();
            child->removeMouseListener (&panelClicks);
            child->setSelected (false);
            removeChildComponent (child);
        }

    // Brought forward so that newly added panels do not cover the bar or the strip.
    scrollBar.toFront (false);
    adder->setMode (hasRhythm ? JamItemAdder::RecorderOnly : JamItemAdder::RhythmAndRecorder);
    adder->toFront (false);
    repaint();
}

void SectionJam::leaveWindow()
{
    for (auto* child : getChildren())
        if (auto* panel = dynamic_cast<JamItem*> (child))
            panel->leaveWindow();
}

void SectionJam::_updateChildPosition()
{
    // Each panel's top is its layoutTop minus the scroll start. Example: start 100 and a panel
    // with top 50 and height 40 gives y -50 and bottom -10, so it is off screen and stopped.
    const int s = (int) scrollBar.getCurrentRangeStart();

    for (auto* panel : panels)
    {
        panel->setTopLeftPosition (panelX, panel->layoutTop - s);
        // At least one row of the panel must fall within 0 to the section's height.
        const bool onScreen = panel->getY() < getHeight() && panel->getBottom() >= 1;

        if (onScreen && updating)
            panel->StartUpdating();
        else
            panel->StopUpdating();
    }

    adder->setTopLeftPosition (panelX, adder->layoutTop - s);
}

void SectionJam::startUpdatingJamSection()
{
    updating = true;
    UpdateAndDrawReq();
}

void SectionJam::stopUpdatingJamSection()
{
    // With updating false, _updateChildPosition stops every panel. Restarting rebuilds the column
    // and starts the panels that are on screen.
    updating = false;
    _updateChildPosition();
}

void SectionJam::Update2D3D()
{
    // Does nothing without a rhythm item, or when its panel is not a RhythmerUI.
    if (jam != nullptr && jam->getRhythmItem() != nullptr)
        if (auto* panel = dynamic_cast<RhythmerUI*> (jam->getRhythmItem()->getPanel()))
            panel->Update2D3D();
}

void SectionJam::scrollBarMoved (juce::ScrollBar*, double) { _updateChildPosition(); }

void SectionJam::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! scrollBar.isEnabled())
        return;

    const int start = (int) scrollBar.getCurrentRangeStart();
    // A delta of zero counts as up and scrolls back by scrollStep (16).
    scrollTo (wheel.deltaY >= 0.0f ? start - scrollStep : start + scrollStep);
}

void SectionJam::scrollTo (int start)
{
    // The scroll bar tells its listeners later; the panels move now.
    scrollBar.setCurrentRange ((double) start, (double) getHeight());
    _updateChildPosition();
}

void SectionJam::jamItemAdded (PlayableItem::PlayableItemType type)
{
    // Items are added only while the shared transport is stopped. The item is added first, then
    // the snapshot is marked edited. The column is not rebuilt here.
    if (Synchronizer::getInstance()->getState().getState() != PlayState::Stopped)
        return;

    controller->DirectCall (InstController::AddJamItem, (int) type, 0, 0, nullptr);
    controller->DirectCall (InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
}

ItemPanel::Ptr SectionJam::createPanel (PlayableItem& item)
{
    if (auto* rhythmer = dynamic_cast<Rhythmer*> (&item))
        return new RhythmerUI (rhythmer, controller);

    if (auto* recorder = dynamic_cast<Recorder*> (&item))
        return new RecorderUI (recorder, controller);

    // Any other item type gets null, which append skips.
    return nullptr;
}

void SectionJam::paint (juce::Graphics&) {}

//==============================================================================
void SectionJam::PanelClicks::mouseDown (const juce::MouseEvent& e)
{
    // Walks from the pressed component up to the section. The first JamItem on the way is
    // selected. A press outside every panel leaves the selection as it was.
    for (auto* c = e.eventComponent; c != nullptr && c != &section; c = c->getParentComponent())
        if (auto* panel = dynamic_cast<JamItem*> (c))
        {
            section.selectPanel (panel);
            return;
        }
}

void SectionJam::importAudioIntoSelectedRecorder()
{
    auto* chosen = getSelectedPanel();

    // When the selection is not a recorder, the first recorder panel in column order is used
    // instead.
    if (chosen == nullptr || ! chosen->isRecorderPanel())
    {
        chosen = nullptr;

        for (auto* panel : panels)
            if (panel->isRecorderPanel())
            {
                chosen = panel;
                break;
            }
    }

    if (auto* recorder = dynamic_cast<RecorderUI*> (chosen))
        recorder->importWav();
}

JamItem* SectionJam::getSelectedPanel() const
{
    // The SafePointer turns null when its panel is deleted. A panel that still exists but has left
    // the column also counts as none.
    auto* panel = selected.getComponent();
    return panel != nullptr && panels.contains (panel) ? panel : nullptr;
}

void SectionJam::selectPanel (JamItem* panel)
{
    // A panel outside the column counts as null, so every panel is deselected.
    if (panel != nullptr && ! panels.contains (panel))
        panel = nullptr;

    for (auto* p : panels)
        p->setSelected (p == panel);

    selected = panel;
}

bool SectionJam::performTransport (int id)
{
    using Ids = CommandIds;
    JamItem* rhythmPanel = nullptr;
    juce::Array<JamItem*> recorders;

    // Recorder panels are kept in column order. The first panel that is not a recorder is taken as
    // the rhythm panel.
    for (auto* panel : panels)
    {
        if (panel->isRecorderPanel())
            recorders.add (panel);
        else if (rhythmPanel == nullptr)
            rhythmPanel = panel;
    }

    auto* chosen = getSelectedPanel();
    // If the array of recorders is empty, getFirst yields null. Null entries are skipped in the
    // loop below.
    auto* recorder = chosen != nullptr && chosen->isRecorderPanel() ? chosen : recorders.getFirst();

    // The panels to try in turn; the first that takes the command ends it.
    juce::Array<JamItem*> order;

    switch (id)
    {
        case Ids::playStop:
        case Ids::returnToZero:
            // After the rhythm panel and the chosen recorder, every recorder in column order is
            // tried. The chosen recorder may be asked a second time.
            order = { rhythmPanel, recorder };
            order.addArray (recorders);
            break;

        case Ids::record:
        case Ids::loopOnOff:
        case Ids::setLoopStart:
        case Ids::setLoopEnd:
        case Ids::previousLoop:
        case Ids::nextLoop:
            order = { recorder };
            break;

        case Ids::slower:
        case Ids::faster:
        case Ids::tapTempo:
            // The selected panel is asked first, whatever its kind. The rhythm panel and then the
            // recorder follow.
            order = { chosen != nullptr ? chosen : rhythmPanel, rhythmPanel, recorder };
            break;

        case Ids::countIn:
        case Ids::trainerOnOff:
            order = { rhythmPanel, recorder };
            break;

        default:
            // Other commands are not transport commands here, so no panel is asked.
            return false;
    }

    for (auto* panel : order)
        if (panel != nullptr && panel->performTransport (id))
            return true;

    return false;
}

} // namespace K390
