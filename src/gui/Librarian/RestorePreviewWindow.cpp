// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RestorePreviewWindow.h"

#include "look/Palette.h"
#include "audio/BackupProgress.h"

namespace K390
{
namespace
{
constexpr int margin = 16;
constexpr int headingHeight = 24;
constexpr int summaryHeight = 36;
constexpr int columnsHeight = 20;
constexpr int rowHeight = 20;
constexpr int buttonHeight = 28;
// paintListBoxItem and the column heads in paint both use this width, so the heads sit over their
// columns.
constexpr int placeColumnWidth = 56;

/** A side of a row: the name, or "(empty)" for the default patch. */
juce::String side (const juce::String& name, bool empty) { return empty ? juce::String ("(empty)") : name; }

// Only the primary button gets the accent colour. Here that is the restore-changed button.
void styleButton (juce::TextButton& b, bool primary)
{
    b.setColour (juce::TextButton::buttonColourId, primary ? Palette::accent : Palette::panelRaised);
    b.setColour (juce::TextButton::textColourOffId, primary ? Palette::edge : Palette::textPrimary);
    b.setWantsKeyboardFocus (false);
}
} // namespace

RestorePreviewWindow::RestorePreviewWindow (RestorePreview p, const juce::String& groupName, bool fromRecent)
    : preview (std::move (p))
{
    setName ("RestorePreview");
    heading = "Restore \"" + groupName + "\" into the pedal";

    // Each row of the preview counts as one changed place. The same count is used in the summary
    // and in the changed button's label.
    const int changed = (int) preview.rows.size();

    // An identical preview also hides the list, disables the changed button and makes paint show
    // "Nothing differs.".
    if (preview.isIdentical())
        summary = "The pedal already holds all " + juce::String (preview.placesToWrite)
                  + " patches of this group: a restore changes nothing.";
    else
        summary = juce::String (changed) + " of the " + juce::String (preview.placesToWrite) + " patches it writes "
                  + (changed == 1 ? "changes" : "change")
                  + ". Your pedal's memory is backed up first, as a group named \"Before restore\" and the time.";

    // The note is appended to whichever sentence was chosen.
    if (fromRecent)
        summary << " (The pedal's side is as it was read a few minutes ago.)";

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, Palette::well);
    list.setColour (juce::ListBox::outlineColourId, Palette::panelBorder);
    list.setOutlineThickness (1);
    list.setWantsKeyboardFocus (false);
    addChildComponent (list);
    list.setVisible (! preview.isIdentical());

    allButton.setButtonText ("Restore All " + juce::String (preview.placesToWrite));
    changedButton.setButtonText ("Only the Changed " + juce::String (changed));
    cancelButton.setButtonText ("Cancel");
    styleButton (allButton, false);
    styleButton (changedButton, true);
    styleButton (cancelButton, false);
    changedButton.setEnabled (! preview.isIdentical());
    // Each button stores its result and closes the dialog with it, through finish.
    allButton.onClick = [this] { finish (restoreAll); };
    changedButton.onClick = [this] { finish (restoreChanged); };
    cancelButton.onClick = [this] { finish (cancel); };

    for (auto* b : { &allButton, &changedButton, &cancelButton })
        addAndMakeVisible (b);

    setSize (width, height);
}

RestorePreviewWindow::~RestorePreviewWindow() { list.setModel (nullptr); }

juce::String RestorePreviewWindow::getCellText (int row, int column) const
{
    if (! juce::isPositiveAndBelow (row, (int) preview.rows.size()))
        return {};

    const auto& r = preview.rows[(size_t) row];

    switch (column)
    {
        case 0:
            // Column 0 shows the place name, column 1 the pedal's side and column 2 the group's.
            // Any other column gives an empty string.
            return BackupProgress::placeName (r.place);
        case 1:
            return side (r.pedalName, r.pedalEmpty);
        case 2:
            return side (r.groupName, r.groupEmpty);
        default:
            return {};
    }
}

