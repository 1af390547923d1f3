// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/AppInfo.h"

#include <juce_core/juce_core.h>

namespace QelTest
{

/** A private documents folder and contents root for one test, removed afterwards. The contents
    root holds the five preset folders (empty unless a test fills them). */
class TempFolders
{
public:
    TempFolders()
        : root (juce::File::createTempFile ("qel-test"))
    {
        root.createDirectory();
        documents().createDirectory();

        for (auto name : { "setting", "song", "rhythm", "patchgroupP4", "toolsets" })
            contents().getChildFile (name).createDirectory();

        contents().getChildFile ("resources").createDirectory();
        AppInfo::setDocumentsOverride (documents());
        AppInfo::setContentsRootOverride (contents());
    }

    ~TempFolders()
    {
        AppInfo::setDocumentsOverride ({});
        AppInfo::setContentsRootOverride ({});
        root.deleteRecursively();
    }

    juce::File documents() const { return root.getChildFile ("Documents"); }
    juce::File contents() const { return root.getChildFile ("share"); }
    juce::File userRoot() const { return juce::File (AppInfo::getUserRoot()); }
    juce::File userFolder (const juce::String& name) const { return userRoot().getChildFile (name); }

    /** A private desktop trash (see AppRig). */
    juce::File trash() const { return root.getChildFile ("Trash"); }

    /** Creates all five user folders, as after a first start. */
    void createUserFolders() const
    {
        for (auto name : { "setting", "song", "rhythm", "patchgroupP4", "toolsets" })
            userFolder (name).createDirectory();
    }

private:
    juce::File root;
};

} // namespace QelTest
