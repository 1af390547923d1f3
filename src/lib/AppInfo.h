// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** Where the application finds its own resources and keeps the user's data.

    Resources live under the contents root: "<prefix>/share/qel-tools/" beside "<prefix>/bin/"
    holding the executable, which is also how the build tree is laid out. The user's data lives
    in five folders under "<documents>/Yosk/Qel Tools/". Directory texts carry no trailing
    separator unless stated. All functions may be called from any thread.
*/
class AppInfo
{
public:
    /** The installation prefix, ending with a separator. Computed once. */
    static juce::String getInstallPath();

    /** The folder holding the application's resources and presets, ending with a separator. */
    static juce::String getContentsRoot();

    static juce::String getResourcePath();
    static juce::String getFullPathOfDsp (const juce::String& name);
    static juce::String getResourcePathOf (const juce::String& name);
    static juce::String getImgPathOf (const juce::String& archive, const juce::String& image);
    static juce::String getExportPath();

    /** The application's version text ("1.0.0"). */
    static juce::String getVersionInfo();

    /** User data folders. With `create` true, a folder that does not exist is first created as a
        copy of the preset folder of the same name under the contents root. An existing folder is
        never touched. The path is answered whether or not the copy succeeded. */
    static juce::String getSettingPath (bool create);
    static juce::String getPresetSongPath (bool create);
    static juce::String getRhythmPath (bool create);
    static juce::String getPatchSetPath (bool create);
    static juce::String getProjectPath (bool create);

    /** The user's documents folder + "Yosk/Qel Tools". */
    static juce::String getUserRoot();

    /** Where the application keeps what it fetched and can fetch again (the download tab's
        auditions): $XDG_CACHE_HOME/qel-tools, else ~/.cache/qel-tools; with the documents folder
        redirected, a hidden folder beside it, so that tests keep to their own folders. Not
        created here. */
    static juce::File getCacheFolder();

    /** Where the files of a song auditioned from the download tab are fetched to, and where the
        rhythm machine's song preview finds them: the cache folder + "preview". Not created here. */
    static juce::File getPreviewFolder();

    /** Redirects the contents root and the documents folder (tests, and running from unusual
        layouts). An empty file restores the default. */
    static void setContentsRootOverride (const juce::File& folder);
    static void setDocumentsOverride (const juce::File& folder);

private:
    static juce::String userFolder (const juce::String& name, bool create);
    static juce::File getDocumentsFolder();

    static juce::CriticalSection _lockObj;
};
