// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Small helpers of the jam section's panels for their embedded pictures. Message thread. */
namespace JamImages
{
/** An embedded picture, through the framework's image cache (not owned). */
juce::Image get (const char* data, int size);

/** An image button of raw pictures with transparent backgrounds and no keyboard focus: `normal`
    and `down` while off, `on` and `onDown` while toggled on (null: the off pictures). Hovering
    brightens the picture a little; a disabled button shows it faded. A right-click does not press
    it: it is left to the button's menu, if it has one. */
std::unique_ptr<juce::DrawableButton> makeButton (const juce::String& name, const juce::Image& normal,
                                                  const juce::Image& down, const juce::Image& on = {},
                                                  const juce::Image& onDown = {});
} // namespace JamImages
