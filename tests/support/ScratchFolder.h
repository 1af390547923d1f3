// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace QelTest
{

/** A private temporary folder for one test, removed with its contents afterwards. */
class ScratchFolder
{
public:
    ScratchFolder() : folder (juce::File::createTempFile ("qel-scratch")) { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

} // namespace QelTest
