// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/Dialogs.h"

#include <deque>
#include <vector>

namespace QelTest
{

/** Answers the application's dialogs from a script and records what was asked. Installed for its
    lifetime. An empty script answers Cancel. */
class ScriptedDialogs : public DialogService
{
public:
    ScriptedDialogs() { DialogService::setCurrent (this); }
    ~ScriptedDialogs() override { DialogService::setCurrent (nullptr); }

    struct Asked
    {
        juce::String kind, text;
    };

    /** Answers for okCancel (1 = OK), okCancelRename (0/1/2), saveChanges (1 Save, 2 Don't Save, 0
        Cancel) and the file dialogs (1 = chosen). */
    std::deque<int> answers;

    /** Paths the file dialogs choose, in turn. */
    std::deque<juce::String> files;

    std::vector<Asked> asked;

    void messageBox (const juce::String& text, bool error) override { asked.push_back ({ error ? "error" : "info", text }); }

    bool okCancel (const juce::String& text) override
    {
        asked.push_back ({ "okCancel", text });
        return next() == 1;
    }

    int okCancelRename (const juce::String& text) override
    {
        asked.push_back ({ "okCancelRename", text });
        return next();
    }

    /** What the "done" notices answer (true: "Show in Folder"); they take nothing from `answers`. */
    bool showFolder = false;

    bool doneWithFile (const juce::String& text, const juce::File& file) override
    {
        asked.push_back ({ "done", text + "\n" + file.getFullPathName() });
        return showFolder;
    }

    /** Answers 1 Save, 2 Don't Save, 0 Cancel. */
    int saveChanges (const juce::String& text) override
    {
        asked.push_back ({ "saveChanges", text });
        return next();
    }

    bool openFile (const juce::String& file, const juce::String& extension, juce::String& result, juce::Component*) override
    {
        return choose ("open", file + " " + extension, result);
    }

    bool saveFile (const juce::String& file, const juce::String& extension, juce::String& result, juce::Component*) override
    {
        return choose ("save", file + " " + extension, result);
    }

    bool chooseFolder (const juce::String& folder, juce::String& result) override { return choose ("folder", folder, result); }

    /** The information texts shown, in order. */
    juce::StringArray infos() const
    {
        juce::StringArray i;

        for (const auto& a : asked)
            if (a.kind == "info")
                i.add (a.text);

        return i;
    }

    /** The error texts shown, in order. */
    juce::StringArray errors() const
    {
        juce::StringArray e;

        for (const auto& a : asked)
            if (a.kind == "error")
                e.add (a.text);

        return e;
    }

private:
    int next()
    {
        if (answers.empty())
            return 0;

        const int a = answers.front();
        answers.pop_front();
        return a;
    }

    bool choose (const juce::String& kind, const juce::String& text, juce::String& result)
    {
        asked.push_back ({ kind, text });

        if (files.empty())
            return false;

        result = files.front();
        files.pop_front();
        return true;
    }
};

/** Collects what is written to the log while it exists. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;

private:
    juce::Logger* previous;
};

} // namespace QelTest
