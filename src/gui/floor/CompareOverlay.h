// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"
#include "lib/PatchCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class SectionEditor;

namespace K390
{

/** Laid over the effects editor: while the patch being edited differs from the patch stored in
    the chosen place, a small amber dot by each control (and effect name) whose value differs,
    and the "Compare" button, which toggles the pedal between the stored patch and the edit so
    that the user hears the difference. Comparing sends the stored patch to the pedal as its edit
    buffer; leaving it sends the edit back, so the pedal holds the edit exactly as before. The
    Tool Set's edit buffer is never changed.

    What differs is worked out (PatchCompare) whenever the editor paints, which it does whole on
    every change of the floor: the overlay keeps no timer. It takes no mouse clicks but on its
    button. A compare that no longer applies (another patch chosen, the edit stored) ends by
    itself, sending the edit.

    Message thread only.
*/
class CompareOverlay : public juce::Component
{
public:
    /** The stored patch the edit is compared with (none: nothing is compared). */
    using StoredPatch = std::function<std::optional<EditBuf>()>;
    /** Sends a patch to the pedal as its edit buffer. */
    using SendPatch = std::function<void (const EditBuf&)>;

    /** Lies over `editor` (not owned; the overlay must go first), which it adds itself to. */
    CompareOverlay (SectionEditor& editor, StoredPatch stored, SendPatch send);
    ~CompareOverlay() override;

    /** Works out what differs now (paint() does this too). */
    void refresh();

    /** Whether the edit sounds different from the stored patch (the button is offered). */
    bool isAvailable() const noexcept { return available || comparing; }

    /** Whether the pedal holds the stored patch now. */
    bool isComparing() const noexcept { return comparing; }

    /** The button: the stored patch to the pedal, or the edit back. Nothing when unavailable. */
    void toggleCompare();

    /** The marks of the last refresh. */
    const PatchCompare::FloorMarks& getMarks() const noexcept { return marks; }

    /** Where the dots of the last paint stood, in the overlay's coordinates. */
    const juce::Array<juce::Point<int>>& getDots() const noexcept { return dots; }

    juce::Rectangle<int> getButtonBounds() const;

    /** The dot's diameter and the button's size. */
    static constexpr int dotSize = 7;
    static constexpr int buttonWidth = 84, buttonHeight = 17;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint (getButtonBounds()); }
    void mouseExit (const juce::MouseEvent&) override { repaint (getButtonBounds()); }

private:
    void placeDots();
    void endCompare();

    SectionEditor& editor;
    StoredPatch stored;
    SendPatch send;

    PatchCompare::FloorMarks marks;
    juce::Array<juce::Point<int>> dots;
    bool available = false;
    bool comparing = false;
    /** The stored patch the pedal was given by the compare. */
    EditBuf compared;
    bool endPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CompareOverlay)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompareOverlay)
};

} // namespace K390
