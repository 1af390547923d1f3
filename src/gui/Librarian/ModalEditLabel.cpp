// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ModalEditLabel.h"

ModalEditLabel::ModalEditLabel (const juce::String& name, int c, int r) : juce::Label (name, {}), column (c), row (r)
{
    // The editor opens only when the table asks for it (a double-click on the current cell).
    setEditable (false, false, false);
}

// A second call while the editor is already open returns at once, so textBeforeEditing keeps the
// text from the first opening.
void ModalEditLabel::openEditor()
{
    if (editing)
        return;

    // textWasEdited compares the edited text with this saved copy, and restores it when the
    // listener refuses the change.
    textBeforeEditing = getText();
    focusLost = false;
    showEditor();
}

juce::TextEditor* ModalEditLabel::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    const juce::Colour orange (0xffff9b00);

    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor->setColour (juce::TextEditor::textColourId, orange);
    editor->setColour (juce::TextEditor::highlightColourId, orange.withAlpha (0.45f));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::CaretComponent::caretColourId, orange);
    editor->setPopupMenuEnabled (false);
    // jmax turns a negative maximum length into 0, which the JUCE TextEditor treats as no length
    // limit at all.
    editor->setInputRestrictions (juce::jmax (0, maximumLength), allowedCharacters);
    return editor;
}

void ModalEditLabel::editorShown (juce::TextEditor* editor)
{
    // The flag is set here rather than in openEditor, so it turns true only once an editor really
    // exists. paint draws nothing while it is set.
    editing = true;
    juce::Label::editorShown (editor);
}

void ModalEditLabel::textWasEdited()
{
    // Text left unchanged never reaches the listener, so closing the editor on the same name asks
    // nothing.
    if (getText() == textBeforeEditing)
        return;

    auto text = getText();
    // With no listener, every change is accepted. If the listener rewrites `text`, the rewritten
    // value is what the label keeps.
    const bool allowed = listener == nullptr || listener->modalLabelTextWillChange (this, text);

    if (! allowed)
        setText (textBeforeEditing, juce::dontSendNotification);
    else if (text != getText())
        setText (text, juce::dontSendNotification);
}

void ModalEditLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // A focus loss also reaches this handler through the base class's focus-lost handling. The
    // flag set around that call keeps such a close from counting as Return.
    const bool enter = ! focusLost;
    juce::Label::textEditorReturnKeyPressed (editor);
    // This runs after the base call so that the editor is already hidden and the text settled
    // before the listener hears of it.
    endEditing (enter);
}

void ModalEditLabel::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    juce::Label::textEditorEscapeKeyPressed (editor);
    endEditing (false);
}

void ModalEditLabel::textEditorFocusLost (juce::TextEditor& editor)
{
    // The flag is true only for the length of the base call below.
    focusLost = true;
    juce::Label::textEditorFocusLost (editor);
    focusLost = false;
}

void ModalEditLabel::endEditing (bool enter)
{
    // The guard reports each edit once: a repeated call finds editing cleared, and nothing is
    // reported while the editor is still open.
    if (! editing || isBeingEdited())
        return;

    // The flag is cleared before the listener runs, so a listener may call openEditor again.
    editing = false;

    if (listener != nullptr)
    {
        listener->modalLabelEndEditing (this);

        if (enter)
            listener->modalLabelEnterPressed (this);
    }
}

void ModalEditLabel::paint (juce::Graphics& g)
{
    if (editing)
        return;

    g.fillAll (backgroundColour());
    g.setColour (textColour());
    g.setFont (getFont());
    // The text is inset by 2 px on each side, with the prefix drawn straight before it: prefix
    // "1:" and text "Lead" read "1:Lead".
    g.drawText (prefix + getText(), 2, 0, getWidth() - 4, getHeight(), juce::Justification::centredLeft, true);
}

// The table decides what a press on a cell means.
void ModalEditLabel::mouseDown (const juce::MouseEvent& e)
{
    // The event is converted to the parent's coordinates, so the table sees the position within
    // itself. A label with no parent ignores the press.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

void ModalEditLabel::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e.getEventRelativeTo (parent));
}
