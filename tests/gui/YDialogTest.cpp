// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/YDialog.h"

#include <gtest/gtest.h>

namespace
{
/** Runs a message box of `type` and clicks the button named `button` once it is on screen. */
int clickThrough (YDialogType type, const juce::String& button)
{
    // Scheduled before runMessageBox blocks in its modal loop, so the callback runs on the message
    // thread while the dialog's window is the currently modal component. Only the button whose
    // name equals `button` is clicked. If no name matches, nothing is clicked and the box stays
    // open.
    juce::Timer::callAfterDelay (150, [button]
    {
        auto* window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        auto* dialog = dynamic_cast<YDialog*> (window->getContentComponent());
        ASSERT_NE (dialog, nullptr);

        for (auto* b : { &dialog->okButton, &dialog->cancelButton, &dialog->renameButton })
            if (b->getName() == button)
                b->triggerClick();
    });

    // The value runMessageBox returns is the dialog's result for the clicked button, which the
    // tests compare with 1, 0 or 2.
    return runMessageBox ("Overwrite?\n\"Jam\"", type);
}

juce::StringArray visibleButtons (const YDialog& d)
{
    juce::StringArray names;

    // Only buttons that are visible and whose parent is the dialog itself are counted. Each one is
    // reported as name@x, for example "OK@218", so one comparison checks both which buttons show
    // and where they sit.
    for (auto* b : { &d.okButton, &d.cancelButton, &d.renameButton })
        if (b->isVisible() && b->getParentComponent() == &d)
            names.add (b->getName() + "@" + juce::String (b->getX()));

    return names;
}
} // namespace

TEST (YDialog, EachTypeShowsItsButtonsWhereTheyBelong)
{
    EXPECT_EQ (visibleButtons (YDialog ("i", YDialogInfo)), juce::StringArray ({ "OK@218" }));
    EXPECT_EQ (visibleButtons (YDialog ("e", YDialogError)), juce::StringArray ({ "OK@218" }));
    // OK keeps its place at x 218 for every type. Cancel sits to its left at 150, and Rename
    // further left at 80.
    EXPECT_EQ (visibleButtons (YDialog ("q", YDialogQuestion)), juce::StringArray ({ "OK@218", "Cancel@150" }));
    EXPECT_EQ (visibleButtons (YDialog ("r", YDialogQuestionRename)),
               juce::StringArray ({ "OK@218", "Cancel@150", "Rename@80" }));

    YDialog d ("x", YDialogInfo);
    EXPECT_EQ (d.getWidth(), 309);
    EXPECT_EQ (d.getHeight(), 177);
    // OK fills x 218 to 288 and y 131 to 161, leaving 21 pixels to the right and 16 below in the
    // 309 by 177 dialog.
    EXPECT_EQ (d.okButton.getBounds(), juce::Rectangle<int> (218, 131, 70, 30));
}

TEST (YDialog, ClickedButtonsGiveTheResults)
{
    struct Case
    {
        YDialogType type;
        const char* button;
        int result;
    };

    // The results are OK 1, Cancel 0 and Rename 2, whatever the type.
    const Case cases[] = {
        { YDialogInfo, "OK", 1 },           { YDialogError, "OK", 1 },
        { YDialogQuestion, "OK", 1 },       { YDialogQuestion, "Cancel", 0 },
        { YDialogQuestionRename, "OK", 1 }, { YDialogQuestionRename, "Rename", 2 },
        { YDialogQuestionRename, "Cancel", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (clickThrough (c.type, c.button), c.result) << c.type << " " << c.button;
}

TEST (YDialog, ClosingAHostedDialogAnswersZero)
{
    juce::Component content;
    content.setSize (200, 100);

    // Presses the window's close button instead of any dialog button.
    juce::Timer::callAfterDelay (150, []
    {
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
            window->closeButtonPressed();
    });

    EXPECT_EQ (YShowModalDialog ("Control Panel", &content, true), 0);
    // The content must be detached from the window when it closes, while the caller still owns it.
    EXPECT_EQ (content.getParentComponent(), nullptr) << "the content is handed back, not deleted";
}
