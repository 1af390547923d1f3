// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SL_ModalWindow.h"

#include "look/LibrarianLayout.h"
#include "lib/PictureScale.h"

namespace
{
// The off picture serves as both the normal and the mouse-over image and the on picture as the
// pressed image. The button's size comes from the on picture, and only x is shared: both buttons
// sit at chooserButtonX and differ only in y. Clicking toggles the button's state, and the button
// never takes keyboard focus.
void setUp (juce::ImageButton& b, const juce::Image& off, const juce::Image& on, int y)
{
    b.setImages (false, false, false, off, 1.0f, {}, off, 1.0f, {}, on, 1.0f, {});
    b.setClickingTogglesState (true);
    b.setWantsKeyboardFocus (false);
    b.setBounds (LibrarianLayout::chooserButtonX, y, on.getWidth(), on.getHeight());
}
} // namespace

// The chooser takes the background picture's size, so the two buttons are placed in that picture's
// pixel space.
SL_ModalWindow::SL_ModalWindow (const juce::Image& bg, const juce::Image& firstOff, const juce::Image& firstOn,
                                const juce::Image& secondOff, const juce::Image& secondOn)
    : background (bg)
{
    setUp (first, firstOff, firstOn, LibrarianLayout::chooserFirstButtonY);
    setUp (second, secondOff, secondOn, LibrarianLayout::chooserSecondButtonY);
    first.setName ("first");
    second.setName ("second");
    first.addListener (this);
    second.addListener (this);
    addAndMakeVisible (first);
    addAndMakeVisible (second);
    setSize (background.getWidth(), background.getHeight());
}

SL_ModalWindow::~SL_ModalWindow()
{
    first.removeListener (this);
    second.removeListener (this);
}

void SL_ModalWindow::paint (juce::Graphics& g) { K390::PictureScale::drawAt (g, background, 0, 0); }

// Any button other than first counts as the second. The result is stored before the modal state
// ends, so getResult holds it even when no DialogWindow contains the chooser and nothing is
// exited.
void SL_ModalWindow::buttonClicked (juce::Button* b)
{
    result = b == &first ? firstResult : secondResult;

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}
