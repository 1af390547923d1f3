// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "FxLayout.h"

/** The pictures of the effects: panel backgrounds, thumbnails and the common control strips. */
namespace PedalArt
{
/** The background of `effect`'s panel laid out as `panel`: the enclosure with its silk-screen
    (labels, name), jacks, screws and slider tracks; the controls are drawn over it. */
juce::Image drawPanel (const FxTable::Effect& effect, const FxLayout::Panel& panel);

/** A small picture of a panel. */
juce::Image drawThumb (const juce::Image& panel);

/** Frame `frame` of a common strip. */
juce::Image drawFrame (const FxLayout::Strip& strip, int frame);
} // namespace PedalArt
