// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The pictures of the main window: its background, title bar, master slider and level meters
    (ResGlobal), the project section's buttons and pedal icon (ResProj) and the tab buttons
    (ResTab). */
namespace Artwork
{
ImageSet mainWindowImages();
ImageSet projectSectionImages();
ImageSet tabSectionImages();
} // namespace Artwork
