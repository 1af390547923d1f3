// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FileCopyThread.h"

#include "ThreadName.h"

#include "AppInfo.h"

namespace K390
{

FileCopyThread::FileCopyThread (EngineOwner* ownerToUse) : juce::Thread ("File Copy Thread"), owner (ownerToUse) {}

// Waited for, never killed: a copy cut off mid-file would leave half a preset behind.
FileCopyThread::~FileCopyThread() { stopThread (-1); }

void FileCopyThread::run()
{
    setShortThreadName ("qel-file-copy");

    target = 0.1f;
    AppInfo::getSettingPath (true);
    target = 0.3f;
    AppInfo::getPresetSongPath (true);
    target = 0.5f;
    AppInfo::getRhythmPath (true);
    target = 0.6f;
    AppInfo::getPatchSetPath (true);
    target = 0.95f;
    AppInfo::getProjectPath (true);
    finished = true;
}

float FileCopyThread::getCurrentPercentage()
{
    if (shown < target.load())
        shown += 0.003f;

    return shown;
}

} // namespace K390
