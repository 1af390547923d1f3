// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The pictures of the librarian page: its skin, its eight buttons, the two-button choosers and
    the store dialog (ResPatchLibrarian). */
namespace Artwork
{
ImageSet librarianImages();
} // namespace Artwork
