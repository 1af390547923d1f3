// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ModalEditLabel;

/** Hears the end of an edit of a ModalEditLabel. Message thread. */
class ModalEditLabelListener
{
public:
    virtual ~ModalEditLabelListener() = default;

    /** The edited text differs from the text before editing: may it become `text`? The listener
        may change `text`; false keeps the old text. */
    virtual bool modalLabelTextWillChange (ModalEditLabel* label, juce::String& text) = 0;

    /** The editor has closed (Return, Escape or loss of focus), after the text was settled. */
    virtual void modalLabelEndEditing (ModalEditLabel* label) = 0;

    /** The edit ended with Return (after modalLabelEndEditing). */
    virtual void modalLabelEnterPressed (ModalEditLabel*) {}
};

/** One cell of an EditableTable: a text with a prefix, drawn in the cell's colours, whose text can
    be edited in place.

    The table paints the label itself and makes it a child only while its editor is open. The
    editor takes at most the maximum length and only the allowed characters; a change the
    listener refuses restores the old text. Message thread.
*/
class ModalEditLabel : public juce::Label
{
public:
    /** The characters a patch or group name may hold. */
    static constexpr const char* nameCharacters =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ !#$%&'()+,-.;=[]^_{}~@`";
    static constexpr int defaultMaximumLength = 24;

    /** The cell colours: background, text, and both when the cell is selected. */
    struct Colours
    {
        juce::Colour background{ 0xff000000 }, text{ 0xffff9b00 }, selectedBackground{ 0xffff9b00 },
            selectedText{ 0xff000000 };

        /** The colours of one of the look's lists. */
        static Colours of (const Palette::ListColours& c) { return { c.background, c.text, c.selectedBackground, c.selectedText }; }
    };

    ModalEditLabel (const juce::String& name, int column, int row);

    int getColumn() const noexcept { return column; }
    int getRow() const noexcept { return row; }

    void setSelected (bool s) noexcept { selected = s; }
    bool isSelected() const noexcept { return selected; }

    /** Whether the editor is open. */
    bool isEditing() const noexcept { return editing; }

    void setPrefix (const juce::String& p) { prefix = p; }
    const juce::String& getPrefix() const noexcept { return prefix; }

    void setCellColours (const Colours& c) noexcept { colours = c; }
    const Colours& getCellColours() const noexcept { return colours; }

    void setMaximumLength (int n) noexcept { maximumLength = n; }
    int getMaximumLength() const noexcept { return maximumLength; }

    void setAllowedCharacters (const juce::String& s) { allowedCharacters = s; }
    const juce::String& getAllowedCharacters() const noexcept { return allowedCharacters; }

    /** Not owned; null for none. */
    void setModalListener (ModalEditLabelListener* l) noexcept { listener = l; }

    /** Opens the editor on the label's current text. The label must be showing in a parent. */
    void openEditor();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor* editor) override;
    void textWasEdited() override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

    /** The colours in use for the label's state. */
    juce::Colour backgroundColour() const noexcept
    {
        return selected ? colours.selectedBackground : colours.background;
    }
    juce::Colour textColour() const noexcept { return selected ? colours.selectedText : colours.text; }

private:
    void endEditing (bool enter);

    int column, row;
    bool selected = false, editing = false, focusLost = false;
    juce::String textBeforeEditing, prefix;
    Colours colours;
    int maximumLength = defaultMaximumLength;
    juce::String allowedCharacters = nameCharacters;
    ModalEditLabelListener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalEditLabel)
};
