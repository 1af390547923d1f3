// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** Help > Keyboard Shortcuts: every command that has a key, by menu, with its keys as the
    command manager maps them (so the list is always the keys that work), and a closing note.
    Scrolls when it is taller than its place. Message thread. */
class ShortcutList : public juce::Component
{
public:
    struct Row
    {
        juce::String category, name, keys; // a category header has an empty name
    };

    /** The rows for `commands`, categories in `order`; commands without a key are left out. A
        command shows its first key and its other keys with Ctrl. */
    static std::vector<Row> rowsFor (juce::ApplicationCommandManager& commands, const juce::StringArray& order);

    ShortcutList (std::vector<Row> rows, juce::String note);
    ~ShortcutList() override;

    void resized() override;

private:
    class Body;
    std::unique_ptr<Body> body;
    juce::Viewport viewport;
};

} // namespace K390
