// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SS_EditerFreeword.h"

#include "gui/Librarian/ModalEditLabel.h"
#include "look/Palette.h"
#include "look/SearchLayout.h"

namespace K390
{

// Built on each call from the name set, so a change to ModalEditLabel::nameCharacters also changes
// what the search field takes.
juce::String SS_EditerFreeword::allowedCharacters() { return juce::String (ModalEditLabel::nameCharacters) + ":?/|"; }

SS_EditerFreeword::SS_EditerFreeword() : juce::TextEditor ("SEARCH_FREEWORD")
{
    setOpaque (false);
    setBorder ({ 0, 0, 0, 0 });
    setIndents (2, 1);
    setFont (Palette::font (12.0f));
    // Both limits apply to typed and pasted text alike: characters outside the set are dropped,
    // and input past freeWordLength is refused.
    setInputRestrictions (SearchLayout::freeWordLength, allowedCharacters());
    setColour (backgroundColourId, juce::Colours::white);
    setColour (outlineColourId, juce::Colours::white);
    // With a transparent focus outline, focusing draws no frame on the borderless white field.
    setColour (focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (shadowColourId, juce::Colours::white);
    setColour (textColourId, juce::Colours::black);
    setColour (highlightedTextColourId, juce::Colours::black);
    setColour (highlightColourId, Palette::accent.withAlpha (0.5f));
    setColour (juce::CaretComponent::caretColourId, juce::Colours::black);
    // A click places the caret instead of selecting the whole word, and a right-click opens no
    // menu.
    setSelectAllWhenFocused (false);
    setPopupMenuEnabled (false);
}

} // namespace K390
