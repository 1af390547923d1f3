// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace QelTest
{

/** Every file of a folder (not its sub-folders) with its bytes, by name: two calls compare equal
    when the folder holds the same files byte for byte. */
inline std::map<juce::String, juce::MemoryBlock> filesOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        files[f.getFileName()] = data;
    }

    return files;
}

} // namespace QelTest
