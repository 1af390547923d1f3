#include "SaveFileBox.h"

namespace
{
juce::String withoutDot (const juce::String& extension) { return extension.trimCharactersAtStart ("."); }
} // namespace

SaveFileBox::SaveFileBox (const juce::String& title, const juce::File& proposed, const juce::String& extensionToUse)
    : extension (withoutDot (extensionToUse)),
      filter ("*." + extension, "*", extension)
{
    // A proposal without a name (a folder) leaves the field empty; a name is proposed with the
    // extension, which stays when only the selected name is typed over.
    auto start = proposed;

    if (! proposed.isDirectory() && proposed.getFileName().isNotEmpty() && ! proposed.hasFileExtension (extension))
        start = proposed.withFileExtension (extension);

    browser = std::make_unique<juce::FileBrowserComponent> (juce::FileBrowserComponent::saveMode
                                                                | juce::FileBrowserComponent::canSelectFiles
                                                                | juce::FileBrowserComponent::warnAboutOverwriting,
                                                            start, &filter, nullptr);
    dialog =
        std::make_unique<juce::FileChooserDialogBox> (title, juce::String(), *browser, true, juce::Colours::darkgrey);
}

SaveFileBox::~SaveFileBox()
{
    dialog.reset();
    browser.reset();
}

juce::TextEditor* SaveFileBox::getNameField() const
{
    // The browser's only text editor of its own is its file name field (the folder box is a
    // combo box).
    for (auto* child : browser->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;

    return nullptr;
}

void SaveFileBox::focusName()
{
    auto* field = getNameField();

    if (field == nullptr)
        return;

    // Selecting all on focus would take the extension too.
    field->setSelectAllWhenFocused (false);
    field->grabKeyboardFocus();

    const auto text = field->getText();
    const int dot = text.lastIndexOfChar ('.');
    field->setHighlightedRegion ({ 0, dot > 0 ? dot : text.length() });
}

juce::File SaveFileBox::getChosenFile() const
{
    auto chosen = browser->getSelectedFile (0);

    if (chosen != juce::File() && ! chosen.hasFileExtension (extension))
        chosen = chosen.withFileExtension (extension);

    return chosen;
}

bool SaveFileBox::run (juce::File& chosen)
{
    // Runs once the dialog is up, inside its modal loop.
    juce::Component::SafePointer<juce::FileChooserDialogBox> shown (dialog.get());
    juce::MessageManager::callAsync (
        [this, shown]
        {
            if (shown != nullptr)
                focusName();
        });

    if (! dialog->show())
        return false;

    chosen = getChosenFile();
    return chosen != juce::File();
}
