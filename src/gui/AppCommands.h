// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class InstController;

/** The menus' commands: what each is called, its key, when it is enabled or ticked, and what it
    does (through the controller's parts). The main component is the framework's command target
    and asks here. Message thread. */
class AppCommands
{
public:
    explicit AppCommands (InstController& controller) : controller (controller) {}

    /** The fixed commands in registration order, then one per demo Tool Set. */
    void getAllCommands (juce::Array<juce::CommandID>& ids) const;

    /** Name, category, key, enabled and ticked state of `id` as things stand now; nothing for an
        unknown id or a demo id past the demo list. */
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const;

    /** Carries the command out. True when it was handled (also when the user cancelled a dialog);
        false for Exit refused by the user and for an unknown id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    InstController& controller;
};

} // namespace K390
