// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/floor/SectionEditor.h"
#include "lib/AppInfo.h"
#include "lib/FlyWeight.h"
#include "lib/ModuleNameLoader.h"

#include <juce_events/juce_events.h>

namespace QelTest
{

/** The staged contents root of the build tree, with the generated effects content in its
    resources folder. */
inline juce::File builtShare() { return juce::File (QEL_TEST_SHARE_DIR); }

/** Points the application's resources at the built effects content for the life of the object;
    afterwards the image cache and the catalogue are dropped, so nothing cached leaks into other
    tests. */
struct BuiltContent
{
    BuiltContent() { AppInfo::setContentsRootOverride (builtShare()); }

    ~BuiltContent()
    {
        AppInfo::setContentsRootOverride ({});
        ModuleNameLoader::deleteInstance();
        FlyWeight::deleteInstance();
    }
};

/** Pumps the message loop until the editor's floor thread has nothing queued and the editor
    shows a picture of a laid-out floor; false after `timeoutMs`. */
inline bool waitForFloor (SectionEditor& editor, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto& floor = editor.getFloorThread();

    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        if (floor.isIdle() && editor.getSurfaces().front.load() >= 0 && floor.hasFloorPicture())
            return true;
    }

    return false;
}

/** The editor's front picture, taken under the surface lock. */
inline juce::Image editorPicture (SectionEditor& editor)
{
    const juce::ScopedLock sl (editor.getFloorThread().getSurfaceLock());
    const int front = editor.getSurfaces().front.load();
    return front >= 0 ? editor.getSurfaces().pictures[front].createCopy() : juce::Image();
}

} // namespace QelTest
