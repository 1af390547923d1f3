// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The download index comes from a server: whatever it holds, reading it, taking its file names
// apart and checking them must not crash or read out of range.

#include "lib/DL_Core.h"
#include "lib/Utilities.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = Utilities::decodeText (data, size);

    juce::Time time;
    DL_Core::parseLastTime (text, time);

    DL_Index index;

    if (! DL_Core::parseIndex (text, index))
        return 0;

    // A folder that does not exist: the downloaded state is asked of names, never of files here.
    const juce::File nowhere ("/nonexistent/qel-fuzz");
    const DL_Core::Folders folders{ nowhere, nowhere.getChildFile ("song"), nowhere.getChildFile ("rhythm") };

    for (const auto* list : { &index.patchsets, &index.rhythms })
        for (const auto& item : *list)
        {
            for (int i = -1; i <= item.GetFileNums(); ++i)
            {
                const auto name = item.GetFilename (i);
                DL_Core::checkFileName (name);
                DL_Core::checkUrl (item.urls[i]);
                DL_Core::targetFolder (item, i, folders);
            }

            DL_Core::isDownloaded (item, folders);
        }

    return 0;
}
