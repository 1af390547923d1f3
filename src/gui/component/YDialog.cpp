// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YDialog.h"

#include "KeyboardFocus.h"
#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace
{
juce::Image resource (const char* data, int size) { return EmbeddedPictures::get (data, size); }

// All image buttons share one row at y 131 and a size of 70 × 30. OK is rightmost at 218, then
// Cancel at 150, then Rename at 80.
constexpr int buttonWidth = 70;
constexpr int buttonHeight = 30;
constexpr int buttonY = 131;
constexpr int okX = 218;
constexpr int cancelX = 150;
constexpr int renameX = 80;

void setButtonImages (juce::ImageButton& b, const juce::Image& off, const juce::Image& on)
{
    // The button is not resized to the image and keeps the image's proportions. The normal and
    // hover states show `off`, and only the pressed state shows `on`.
    b.setImages (false, false, true, off, 1.0f, {}, off, 1.0f, {}, on, 1.0f, {});
}
} // namespace

YDialog::YDialog (const juce::String& text, YDialogType t) : message (text), type (t)
{
    background = resource (ResLib::dialog_bkgd_jpg, ResLib::dialog_bkgd_jpgSize);
    questionIcon = resource (ResLib::dialog_icon_certain_png, ResLib::dialog_icon_certain_pngSize);
    errorIcon = resource (ResLib::dialog_icon_error_png, ResLib::dialog_icon_error_pngSize);
    // The dialog takes the background picture's size.
    setSize (background.getWidth(), background.getHeight());

    okButton.setName ("OK");
    cancelButton.setName ("Cancel");
    renameButton.setName ("Rename");
    setButtonImages (okButton, resource (ResLib::dialog_ok_off_png, ResLib::dialog_ok_off_pngSize),
                     resource (ResLib::dialog_ok_on_png, ResLib::dialog_ok_on_pngSize));
    setButtonImages (cancelButton, resource (ResLib::dialog_cancel_off_png, ResLib::dialog_cancel_off_pngSize),
                     resource (ResLib::dialog_cancel_on_png, ResLib::dialog_cancel_on_pngSize));
    setButtonImages (renameButton, resource (ResLib::dialog_renameoff_png, ResLib::dialog_renameoff_pngSize),
                     resource (ResLib::dialog_renameon_png, ResLib::dialog_renameon_pngSize));

    okButton.setBounds (okX, buttonY, buttonWidth, buttonHeight);
    cancelButton.setBounds (cancelX, buttonY, buttonWidth, buttonHeight);
    renameButton.setBounds (renameX, buttonY, buttonWidth, buttonHeight);

    // The results are OK 1, Cancel 0 and Rename 2; every button is set up, but only those its type
    // needs are added.
    okButton.onClick = [this] { finish (1); };
    cancelButton.onClick = [this] { finish (0); };
    renameButton.onClick = [this] { finish (2); };

    // The early return keeps the image buttons out. The text buttons refuse focus, so the focus
    // stays on the dialog and Return and Escape still reach keyPressed.
    if (type == YDialogSaveChanges)
    {
        // Cancel between the two answers that end the question, Save where OK stands.
        saveButton.setBounds (okX, buttonY + 3, buttonWidth, buttonHeight - 6);
        cancelTextButton.setBounds (cancelX, buttonY + 3, buttonWidth - 4, buttonHeight - 6);
        discardButton.setBounds (renameX - 6, buttonY + 3, buttonWidth + 2, buttonHeight - 6);
        saveButton.onClick = [this] { finish (1); };
        discardButton.onClick = [this] { finish (2); };
        cancelTextButton.onClick = [this] { finish (0); };

        for (auto* b : { &saveButton, &discardButton, &cancelTextButton })
        {
            b->setWantsKeyboardFocus (false);
            addAndMakeVisible (*b);
        }

        setWantsKeyboardFocus (true);
        return;
    }

    addAndMakeVisible (okButton);

    if (type == YDialogDoneShowFolder)
    {
        showFolderButton.setBounds (renameX + 10, buttonY + 3, 2 * buttonWidth - 6, buttonHeight - 6);
        showFolderButton.onClick = [this] { finish (2); };
        showFolderButton.setWantsKeyboardFocus (false);
        addAndMakeVisible (showFolderButton);
    }

    // Only the question types add Cancel; Info and Error show OK alone.
    if (type == YDialogQuestion || type == YDialogQuestionRename)
        addAndMakeVisible (cancelButton);

    if (type == YDialogQuestionRename)
        addAndMakeVisible (renameButton);

    setWantsKeyboardFocus (true);
}

bool YDialog::keyPressed (const juce::KeyPress& key)
{
    // Return answers 1 for every type, which is Save for a save-changes question.
    if (key == juce::KeyPress::returnKey)
    {
        finish (1);
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        // Escape answers 0 where a Cancel exists and 1 for Info, Error and DoneShowFolder, which
        // have no cancelling answer.
        finish (type == YDialogQuestion || type == YDialogQuestionRename || type == YDialogSaveChanges ? 0 : 1);
        return true;
    }

    return false;
}

