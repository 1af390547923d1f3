// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CompareOverlay.h"

#include "SectionEditor.h"
#include "look/Palette.h"

namespace K390
{
namespace
{
constexpr int buttonMargin = 3;

/** Knobs, switches and sliders: the controls that show a value and change it. An LED shows a
    switch's value, and a tap or time key sets a knob's: they are not marked a second time. */
bool showsAValue (const CtrlBase& ctrl)
{
    switch (ctrl.getType())
    {
        case CtrlBase::kindKnob:
        case CtrlBase::kindFootSW:
        case CtrlBase::kindSlider:
        case CtrlBase::kindToggle:
            // A kind in the list that is not editable gets no dot.
            return ctrl.getEditable();

        default:
            return false;
    }
}
} // namespace

CompareOverlay::CompareOverlay (SectionEditor& editorToUse, StoredPatch storedPatch, SendPatch sendPatch)
    : editor (editorToUse),
      stored (std::move (storedPatch)),
      send (std::move (sendPatch))
{
    setName ("CompareOverlay");
    setWantsKeyboardFocus (false);
    // Children take no clicks, and hitTest limits the overlay's own clicks to the button, so the
    // rest reach the editor below.
    setInterceptsMouseClicks (true, false);
    setBounds (editor.getLocalBounds());
    editor.addAndMakeVisible (this);
}

// The editor must still exist here, as the overlay removes itself from it.
CompareOverlay::~CompareOverlay() { editor.removeChildComponent (this); }

juce::Rectangle<int> CompareOverlay::getButtonBounds() const
{
    return { getWidth() - buttonWidth - buttonMargin, buttonMargin - 2, buttonWidth, buttonHeight };
}

void CompareOverlay::refresh()
{
    // With no StoredPatch function or no stored patch nothing is compared: the marks are cleared
    // and the button is offered only while a compare is running.
    const auto storedPatch = stored ? stored() : std::optional<EditBuf>();
    const auto edited = editor.patchSnapshot();

    if (! storedPatch.has_value())
    {
        available = false;
        marks = {};
    }
    else
    {
        PedalParamMap::FloorView view;
        view.cabinet = editor.getCurrentCabinet();

        // The view gives PatchCompare the effect key at each floor position and the cabinet, so
        // that marks come out per position.
        for (int position = 0; position < PedalParamMap::numPositions; ++position)
            view.keys[(size_t) position] = editor.getPositionInfo (position).key;

        available = PatchCompare::soundsDifferent (edited, *storedPatch);
        marks = PatchCompare::floorMarks (edited, *storedPatch, view);
    }

    // A compare ends once it no longer compares the edit with what is stored: another patch was
    // chosen, the edit was stored, or it is the stored patch again. Not while painting.
    if (comparing && ! endPending && (! storedPatch.has_value() || *storedPatch != compared || ! available))
    {
        // Set so that repeated paints post a single end; the weak reference drops the call if the
        // overlay is deleted before it runs.
        endPending = true;
        juce::MessageManager::callAsync (
            [self = juce::WeakReference<CompareOverlay> (this)]
            {
                if (self != nullptr)
                    self->endCompare();
            });
    }
}

void CompareOverlay::toggleCompare()
{
    if (comparing)
    {
        comparing = false;
        // Leaving sends the current edit back to the pedal.
        send (editor.patchSnapshot());
    }
    else
    {
        // Refreshed first, so `available` reflects the patches now rather than at the last paint.
        refresh();
        const auto storedPatch = stored ? stored() : std::optional<EditBuf>();

        // Nothing changes and nothing is repainted when there is no difference, no stored patch or
        // no send function.
        if (! available || ! storedPatch.has_value() || ! send)
            return;

        // Kept so that refresh can tell when the stored patch has since changed.
        compared = *storedPatch;
        comparing = true;
        send (compared);
    }

    repaint();
}

void CompareOverlay::endCompare()
{
    // Cleared even if the compare already ended by the button, so a later compare can post its own
    // end.
    endPending = false;

    if (! comparing)
        return;

    comparing = false;
    send (editor.patchSnapshot());
    repaint();
}

void CompareOverlay::placeDots()
{
    dots.clearQuick();

    // Floor coordinates to the editor's: the view is shown scaled to the editor.
    auto& floor = editor.getFloorThread();
    const auto view = floor.getViewRect();
    const auto picture = floor.getPictureRect();

    if (view.isEmpty())
        return;

    // The view rectangle is scaled onto the overlay, with the picture's y offset added: view (100,
    // 0, 800, 600), overlay 400 × 300, picture y 0 and point (500, 60) give (200, 30).
    const auto toEditor = [&] (juce::Point<int> p)
    {
        return juce::Point<int> ((p.x - view.getX()) * getWidth() / view.getWidth(),
                                 (p.y - view.getY() + picture.getY()) * getHeight() / view.getHeight());
    };

    // Panels and controls are read under the chain lock, which the editor's other users also take.
    const juce::ScopedLock sl (editor.getChain().getLock());

    for (int position = 0; position < PedalParamMap::numPositions; ++position)
    {
        auto* panel = editor.getPanelAt (position);

        if (panel == nullptr)
            continue;

        for (int i = 0; i < panel->getNumCtrls(); ++i)
        {
            auto* ctrl = panel->getCtrl (i);

            // The dot's centre sits half a dot left of and below the control's top-right corner.
            if (ctrl != nullptr && showsAValue (*ctrl) && marks.isMarked (position, ctrl->getDspIdx()))
                dots.add (toEditor (ctrl->getBounds().getTopRight()) + juce::Point<int> (-dotSize / 2, dotSize / 2));
        }

        // An effect that differs is marked at the top-right corner of its type-change area.
        if (marks.effect[(size_t) position])
        {
            const auto area = panel->getTypeChangeArea();
            dots.add (toEditor ({ area.getRight(), area.getY() }) + juce::Point<int> (-dotSize / 2, 0));
        }
    }
}

void CompareOverlay::paint (juce::Graphics& g)
{
    refresh();
    placeDots();

    for (const auto& p : dots)
    {
        const auto r = juce::Rectangle<float> ((float) dotSize, (float) dotSize).withCentre (p.toFloat());
        g.setColour (Palette::accent.withAlpha (0.35f));
        g.fillEllipse (r.expanded (2.0f));
        g.setColour (Palette::accent);
        g.fillEllipse (r);
        g.setColour (Palette::edge);
        g.drawEllipse (r, 1.0f);
    }

    // Dots are drawn even without the button, which appears only while available or comparing.
    if (! isAvailable())
        return;

    const auto b = getButtonBounds().toFloat();
    const bool over = isMouseOver();
    g.setColour (comparing ? Palette::accent : Palette::panelRaised.withAlpha (over ? 1.0f : 0.9f));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (comparing ? Palette::accentDark : (over ? Palette::accent : Palette::panelBorder));
    g.drawRoundedRectangle (b.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (comparing ? Palette::edge : Palette::textPrimary);
    g.setFont (Palette::font (Palette::smallSize, Palette::Weight::semibold));
    g.drawText ("COMPARE", getButtonBounds(), juce::Justification::centred);
}

// While unavailable no point is hit, so the overlay takes no clicks at all.
bool CompareOverlay::hitTest (int x, int y) { return isAvailable() && getButtonBounds().contains (x, y); }

void CompareOverlay::mouseUp (const juce::MouseEvent& e)
{
    // A press that was dragged does not toggle.
    if (getButtonBounds().contains (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown())
        toggleCompare();
}

} // namespace K390
