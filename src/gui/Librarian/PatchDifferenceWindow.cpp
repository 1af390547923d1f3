// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PatchDifferenceWindow.h"

#include "look/Palette.h"

namespace K390
{
namespace
{
// paint and resized both inset by this margin, so the heading and the list line up.
constexpr int margin = 16;
// This holds the 24-px title line and, below it, the line that counts the differences.
constexpr int headingHeight = 44;
constexpr int rowHeight = 20;
constexpr int buttonHeight = 28;
// Each row's effect and control columns have fixed widths; the two values share what is left.
constexpr int effectWidth = 130;
constexpr int controlWidth = 110;

// This is the arrow between the two sides, built from UTF-8 bytes so that it does not depend on
// the source file's encoding.
const juce::String arrow = juce::String::fromUTF8 ("\xe2\x86\x92");
} // namespace

PatchDifferenceWindow::PatchDifferenceWindow (const juce::String& nameA, const juce::String& nameB,
                                              std::vector<PatchCompare::NamedDifference> d)
    : differences (std::move (d))
{
    setName ("PatchDifferences");
    heading = nameA + "  " + arrow + "  " + nameB;

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, Palette::well);
    list.setColour (juce::ListBox::outlineColourId, Palette::panelBorder);
    list.setOutlineThickness (1);
    list.setWantsKeyboardFocus (false);
    addChildComponent (list);
    // With no differences the list stays hidden, and paint shows the sentence about equal values
    // in its place.
    list.setVisible (! differences.empty());

    closeButton.setButtonText ("Close");
    closeButton.setWantsKeyboardFocus (false);
    // The button closes the dialog with result 0 only when the window sits inside a DialogWindow;
    // otherwise it does nothing.
    closeButton.onClick = [this]
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    };
    addAndMakeVisible (closeButton);
    setSize (width, height);
}

// Detaching the model stops the list from calling back into this window while it is being
// destroyed.
PatchDifferenceWindow::~PatchDifferenceWindow() { list.setModel (nullptr); }

juce::String PatchDifferenceWindow::getLineText (int row) const
{
    // A row out of range gives an empty string.
    if (! juce::isPositiveAndBelow (row, (int) differences.size()))
        return {};

    const auto& d = differences[(size_t) row];
    // The fields are separated by two spaces, and the arrow by single spaces.
    return d.effect + "  " + d.control + "  " + d.valueA + " " + arrow + " " + d.valueB;
}

int PatchDifferenceWindow::getNumRows() { return (int) differences.size(); }

void PatchDifferenceWindow::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // Odd rows are shaded to make the rows easier to tell apart.
    if (row % 2 == 1)
        g.fillAll (Palette::panelBackground.withAlpha (0.5f));

    const auto& d = differences[(size_t) row];
    // The effect name is printed only on the first row of a run of rows with the same effect. If
    // rows of one effect are not next to each other, the name appears again.
    const bool sameEffectAsAbove = row > 0 && differences[(size_t) row - 1].effect == d.effect;

    // The effect once for its group of lines, the control, then the two values.
    g.setFont (Palette::font (Palette::smallSize, Palette::Weight::semibold));
    g.setColour (Palette::textSecondary);

    if (! sameEffectAsAbove)
        g.drawText (d.effect.toUpperCase(), 8, 0, effectWidth - 12, h, juce::Justification::centredLeft, true);

    g.setFont (Palette::font (Palette::labelSize));
    g.setColour (Palette::textPrimary);
    g.drawText (d.control, effectWidth, 0, controlWidth - 8, h, juce::Justification::centredLeft, true);

    const int valuesX = effectWidth + controlWidth;
    // For example, with w = 400: valuesX = 240 and valueWidth = (400 - 240 - 24) / 2 = 68. valueA
    // is right-aligned in 240..308, the arrow takes 308..332, and valueB starts at 332.
    const int valueWidth = (w - valuesX - 24) / 2;
    g.setColour (Palette::textSecondary);
    g.drawText (d.valueA, valuesX, 0, valueWidth, h, juce::Justification::centredRight, true);
    g.setColour (Palette::accent);
    g.drawText (arrow, valuesX + valueWidth, 0, 24, h, juce::Justification::centred);
    g.setColour (Palette::textPrimary);
    g.drawText (d.valueB, valuesX + valueWidth + 24, 0, valueWidth, h, juce::Justification::centredLeft, true);
}

void PatchDifferenceWindow::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);

    auto area = getLocalBounds().reduced (margin);
    auto top = area.removeFromTop (headingHeight);
    g.setColour (Palette::textPrimary);
    g.setFont (Palette::font (Palette::titleSize, Palette::Weight::semibold));
    g.drawText (heading, top.removeFromTop (24), juce::Justification::centredLeft, true);

    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    // The wording picks the singular for exactly one difference.
    g.drawText (differences.empty() ? juce::String ("The two patches hold the same values.")
                                    : juce::String ((int) differences.size())
                                          + (differences.size() == 1 ? " parameter differs." : " parameters differ."),
                top, juce::Justification::centredLeft, true);
}

void PatchDifferenceWindow::resized()
{
    auto area = getLocalBounds().reduced (margin);
    area.removeFromTop (headingHeight);
    // The close button is 100 px wide at the bottom right. The list fills the space between the
    // heading and the button, less a half-margin gap.
    closeButton.setBounds (area.removeFromBottom (buttonHeight).removeFromRight (100));
    area.removeFromBottom (margin / 2);
    list.setBounds (area);
}

} // namespace K390