void RestorePreviewWindow::finish (int result)
{
    // The choice is stored even when there is no DialogWindow parent to close.
    choice = result;

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

int RestorePreviewWindow::getNumRows() { return (int) preview.rows.size(); }

void RestorePreviewWindow::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    if (row % 2 == 1)
        g.fillAll (Palette::panelBackground.withAlpha (0.5f));

    const auto& r = preview.rows[(size_t) row];
    // Two equal name columns share the width after the place column. For w = 400, nameWidth is
    // 172: the pedal name takes 56..204, the arrow 204..224, and the group name starts at 228 and
    // is 164 px wide.
    const int nameWidth = (w - placeColumnWidth) / 2;

    g.setFont (Palette::font (Palette::labelSize, Palette::Weight::semibold));
    g.setColour (Palette::textSecondary);
    g.drawText (getCellText (row, 0), 8, 0, placeColumnWidth - 8, h, juce::Justification::centredLeft);

    g.setFont (Palette::font (Palette::labelSize));
    // An empty side is drawn dimmed, on either side.
    g.setColour (r.pedalEmpty ? Palette::textSecondary : Palette::textPrimary);
    g.drawText (getCellText (row, 1), placeColumnWidth, 0, nameWidth - 24, h, juce::Justification::centredLeft, true);

    // The arrow: what is there now becomes what the group holds.
    g.setColour (Palette::accent);
    g.drawText (juce::String::fromUTF8 ("\xe2\x86\x92"), placeColumnWidth + nameWidth - 24, 0, 20, h,
                juce::Justification::centred);

    g.setColour (r.groupEmpty ? Palette::textSecondary : Palette::textPrimary);
    g.drawText (getCellText (row, 2), placeColumnWidth + nameWidth, 0, nameWidth - 8, h,
                juce::Justification::centredLeft, true);
}

void RestorePreviewWindow::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);

    auto area = getLocalBounds().reduced (margin);
    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (Palette::titleSize, Palette::Weight::semibold));
    g.drawText (heading, area.removeFromTop (headingHeight), juce::Justification::centredLeft, true);

    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    // The summary may wrap to at most three lines within its 36 px.
    g.drawFittedText (summary, area.removeFromTop (summaryHeight), juce::Justification::topLeft, 3, 1.0f);

    // Column heads over the list.
    auto heads = area.removeFromTop (columnsHeight);
    // This is the same split as in paintListBoxItem. The heads span the list's width, so they line
    // up with the rows.
    const int nameWidth = (heads.getWidth() - placeColumnWidth) / 2;
    g.setFont (Palette::font (Palette::smallSize, Palette::Weight::semibold));
    g.drawText ("Patch", heads.removeFromLeft (placeColumnWidth).withTrimmedLeft (8), juce::Justification::centredLeft);
    g.drawText ("On the pedal now", heads.removeFromLeft (nameWidth), juce::Justification::centredLeft);
    g.drawText ("From the group", heads, juce::Justification::centredLeft);

    if (preview.isIdentical())
    {
        g.setColour (Palette::textSecondary);
        g.setFont (Palette::font (Palette::labelSize));
        // The message is drawn where the hidden list would be.
        g.drawText ("Nothing differs.", list.getBounds(), juce::Justification::centred);
    }
}

void RestorePreviewWindow::resized()
{
    auto area = getLocalBounds().reduced (margin);
    // This must remove the same three heights that paint does, or the list will not sit under the
    // column heads.
    area.removeFromTop (headingHeight + summaryHeight + columnsHeight);

    auto buttons = area.removeFromBottom (buttonHeight);
    area.removeFromBottom (margin / 2);
    list.setBounds (area);

    const int gap = 8;
    // The three buttons share the width with two 8-px gaps; the changed button takes whatever is
    // left. For a width of 401, w = 128, so cancel and all get 128 px each and changed gets 129.
    const int w = (buttons.getWidth() - 2 * gap) / 3;
    cancelButton.setBounds (buttons.removeFromLeft (w));
    buttons.removeFromLeft (gap);
    allButton.setBounds (buttons.removeFromLeft (w));
    buttons.removeFromLeft (gap);
    changedButton.setBounds (buttons);
}

} // namespace K390
