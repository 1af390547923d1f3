// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DL_ItemInfo.h"

juce::String DL_ItemInfo::fileNameOf (const juce::String& url) { return url.fromLastOccurrenceOf ("/", false, false); }

juce::String DL_ItemInfo::GetFilename (int index) const
{
    if (! juce::isPositiveAndBelow (index, urls.size()))
        return {};

    return fileNameOf (urls[index]);
}
