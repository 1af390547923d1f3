// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The floor under the pointer: tooltips, cursors, and the gestures that turn knobs, flip switches
// and change a panel's type.

#include "SectionEditor.h"

#include "gui/component/Cursors.h"
#include "gui/component/ToolTipEx.h"
#include "lib/InstContMes.h"
#include "main/InstController.h"

namespace
{
namespace Map = K390::PedalParamMap;
} // namespace

// Builds the event a control expects: the pointer moved from editor coordinates into floor
// coordinates for hit tests, plus the screen position for the tooltip and the modifier keys.
CtrlMouseEvent SectionEditor::_ctrlEvent (const juce::MouseEvent& e) const
{
    return { floor->ptToFloor (e.getPosition()), e.getScreenPosition(), e.mods };
}

void SectionEditor::_setCursor (int type)
{
    // Without a cursor set the current cursor stays as it is.
    if (auto* cursors = YCursors::getInstance())
        setMouseCursor (cursors->getCursor (type));
}

void SectionEditor::_hideTooltip()
{
    tooltipShown = false;

    // Hiding never creates the tooltip window; it only hides one that already exists.
    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
        tip->hide();
}

void SectionEditor::_showTooltipFor (TypeUI* panel, CtrlBase* ctrl, juce::Point<int> screen, bool forcePosition)
{
    juce::String text;

    // No panel, no tooltip from the panel or empty text hides the tip, but the control is still
    // remembered as the last one asked.
    if (panel == nullptr || ! panel->getToolTip (ctrl, text) || text.isEmpty())
    {
        _hideTooltip();
        lastTooltipCtrl = ctrl;
        return;
    }

    auto* tip = ToolTipEx::getInstance();
    tip->setStr (text);

    // The tip moves only when it first appears, when it passes to another control, or when forced,
    // so while a knob turns its text changes but the tip stays put.
    if (! tooltipShown || lastTooltipCtrl != ctrl || forcePosition)
        tip->position (screen.x, screen.y);

    tip->show();
    tooltipShown = true;
    lastTooltipCtrl = ctrl;
}

void SectionEditor::updateTooltip()
{
    // Only changes the text of a tip already showing; it never shows or moves it.
    if (! tooltipShown)
        return;

    const juce::ScopedLock sl (chain.getLock());

    // During a gesture the grabbed control keeps the tip even if the pointer has left it.
    if (gestureActive && hit.ctrl != nullptr)
    {
        juce::String text;

        if (hit.panel->getToolTip (hit.ctrl, text) && text.isNotEmpty())
            ToolTipEx::getInstance()->setStr (text);

        return;
    }

    // Otherwise the last pointer position is hit-tested again; nothing changes unless it is over a
    // control.
    const auto at = floor->ptToFloor (lastMousePosition);
    FloorHitTest h;

    if (floor->hitTest (at.x, at.y, h) && h.kind == FloorHitTest::onControl)
    {
        juce::String text;

        if (h.panel->getToolTip (h.ctrl, text) && text.isNotEmpty())
            ToolTipEx::getInstance()->setStr (text);
    }
}

void SectionEditor::mouseMove (const juce::MouseEvent& e)
{
    // A move to the position already seen does nothing, so repeated events cost no hit test.
    if (e.getPosition() == lastMousePosition)
        return;

    lastMousePosition = e.getPosition();
    const auto at = floor->ptToFloor (e.getPosition());
    FloorHitTest h;
    floor->hitTest (at.x, at.y, h);

    // The hit test runs before the lock; the lock is taken because the panel and control pointers
    // it found are used below.
    const juce::ScopedLock sl (chain.getLock());

    switch (h.kind)
    {
        case FloorHitTest::onControl:
            _setCursor (YCURSOR_HANDPOINT);
            _showTooltipFor (h.panel, h.ctrl, e.getScreenPosition(), false);
            break;

        case FloorHitTest::onTypeChange:
            // The noise-gate position shows the standard cursor over its type-change area; every
            // other position shows the type-change cursor.
            _setCursor (positionOfPanel (h.panel) == Map::posNoiseGate ? YCURSOR_STANDARD : YCURSOR_TYPECHANGE);
            _hideTooltip();
            break;

        case FloorHitTest::onPanel:
            _setCursor (YCURSOR_STANDARD);
            _hideTooltip();
            break;

        // Empty floor: the open hand, since a drag that starts there scrolls the floor.
        default:
            _setCursor (YCURSOR_HANDOPEN);
            _hideTooltip();
            break;
    }
}

