// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/DesktopLauncher.h"

namespace K390
{

DesktopLauncher::DesktopLauncher()
{
    launch = [this] (const juce::StringArray& command)
    {
        // Asking whether the previous one still runs also reaps it once it has ended.
        if (child != nullptr)
            child->isRunning();

        child = std::make_unique<juce::ChildProcess>();
        return child->start (command, 0);
    };
}

bool DesktopLauncher::open (const juce::File& file)
{
    const auto url = juce::URL (file).toString (false);

    if (launch != nullptr && launch ({ "xdg-open", url }))
        return true;

    juce::Logger::writeToLog ("Could not open " + file.getFullPathName() + " on the desktop (xdg-open).");
    return false;
}

} // namespace K390
