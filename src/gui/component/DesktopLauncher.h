// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace K390
{

/** Opens files and folders in the desktop's own programs (`xdg-open` with a file URL, so that no
    name can read as an option or another kind of address). The last program started is kept
    until the next one, which reaps it; tests replace `launch` to see the command instead.
    Message thread. */
class DesktopLauncher
{
public:
    DesktopLauncher();

    /** Opens `file` (a page in the browser, a folder in the file manager); false when the
        program could not be started (the log says which file). */
    bool open (const juce::File& file);

    /** Starts `command`; true when it started. */
    std::function<bool (const juce::StringArray& command)> launch;

private:
    std::unique_ptr<juce::ChildProcess> child;
};

} // namespace K390
