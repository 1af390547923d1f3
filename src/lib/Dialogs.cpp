// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Dialogs.h"

#include <atomic>

namespace
{
// The pointer is atomic so that installing and reading the service from different threads never
// sees a torn value; it is not owned, so whoever installs a service must clear it before
// destroying it.
std::atomic<DialogService*> currentService { nullptr };
}

DialogService* DialogService::getCurrent() noexcept { return currentService.load(); }

void DialogService::setCurrent (DialogService* service) noexcept { currentService.store (service); }

namespace Utilities
{
void YMessageBox (const juce::String& text, bool error)
{
    // Without a service the message is silently dropped.
    if (auto* s = DialogService::getCurrent())
        s->messageBox (text, error);
}

bool YMessageBoxOkCancel (const juce::String& text)
{
    auto* s = DialogService::getCurrent();
    // Without a service this answers false, the same as Cancel.
    return s != nullptr && s->okCancel (text);
}

int YMessageBoxOkCancelRename (const juce::String& text)
{
    auto* s = DialogService::getCurrent();
    // Without a service this answers 0, the Cancel code.
    return s != nullptr ? s->okCancelRename (text) : 0;
}

int YMessageBoxSaveChanges (const juce::String& text)
{
    auto* s = DialogService::getCurrent();
    // As above, 0 means Cancel.
    return s != nullptr ? s->saveChanges (text) : 0;
}

bool YMessageBoxDoneWithFile (const juce::String& text, const juce::File& file)
{
    auto* s = DialogService::getCurrent();
    // False without a service means the folder is never opened.
    return s != nullptr && s->doneWithFile (text, file);
}

bool SFileDialogOpen (const juce::String& file, const juce::String& extension, juce::String& result,
                      juce::Component* parent)
{
    auto* s = DialogService::getCurrent();
    // Without a service, `result` is left as it was.
    return s != nullptr && s->openFile (file, extension, result, parent);
}

bool SFileDialogSave (const juce::String& file, const juce::String& extension, juce::String& result,
                      juce::Component* parent)
{
    auto* s = DialogService::getCurrent();
    return s != nullptr && s->saveFile (file, extension, result, parent);
}

bool SFileDialogFolder (const juce::String& folder, juce::String& result)
{
    auto* s = DialogService::getCurrent();
    // Folder choice follows the same rule: false and `result` untouched when no service is
    // installed.
    return s != nullptr && s->chooseFolder (folder, result);
}
} // namespace Utilities
