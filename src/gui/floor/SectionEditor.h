// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "FloorThread.h"
#include "audio/FxChain.h"
#include "audio/MidiRecvEv.h"
#include "gui/component/YDrawableButton.h"
#include "gui/control/TypeUI.h"
#include "lib/ModuleCatalogue.h"
#include "lib/PedalParamMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace K390
{
class InstController;
class TypeLib;
} // namespace K390

/** The effects editor: the pedal's current patch as a floor of effect panels, one per floor
    position, kept in step with the controller's edit buffer and with the pedal.

    Floor positions and the patch (which control stands for which of the pedal's parameters, and
    how their values convert, is K390::PedalParamMap's table):

        position  category            patch parameters             effect shown
        0         1 effects           module 1                     type 1.1
        1         4 noise reduction   module 4 (units of 4.2)      first entry of category 4
        2         2 drive             module 2                     type 2.1, "shieldDrive" for an amp model
        3         5 modulation        module 5                     type 5.1
        4         6 delay             module 6                     type 6.1
        5         7 reverb            module 7                     type 7.1
        6         8 amplifier (and 3) modules 2 and 3              the amp model of 2.1, or "UltraClean"
        7         9 cabinet           tens digit of 4.2            the cabinet, or "ShieldCabinet"

    A control turned with the mouse is sent to the pedal at once (through the controller's direct
    call, on the message thread) and stored into the edit buffer; the end of the gesture records
    an undo step. Changes from the pedal arrive on the MIDI input thread and are posted to the
    message thread, where they move the panels or rebuild the floor. A press in a panel's
    type-change area opens the menu of effect types for its position.

    Threads: construction, mouse, menus and everything posted run on the message thread; drawing
    runs on the floor thread (FloorThread). The chain lock serialises every use of the panels and
    their controls; edits of the edit buffer take the edit buffer's lock.
*/
class SectionEditor : public juce::Component,
                      private juce::AsyncUpdater,
                      private juce::Button::Listener,
                      private YDrawableButtonListener
{
public:
    /** Builds the editor and its first floor from the controller's edit buffer (a default patch
        when `controller` is null: then nothing is sent or stored). Message thread. */
    explicit SectionEditor (K390::InstController* controller);
    ~SectionEditor() override;

    static constexpr int numPositions = K390::PedalParamMap::numPositions;
    static constexpr int numInfos = 11;
    static constexpr int width = 652, height = 146;
    static constexpr int arrowWidth = 27, arrowHeight = 30;
    static constexpr int menuItemOff = 100;

    /** The category shown at floor `position` (0 outside the floor), and the position of a
        category (-1 outside 1-9). */
    static int categoryOfPosition (int position);
    static int positionOfCategory (int category);

    //==============================================================================
    /** Rebuilds the floor from the edit buffer: stops the floor thread, builds the chain again,
        restarts the thread and queues a full redraw. */
    void updateStateAccordingToDSP();
    void UpdateAndDrawReq() { updateStateAccordingToDSP(); }

    /** A message from the pedal, on the MIDI input thread, after the controller has stored it:
        parameter changes and edit buffers are posted to the message thread. */
    void midiReceived (const K390::MidiRecvEv& ev);

    /** Sends a parameter change to the pedal. With `onlyIfChanged`, a value equal to the edit
        buffer's is neither sent nor stored; with `store`, the controller stores it, sends it and
        marks the Tool Set edited in one call (InstController::setPatchParameter), else it is only
        sent. Nothing without a controller. Never call it with the floor's chain lock held. */
    void SendPrmChg (K390::PrmChg& change, bool store, bool onlyIfChanged);
    void SendPrmChg (int module, int prm, int value, bool store, bool onlyIfChanged);

    /** Refreshes the tool tip's text for the control under the pointer. */
    void updateTooltip();

    //==============================================================================
    // The catalogue and the floor.
    bool LoadModuleName();
    bool GetModuleInfo (SE_ModuleInfo& info, int category, const K390::EditBuf& patch);
    void GetCabiName (SE_ModuleInfo& info, int c) const { catalogue.GetCabiName (info, c); }

    /** Stores `info` as the effect of the category's position. */
    void SetModuleName (int category, const SE_ModuleInfo& info);

    /** Puts the effect `key` at the category's position (unless it is shown there already);
        with `update` its panel takes the patch's values. Answers the new wrapper, or null. */
    K390::TypeLib* ChangeModule (int category, const juce::String& key, bool update);

    /** Sets the panel of `wrapper` at floor `position` from the edit buffer. */
    void UpdateCtrl (K390::TypeLib* wrapper, int position);

    /** Resets the new effect of `category` to its initial values and copies them into `patch`
        (under its lock), then sets the panel from the patch. */
    void ResetInitPrm (int category, K390::EditBuf& patch, K390::TypeLib* wrapper);

    /** The effect types of `category` (item number = entry index + 1; cabinets add "off"). */
    void InitTypeChgMenu (juce::PopupMenu& menu, int category);

    /** The entry index ticked in the menu of `category`; menuItemOff for the cabinet "off";
        -1 for none. */
    int GetMenuTickItem (int category);

    /** Opens the effect-type menu of floor position `positionPlusOne` - 1 at the pointer. */
    void ShowMenuAndTypeChange (TypeUI* panel, int positionPlusOne);

    /** Applies the menu choice `item` (0 = none) for floor position `positionPlusOne` - 1: the
        patch takes the new type, the panels of the position (and of the drive or amplifier that
        follows it) change, the whole patch is sent and an undo step recorded. */
    void typeChangeChosen (int positionPlusOne, int item);

    /** The parameter changes the control of `hit` makes, the control's own last (those before
        it lead: the gate module switched on before the gate). Under the chain lock. */
    std::vector<K390::PrmChg> changesFor (const FloorHitTest* hit);

    /** Each change stored, sent and the Tool Set marked edited, where it changes the patch.
        Outside the chain lock. */
    void sendChanges (const std::vector<K390::PrmChg>& changes);

    /** The control's own parameter change for `hit` (the leading ones are sent at once); false
        when the control sends nothing. */
    bool CreateMidiPrm (const FloorHitTest* hit, K390::PrmChg& change);

    /** changesFor, then sendChanges. */
    void PrmChange (const FloorHitTest* hit);

    /** Moves the panels after a parameter change from the pedal. Message thread. */
    void PrmChangeByMidi (const K390::PrmChg& change);

    //==============================================================================
    FloorThread& getFloorThread() noexcept { return *floor; }
    K390::FxChain& getChain() noexcept { return chain; }
    FloorSurfaces& getSurfaces() noexcept { return surfaces; }
    const SE_ModuleCatalogue& getCatalogue() const noexcept { return catalogue; }

    /** The panel at floor `position`, or null. */
    TypeUI* getPanelAt (int position) const;
    /** The floor position of `panel`, or -1. */
    int positionOfPanel (const TypeUI* panel) const;
    const SE_ModuleInfo& getPositionInfo (int position) const;
    int getCurrentCabinet() const noexcept { return currentCabinet; }

    /** A copy of the edit buffer being edited, taken under its lock. */
    K390::EditBuf patchSnapshot() const;

    /** The floor thread has a new picture (any thread): repaints on the message thread. */
    void floorPictureReady() { triggerAsyncUpdate(); }

    /** Whether the scroll arrows are showing. */
    bool areArrowsVisible() const;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* button) override;
    void YDrawableButtonMouseExit (YDrawableButton* button, const juce::MouseEvent& event) override;

    void InitFxchain();
    void _makeArrows();
    void _setCursor (int type);
    CtrlMouseEvent _ctrlEvent (const juce::MouseEvent& e) const;

    /** Sets wrapper parameter `index` of the panel at `position` and refreshes its controls. */
    bool _setPanelPrm (int position, int index, int value);

    /** The wrapper's parameters as its panel shows them (0 without a wrapper). */
    static K390::PedalParamMap::PanelValues _panelValues (K390::TypeLib* wrapper);

    /** The chain again in floor order (after a panel came or went at a position). */
    void _reorderChain();
    /** Lets a new panel report edits that arrive on their own, under the chain lock. */
    void _attach (TypeUI& panel);
    int _chainIndexOf (const TypeUI* panel) const;

    void _showTooltipFor (TypeUI* panel, CtrlBase* ctrl, juce::Point<int> screen, bool forcePosition);
    void _hideTooltip();
    void _finishGesture (const juce::MouseEvent* e);

    /** One whole edit of the control under `e` outside a drag (a wheel notch, a reset from the
        menu): `change` alters it under the chain lock; what changed is sent and is one undo step.
        False when no control is under `e`. */
    bool _editControlAt (const juce::MouseEvent& e, const std::function<bool (CtrlBase&)>& change);
    void _recordUndoStep();
    void _timeEntered (TypeUI& panel, CtrlBase& ctrl);
    void _prmChangeFromPedal (const K390::PrmChg& change);
    void _editBufFromPedal();

    K390::EditBuf& _patch() const;
    void _setPatchPrm (int module, int prm, int value);
    int _patchPrm (int module, int prm) const;

    K390::InstController* controller;
    std::unique_ptr<K390::EditBuf> ownPatch;
    TypeUIBuilder builder;
    K390::FxChain chain;
    SE_ModuleCatalogue catalogue;
    std::array<SE_ModuleInfo, numInfos> positionInfos;
    std::array<TypeUI*, numInfos> positionPanels{};
    int currentCabinet = 0;
    FloorSurfaces surfaces;
    FloorHitTest hit;
    bool dragAllowed = false;
    K390::EditBuf patchAtPress;
    bool gestureActive = false;
    bool tooltipShown = false;
    CtrlBase* lastTooltipCtrl = nullptr;
    juce::Rectangle<int> viewAtPress;
    juce::Point<int> pressPosition;
    juce::Point<int> lastMousePosition{ -1, -1 };
    std::unique_ptr<YDrawableButton> leftArrow, rightArrow;

    /** Cleared by the destructor: work posted from the MIDI input thread finds no editor then. */
    std::shared_ptr<SectionEditor*> self;

    // Last: stopped before anything it draws goes.
    std::unique_ptr<FloorThread> floor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionEditor)
};