bool SectionEditor::_editControlAt (const juce::MouseEvent& e, const std::function<bool (CtrlBase&)>& change)
{
    FloorHitTest at;
    const auto ce = _ctrlEvent (e);
    floor->hitTest (ce.position.x, ce.position.y, at);

    if (at.kind != FloorHitTest::onControl || at.ctrl == nullptr)
        return false;

    // A wheel notch or reset during a drag is swallowed (true, so the wheel is not passed on) and
    // changes nothing, keeping the drag one undo step.
    if (gestureActive)
        return true;

    // Taken before the change so _recordUndoStep can tell whether anything changed.
    patchAtPress = patchSnapshot();
    std::vector<K390::PrmChg> changes;

    {
        const juce::ScopedLock sl (chain.getLock());

        // A control the change leaves as it was sends nothing and records no undo step.
        if (! change (*at.ctrl))
            return true;

        floor->request (FloorThreadRequestObj::changedCtrls, at.panel);
        _showTooltipFor (at.panel, at.ctrl, e.getScreenPosition(), false);
        changes = changesFor (&at);
    }

    // Sent after the lock is released, since SendPrmChg must not run with the chain lock held.
    sendChanges (changes);
    _recordUndoStep();
    return true;
}

void SectionEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The larger axis wins and horizontal movement counts with its sign flipped: deltaY 0.1 and
    // deltaX 0.3 give delta -0.3.
    const float delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;

    if (delta == 0.0f)
        return;

    // Each event is one notch whatever its size; -0.3, not reversed, gives -1.
    const int notches = (wheel.isReversed ? -1 : 1) * (delta > 0.0f ? 1 : -1);

    // Over a knob or slider the wheel turns it; elsewhere it goes on as before.
    if (! _editControlAt (e, [notches, fine = e.mods.isShiftDown()] (CtrlBase& c) { return c.wheelBy (notches, fine); }))
        juce::Component::mouseWheelMove (e, wheel);
}

void SectionEditor::mouseDown (const juce::MouseEvent& e)
{
    // A popup-menu click offers only a reset, and only over a control that can be reset and
    // edited; it never starts a gesture.
    if (e.mods.isPopupMenu())
    {
        FloorHitTest at;
        const auto ce = _ctrlEvent (e);
        floor->hitTest (ce.position.x, ce.position.y, at);

        if (at.kind == FloorHitTest::onControl && at.ctrl != nullptr && at.ctrl->getInitable()
            && at.ctrl->getEditable())
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Reset to Default");
            // The menu is asynchronous: the SafePointer covers an editor deleted meanwhile, and
            // the copied event is hit-tested again when the item is chosen.
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 }),
                                [safe = juce::Component::SafePointer<SectionEditor> (this), e] (int item)
                                {
                                    if (safe != nullptr && item == 1)
                                        safe->_editControlAt (e, [] (CtrlBase& c) { return c.resetToInitial(); });
                                });
        }

        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    // Kept so a drag from empty floor scrolls relative to where it began.
    viewAtPress = floor->getViewRect();
    pressPosition = e.getPosition();
    lastMousePosition = e.getPosition();

    const auto ce = _ctrlEvent (e);
    floor->hitTest (ce.position.x, ce.position.y, hit);

    switch (hit.kind)
    {
        case FloorHitTest::onTypeChange:
            ShowMenuAndTypeChange (hit.panel, positionOfPanel (hit.panel) + 1);
            // After the menu the press counts as on a panel, so the following drag neither scrolls
            // nor edits and the release finishes no gesture.
            hit = {};
            hit.kind = FloorHitTest::onPanel;
            break;

        case FloorHitTest::nothing:
            _setCursor (YCURSOR_HANDCLOSE);
            break;

        case FloorHitTest::onControl:
        {
            // The snapshot comes before the press so the undo step covers the whole gesture, press
            // included.
            patchAtPress = patchSnapshot();
            gestureActive = true;
            // With Command held the control gets the press but later drags are ignored.
            dragAllowed = ! e.mods.isCommandDown();

            std::vector<K390::PrmChg> changes;

            {
                const juce::ScopedLock sl (chain.getLock());
                // The press alone can change a value (a switch flips), so its changes are sent at
                // once.
                hit.ctrl->mouseDown (ce);
                floor->request (FloorThreadRequestObj::changedCtrls, hit.panel);
                _showTooltipFor (hit.panel, hit.ctrl, e.getScreenPosition(), false);
                changes = changesFor (&hit);
            }

            sendChanges (changes);
            break;
        }

        default:
            break;
    }
}

void SectionEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    lastMousePosition = e.getPosition();

    if (hit.kind == FloorHitTest::nothing)
    {
        // The drag distance scales by view width over editor width, and jmax keeps a zero width
        // from dividing by zero: view 1304 wide, editor 652, pointer 100 px right gives x = viewX
        // - 200.
        const int editorWidth = juce::jmax (1, getWidth());
        const int x = viewAtPress.getX() - (e.getPosition().x - pressPosition.x) * viewAtPress.getWidth() / editorWidth;
        floor->scroll (x, viewAtPress.getY());
        repaint();
        _setCursor (YCURSOR_HANDCLOSE);
        return;
    }

    // Drags edit only a control pressed without Command during a live gesture.
    if (hit.kind != FloorHitTest::onControl || ! dragAllowed || ! gestureActive)
        return;

    std::vector<K390::PrmChg> changes;

    {
        const juce::ScopedLock sl (chain.getLock());
        hit.ctrl->mouseDrag (_ctrlEvent (e));

        if (! tooltipShown)
            _setCursor (YCURSOR_HANDPOINT);

        // While no tip is showing it is forced to the pointer.
        _showTooltipFor (hit.panel, hit.ctrl, e.getScreenPosition(), ! tooltipShown);
        floor->request (FloorThreadRequestObj::changedCtrls, hit.panel);
        changes = changesFor (&hit);
    }

    // Stored, sent and the Tool Set marked edited in one call, with the floor's lock released.
    sendChanges (changes);
}

void SectionEditor::mouseUp (const juce::MouseEvent& e)
{
    _finishGesture (&e);
    dragAllowed = false;
}

void SectionEditor::_finishGesture (const juce::MouseEvent* e)
{
    // Without a gesture or a control there is nothing to release; only the flag is cleared.
    if (! gestureActive || hit.ctrl == nullptr)
    {
        gestureActive = false;
        return;
    }

    std::vector<K390::PrmChg> changes;

    {
        const juce::ScopedLock sl (chain.getLock());
        // Without an event the control is released at (-1, -1) with an empty screen point.
        const auto ce = e != nullptr ? _ctrlEvent (*e) : CtrlMouseEvent{ { -1, -1 }, {}, {} };

        // Released off the control: the tip goes and the open hand returns.
        if (tooltipShown && ! hit.ctrl->hitTest (ce.position.x, ce.position.y))
        {
            _setCursor (YCURSOR_HANDOPEN);
            _hideTooltip();
        }

        hit.ctrl->mouseUp (ce);
        floor->request (FloorThreadRequestObj::changedCtrls, hit.panel);

        if (tooltipShown)
            _showTooltipFor (hit.panel, hit.ctrl, ce.screenPosition, false);

        // The release can change the value too, so its changes are sent before the undo step
        // compares the patch.
        changes = changesFor (&hit);
    }

    sendChanges (changes);
    _recordUndoStep();
    // Cleared last so the next press starts from no hit.
    hit = {};
    gestureActive = false;
}

void SectionEditor::_recordUndoStep()
{
    // One step per gesture, and none for a gesture that changed nothing (a foot switch released
    // beside itself, a click that left a knob where it was).
    if (controller != nullptr && patchSnapshot() != patchAtPress)
        controller->DirectCall (K390::InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
}

void SectionEditor::mouseEnter (const juce::MouseEvent&)
{
    leftArrow->setVisible (true);
    rightArrow->setVisible (true);
}

void SectionEditor::mouseExit (const juce::MouseEvent& e)
{
    // A gesture still open when the pointer leaves is finished here, undo step and all.
    if (gestureActive)
        _finishGesture (&e);

    dragAllowed = false;

    // An exit can come with the pointer still inside the bounds (for instance over an arrow
    // button), and then the arrows stay.
    if (! getLocalBounds().contains (e.getPosition()))
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
    }

    _hideTooltip();
    _setCursor (YCURSOR_STANDARD);
}

void SectionEditor::YDrawableButtonMouseExit (YDrawableButton*, const juce::MouseEvent& event)
{
    _hideTooltip();

    // The same bounds test as mouseExit, applied to an arrow button's exit event, hides the arrows
    // when the pointer leaves through one of them.
    if (! getLocalBounds().contains (event.getPosition()))
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
    }
}
