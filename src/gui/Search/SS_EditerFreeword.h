// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** The free-word field of the search page: white, borderless, at most 24 characters of a patch
    name's character set plus ':', '?', '/' and '|'. Message thread only. */
class SS_EditerFreeword : public juce::TextEditor
{
public:
    /** The characters the field takes. */
    static juce::String allowedCharacters();

    SS_EditerFreeword();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SS_EditerFreeword)
};

} // namespace K390