void YDialog::finish (int newResult)
{
    // The result is stored before the modal state ends, so runMessageBox can read it after the
    // loop. Without an enclosing DialogWindow, only the stored result changes.
    result = newResult;

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void YDialog::paint (juce::Graphics& g)
{
    K390::PictureScale::drawAt (g, background, 0, 0);

    // The message starts lower when an icon is drawn: at 46 px for questions, 48 for errors and 36
    // otherwise.
    int textY = 36;

    if (type == YDialogQuestion || type == YDialogQuestionRename || type == YDialogSaveChanges)
    {
        K390::PictureScale::drawAt (g, questionIcon, 45, 40);
        textY = 46;
    }
    else if (type == YDialogError)
    {
        // The error icon is scaled into a 27 × 27 square, whatever its picture's size.
        K390::PictureScale::draw (g, errorIcon, 45, 40, 27, 27, 0, 0, errorIcon.getWidth(), errorIcon.getHeight());
        textY = 48;
    }

    juce::AttributedString text;
    text.append (message, juce::Font (14.0f), juce::Colour (255, 155, 0));
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    // The message wraps at 191 px and is drawn from x 75 in a box 74 px tall.
    layout.createLayout (text, 191.0f);
    layout.draw (g, juce::Rectangle<float> (75.0f, (float) textY, 191.0f, 74.0f));
}

//==============================================================================
YDialogWindow::YDialogWindow (const juce::String& title, bool escapeCloses)
    : juce::DialogWindow (title, juce::Colours::black, escapeCloses, false)
{
    setAlwaysOnTop (true);
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    addToDesktop(); // with this class's style flags
}

int YDialogWindow::getDesktopWindowStyleFlags() const
{
    // The task-bar flag is cleared from the base style, so the dialog gets no task-bar entry.
    return juce::DialogWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void YDialogWindow::closeButtonPressed()
{
    // The close button always answers 0.
    setVisible (false);
    exitModalState (0);
}

//==============================================================================
namespace
{
// The window is shown, blocks in its modal loop, then is hidden and taken off the desktop. Its
// non-owned content is detached before the window is destroyed, and the focus goes back to the
// main window.
int runWindow (YDialogWindow& window)
{
    window.setVisible (true);
    const int result = window.runModalLoop();
    window.setVisible (false);
    window.removeFromDesktop();
    window.clearContentComponent();
    K390::giveFocusBackToMainWindow();
    return result;
}
} // namespace

int YShowModalDialog (const juce::String& title, juce::Component* content, bool closeButton, juce::Component* below)
{
    YDialogWindow window (title, closeButton);

    // Without a close button, the title bar also loses its other buttons.
    if (! closeButton)
        window.setTitleBarButtonsRequired (0, false);

    // The window is sized to fit the content.
    window.setContentNonOwned (content, true);
    K390::centreOnMainWindow (window);

    if (below != nullptr && below->isOnDesktop())
    {
        constexpr int gap = 8;
        const auto anchor = below->getScreenBounds();
        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchor);
        // With no display found, the area is the anchor grown by the window's height plus the gap,
        // so either placement fits.
        const auto area = screen != nullptr ? screen->userArea : anchor.expanded (window.getHeight() + gap);
        // The dialog is centred horizontally on the anchor, 8 px below it. Example: anchor bottom
        // 700, window height 200 and area bottom 800 give 908 > 800, so it moves to anchor top −
        // 208. It is then kept inside the area.
        auto bounds = window.getBounds().withCentre (anchor.getCentre()).withY (anchor.getBottom() + gap);

        if (bounds.getBottom() > area.getBottom())
            bounds.setY (anchor.getY() - gap - bounds.getHeight());

        window.setBounds (bounds.constrainedWithin (area));
    }

    return runWindow (window);
}

int YShowModalDialogAt (juce::Component* content, int x, int y)
{
    YDialogWindow window ({}, true);
    window.setContentNonOwned (content, true);
    window.setTopLeftPosition (x, y);
    return runWindow (window);
}

void YRunPlainDialog (const juce::String& title, juce::Component& content, juce::Component* parent)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colours::black;
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    // The framework creates the window and this unique_ptr owns it; it is destroyed on return,
    // while the content is not.
    const std::unique_ptr<juce::DialogWindow> dialog (options.create());
    dialog->runModalLoop();
    dialog->setVisible (false);
    K390::giveFocusBackToMainWindow();
}

int runMessageBox (const juce::String& message, YDialogType type)
{
    YDialog dialog (message, type);
    // Escape does not close this window, and its title bar is hidden, so only the dialog's buttons
    // and keys end it.
    YDialogWindow window ("Qel Tools", false);
    window.setTitleBarHeight (0);
    window.setTitleBarButtonsRequired (0, false);
    window.setContentNonOwned (&dialog, true);
    K390::centreOnMainWindow (window);
    K390::focusWhenShown (dialog);
    K390::forwardKeysWhileUnfocused (window, dialog);
    runWindow (window);
    // The dialog's own result is returned, not the window's modal result; it stays 0 if no button
    // or key set it.
    return dialog.getResult();
}
