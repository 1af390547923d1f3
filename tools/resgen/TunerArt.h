// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The tuner section's pictures ("ResTuner"): its skin (a tuner pedal with its display window),
    the LED arc dark and the LEDs lit, the seven-segment display (blank, the string numbers 1 to 7
    and the twelve notes), the arrows and the buttons. Sizes and places come from
    look/TunerLayout.h. */
namespace TunerArt
{
Artwork::ImageSet imageSet();
} // namespace TunerArt
