// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The effects editor's embedded pictures ("ResEditor"): the floor texture, the cable band and
    the scroll arrows. */
namespace EditorArt
{
Artwork::ImageSet imageSet();

/** The floor texture's size: it tiles without a seam. */
constexpr int floorTile = 128;
/** The cable band, stretched along the chain; the cable runs at the jack line, 22 pixels below
    its top. */
constexpr int bandWidth = 56, bandHeight = 63, bandCableY = 22;
} // namespace EditorArt
