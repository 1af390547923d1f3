// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The search page's pictures ("ResSearch"): its skin, the free-word field, the clear and load
    buttons, and the pictures of the result cells (number circles, tempo sign, play and stop
    buttons, the playing animation and the five-axis chart's background). Sizes and places come
    from look/SearchLayout.h. */
namespace SearchArt
{
Artwork::ImageSet imageSet();
} // namespace SearchArt
