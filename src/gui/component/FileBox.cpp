// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FileBox.h"

#include "KeyboardFocus.h"

namespace
{
juce::String withoutDot (const juce::String& extension) { return extension.trimCharactersAtStart ("."); }

/** "*.wav" for "wav"; "*.wav;*.flac" for a list "wav;flac" (an open box shows any of them). */
juce::String patternsFor (const juce::String& extensions)
{
    auto list = juce::StringArray::fromTokens (extensions, ";", "");
    list.trim();
    list.removeEmptyStrings();

    for (auto& e : list)
        e = "*." + withoutDot (e);

    return list.joinIntoString (";");
}
} // namespace

FileBox::FileBox (Mode modeToUse, const juce::String& title, const juce::File& proposed,
                  const juce::String& extensionToUse)
    : mode (modeToUse),
      extension (withoutDot (extensionToUse)),
      filter (patternsFor (extension), "*", extension)
{
    // A proposal without a name (a folder) leaves the field empty; a name is proposed with the
    // extension, which stays when only the selected name is typed over.
    auto start = proposed;

    if (mode == Mode::save && ! proposed.isDirectory() && proposed.getFileName().isNotEmpty()
        && ! proposed.hasFileExtension (extension))
        start = proposed.withFileExtension (extension);

    // Opening proposes no file: the dialog starts in its folder.
    if (mode == Mode::open && ! proposed.isDirectory())
        start = proposed.getParentDirectory();

    const int flags = mode == Mode::save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                               | juce::FileBrowserComponent::warnAboutOverwriting
                                         : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    browser = std::make_unique<juce::FileBrowserComponent> (flags, start, &filter, nullptr);
    dialog =
        std::make_unique<juce::FileChooserDialogBox> (title, juce::String(), *browser, mode == Mode::save, juce::Colours::darkgrey);
}

FileBox::~FileBox()
{
    dialog.reset();
    browser.reset();
}

juce::TextEditor* FileBox::getNameField() const
{
    // The browser's only text editor of its own is its file name field (the folder box is a
    // combo box).
    for (auto* child : browser->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;

    return nullptr;
}

void FileBox::selectName()
{
    auto* field = getNameField();

    if (field == nullptr)
        return;

    // Selecting all on focus would take the extension too.
    field->setSelectAllWhenFocused (false);
    const auto text = field->getText();
    const int dot = text.lastIndexOfChar ('.');
    field->setHighlightedRegion ({ 0, dot > 0 ? dot : text.length() });
}

void FileBox::focusName()
{
    if (auto* field = getNameField())
    {
        selectName();
        field->grabKeyboardFocus();
    }
}

juce::File FileBox::getChosenFile() const
{
    auto chosen = browser->getSelectedFile (0);

    if (mode == Mode::save && chosen != juce::File() && ! chosen.hasFileExtension (extension))
        chosen = chosen.withFileExtension (extension);

    return chosen;
}

bool FileBox::run (juce::File& chosen)
{
    // Once the dialog is up and active, inside its modal loop: the focus, then the selection.
    // The proposed name is selected before the field has the focus, once: selected again later,
    // what the user typed by then would be selected and typed over.
    if (auto* field = getNameField())
    {
        selectName();
        K390::forwardKeysWhileUnfocused (*dialog, *field);
        K390::focusWhenShown (*field);
    }

    // The framework's size for the box, centred on the main window rather than on the screen.
    dialog->setSize (600, 500);
    K390::centreOnMainWindow (*dialog);

    const bool chose = dialog->showAt (dialog->getX(), dialog->getY(), dialog->getWidth(), dialog->getHeight());
    K390::giveFocusBackToMainWindow();

    if (! chose)
        return false;

    chosen = getChosenFile();
    return chosen != juce::File();
}
