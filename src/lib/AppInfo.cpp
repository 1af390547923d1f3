// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AppInfo.h"

#include "FileKeeping.h"

#ifndef QEL_VERSION_TEXT
 // Used when the build does not define QEL_VERSION_TEXT; getVersionInfo() answers whichever text
 // is in effect.
 #define QEL_VERSION_TEXT "1.0.0"
#endif

// Guards installPathCache and the two overrides. Each getter holds it only while it reads them,
// then builds the rest of the path unlocked.
juce::CriticalSection AppInfo::_lockObj;

namespace
{
// Empty until the first getInstallPath() call fills it; after that the executable's location is
// never read again.
juce::String installPathCache;
// A default-constructed juce::File means no override; the getters compare against juce::File() to
// tell.
juce::File contentsOverride;
juce::File documentsOverride;

// Adds the separator only when it is missing, so "/opt/qel" becomes "/opt/qel/" and "/opt/qel/" is
// left as it is.
juce::String withTrailingSeparator (juce::String path)
{
    if (! path.endsWith (juce::File::getSeparatorString()))
        path << juce::File::getSeparatorString();

    return path;
}
} // namespace

juce::String AppInfo::getInstallPath()
{
    const juce::ScopedLock sl (_lockObj);

    if (installPathCache.isEmpty())
    {
        // <prefix>/bin/qel-tools: the prefix is the parent of the executable's folder.
        auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        // For an executable at /usr/local/bin/qel-tools, two parents up gives /usr/local, stored
        // as "/usr/local/".
        installPathCache = withTrailingSeparator (exe.getParentDirectory().getParentDirectory().getFullPathName());
    }

    return installPathCache;
}

juce::String AppInfo::getContentsRoot()
{
    {
        const juce::ScopedLock sl (_lockObj);

        // Returned while the lock is held; the default path below is built after the lock is
        // released.
        if (contentsOverride != juce::File())
            return withTrailingSeparator (contentsOverride.getFullPathName());
    }

    // With the prefix "/usr/local/" this gives "/usr/local/share/qel-tools/".
    return getInstallPath() + "share" + juce::File::getSeparatorString() + "qel-tools" + juce::File::getSeparatorString();
}

// Has no trailing separator, which is why the callers below add one before the name.
juce::String AppInfo::getResourcePath() { return getContentsRoot() + "resources"; }

juce::String AppInfo::getFullPathOfDsp (const juce::String& name)
{
    // For the name "drum" this gives "<contents root>resources/drum.qel".
    return getResourcePath() + juce::File::getSeparatorString() + name + ".qel";
}

juce::String AppInfo::getResourcePathOf (const juce::String& name)
{
    return getResourcePath() + juce::File::getSeparatorString() + name + ".yrc";
}

juce::String AppInfo::getImgPathOf (const juce::String& archive, const juce::String& image)
{
    const auto sep = juce::File::getSeparatorString();
    // The image lives inside the archive's folder: "<resources>/<archive>.yrc/resource/<image>".
    return getResourcePathOf (archive) + sep + "resource" + sep + image;
}

juce::String AppInfo::getExportPath() { return getDocumentsFolder().getFullPathName(); }

juce::String AppInfo::getVersionInfo() { return QEL_VERSION_TEXT; }

juce::File AppInfo::getDocumentsFolder()
{
    {
        const juce::ScopedLock sl (_lockObj);

        if (documentsOverride != juce::File())
            return documentsOverride;
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::String AppInfo::getUserRoot()
{
    return getDocumentsFolder().getChildFile ("Yosk").getChildFile ("Qel Tools").getFullPathName();
}

juce::File AppInfo::getCacheFolder()
{
    {
        const juce::ScopedLock sl (_lockObj);

        // With the documents folder redirected to /tmp/t/docs, this gives /tmp/t/.cache/qel-tools.
        if (documentsOverride != juce::File())
            return documentsOverride.getSiblingFile (".cache").getChildFile ("qel-tools");
    }

    // Only an absolute value is used. An unset, empty or relative XDG_CACHE_HOME falls back to
    // ~/.cache.
    const juce::String xdg (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}));
    const auto base = juce::File::isAbsolutePath (xdg)
                          ? juce::File (xdg)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");

    return base.getChildFile ("qel-tools");
}

juce::File AppInfo::getPreviewFolder() { return getCacheFolder().getChildFile ("preview"); }

juce::String AppInfo::userFolder (const juce::String& name, bool create)
{
    const juce::File folder (getUserRoot() + juce::File::getSeparatorString() + name);

    // A folder that already exists is never refreshed from the presets, even if it is empty.
    if (create && ! folder.exists())
    {
        const juce::File preset (getContentsRoot() + name);

        // Copied into a hidden sibling first and renamed into place, so that an interrupted copy
        // never leaves a half-filled folder that later starts would take as complete. Only
        // regular files and folders are copied: a pipe or a device among the presets would make
        // the first start wait forever or fill the disk.
        if (preset.isDirectory() && folder.getParentDirectory().createDirectory())
        {
            auto partial = folder.getSiblingFile ("." + name + ".partial");
            // Removes what an earlier interrupted copy may have left behind, so that the copy
            // starts from nothing.
            partial.deleteRecursively (false);

            // The rename is tried only after the whole copy succeeded, because && stops at the
            // first failure.
            const bool copied = FileKeeping::copyFolder (preset, partial).wasOk() && partial.moveFileTo (folder);

            if (! copied)
                partial.deleteRecursively (false);
        }
    }

    // Answered whether or not the folder now exists, so callers must handle a missing folder.
    return folder.getFullPathName();
}

juce::String AppInfo::getSettingPath (bool create) { return userFolder ("setting", create); }
juce::String AppInfo::getPresetSongPath (bool create) { return userFolder ("song", create); }
juce::String AppInfo::getRhythmPath (bool create) { return userFolder ("rhythm", create); }
juce::String AppInfo::getPatchSetPath (bool create) { return userFolder ("patchgroupP4", create); }
juce::String AppInfo::getProjectPath (bool create) { return userFolder ("toolsets", create); }

void AppInfo::setContentsRootOverride (const juce::File& folder)
{
    // Affects every later call on any thread, including the paths of user folders created
    // afterwards.
    const juce::ScopedLock sl (_lockObj);
    contentsOverride = folder;
}

void AppInfo::setDocumentsOverride (const juce::File& folder)
{
    const juce::ScopedLock sl (_lockObj);
    documentsOverride = folder;
}
