#pragma once

#include "../../lib/Dialogs.h"

/** The application's dialogs with real windows: the message boxes of YDialog and the framework's
    file choosers. */
class GuiDialogService : public DialogService
{
public:
    void messageBox (const juce::String& text, bool error) override;
    bool okCancel (const juce::String& text) override;
    int okCancelRename (const juce::String& text) override;
    bool openFile (const juce::String& file, const juce::String& extension, juce::String& result,
                   juce::Component* parent) override;
    bool saveFile (const juce::String& file, const juce::String& extension, juce::String& result,
                   juce::Component* parent) override;
    bool chooseFolder (const juce::String& folder, juce::String& result) override;
};
